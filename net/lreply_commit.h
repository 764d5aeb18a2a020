// Group commit: the replies of requests that changed something wait for the
// one save that makes all their changes durable, then leave together ("ok"
// keeps meaning saved), so that a burst of changes costs a few saves instead
// of one each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vorelan {

// The longest a reply waits for its save while datagrams keep arriving
// (after the save itself): a client's "ok" comes within a second and a save
// even under a steady stream of changes.
inline constexpr int CONST_MAX_REPLY_HOLD_MS = 1000;
// The longest a reply waits for its save while its client's earlier
// replies still queue before it (they leave meanwhile, so it comes hardly
// later): a burst's replies are saved a queue's worth at a time, each
// save made while the last replies of the previous one leave.
inline constexpr int CONST_MAX_QUEUED_HOLD_MS = 5000;
// The most replies held at once. Released together they join the send queue
// in one go, which holds 512 datagrams per client address: a client that
// sends a burst keeps room there for the group before and this one.
inline constexpr size_t CONST_MAX_HELD_REPLIES = 200;
// After a save that took D ms, the next one waits until 9 D have passed
// (or until a bound above is reached): under a steady stream of changes,
// saving takes at most a tenth of the server's time and the other requests
// keep being answered. A change on a quiet server is saved at once.
inline constexpr int CONST_SAVE_SPACING_FACTOR = 9;
// A save in steps waits this long for the disk before the steps that need
// it, at first; then as long as the disk took the time before (the wait and
// what those steps still waited), never longer than the bound: the steps
// find the bytes on the disk and hardly wait, while the requests that came
// meanwhile were answered.
inline constexpr int CONST_FIRST_WRITEBACK_WAIT_MS = 10;
inline constexpr int CONST_MAX_WRITEBACK_WAIT_MS = 200;

// Where a save in steps stands after one step: Next, the next step comes
// after a turn of the event loop; Going, once the disk has had time.
enum class TCommitStep { Next, Going, Saved, Failed };

struct TReplyCommit {
  // Whether the reply to a request with keyword TheId, just handled, must
  // wait for the next save (its command changes what must be durable).
  std::function<bool(const std::string& TheId)> MustWait;
  // Makes every change so far durable, or with ContinueSave set begins to;
  // false when that failed.
  std::function<bool()> Save;
  // What each held request is answered instead when the save failed.
  std::string FailureReply;
  // When set, does one more step of the save Save began, a turn of the
  // event loop after it or after a step that answered Next and, after a
  // step that answered Going, once the disk has had time; other requests
  // are answered between the steps.
  std::function<TCommitStep()> ContinueSave;
};

// One reply waiting for the save, and where it goes.
struct THeldReply {
  std::string Reply;
  std::string Id;
  std::string Address;
  uint16_t Port = 0;
  std::string LocalAddress;
};

}  // namespace vorelan
