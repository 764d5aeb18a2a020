// Fuzzes the write-ahead log as a start reads it: arbitrary bytes as the log,
// its frames' changes replayed onto a small catalogue.
//
// The input is the log's bytes, whole; a frame whose checksum holds gets its
// payload decoded. (Inputs that pass the checksum are made by the starting
// corpus and its mutations of payloads, which the target frames again: an
// input starting with "F" is taken as frame payloads separated by "%%".)
//
// Invariants:
// - the scan's frames follow each other from the header to GoodEnd, numbered
//   without gaps; a whole log has nothing but zeros (room) after its good
//   frames, and a torn or damaged one names a bad offset at GoodEnd;
// - a change either decodes or is refused with a reason, and a decoded one
//   encodes back to the same payload;
// - a change either applies or is refused with a reason; the catalogue it
//   leaves always reads back as a catalogue;
// - a change whose keys are each named once (as the server makes them)
//   applied again leaves the catalogue as it was: replays are idempotent.
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "store/log_change.h"
#include "store/log_frames.h"
#include "store/lxmldbmanager_unit.h"
#include "tests/fuzz/fuzz_support.h"

namespace vorelan::fuzz {
namespace {

const std::string kCatalogue =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<catalogue>\r\n  <articles>\r\n"
    "    <article code=\"A\">\r\n      <code>A</code>\r\n    </article>\r\n"
    "    <article code=\"B\">\r\n      <code>B</code>\r\n    </article>\r\n"
    "    <article code=\"B\">\r\n      <code>B</code>\r\n    </article>\r\n"
    "  </articles>\r\n  <autres/>\r\n</catalogue>\r\n";

std::unique_ptr<TXMLDBManager> Load(const std::string& Text) {
  const std::string file = ScratchDir() + "/log_fuzz.xml";
  WriteFile(file, Text);
  std::string reason;
  return TXMLDBManager::Create(file, reason);
}

bool KeysNamedOnce(const TLoggedChange& AChange) {
  std::set<std::tuple<uint32_t, std::string, std::string, std::string>> keys;
  for (const TKeyedRecords& r : AChange.Records) {
    if (!keys.emplace(r.List, r.Name, r.AttributeName, r.AttributeValue).second) return false;
  }
  return true;
}

void Replay(std::string_view Payload) {
  TLoggedChange change;
  std::string reason;
  if (!DecodeChange(Payload, change, reason)) {
    FUZZ_CHECK(!reason.empty(), "a payload refused without a reason");
    return;
  }
  FUZZ_CHECK(EncodeChange(change) == Payload, "a decoded change does not encode back");
  std::unique_ptr<TXMLDBManager> store = Load(kCatalogue);
  FUZZ_CHECK(store != nullptr, "the fixed catalogue does not load");
  if (!store->ApplyChange(change, reason)) {
    FUZZ_CHECK(!reason.empty(), "a change refused without a reason");
    return;
  }
  const std::string once = store->DocumentText();
  FUZZ_CHECK(Load(once) != nullptr, "a replayed change leaves a catalogue that does not load\n",
             once);
  if (!KeysNamedOnce(change)) return;
  FUZZ_CHECK(store->ApplyChange(change, reason),
             "a change applied once is refused again: ", reason);
  FUZZ_CHECK(store->DocumentText() == once, "a change replayed twice changes the catalogue\n", once,
             "\n---\n", store->DocumentText());
}

void CheckScan(std::string_view Log) {
  const TLogScan scan = ScanLog(Log);
  if (scan.Outcome == TLogScan::TOutcome::NotALog) return;
  uint64_t at = EncodeLogHeader(scan.Base).size();
  uint64_t number = scan.Base;
  for (const TFrameView& frame : scan.Frames) {
    FUZZ_CHECK(frame.Offset == at && frame.Sequence == number + 1, "frames out of place");
    at += frame.Length;
    number = frame.Sequence;
  }
  FUZZ_CHECK(scan.GoodEnd == at && at <= Log.size(), "the good frames do not end at GoodEnd");
  // Zeros after the frames are the room a log keeps ahead of them.
  const bool room = Log.substr(at).find_first_not_of('\0') == std::string_view::npos;
  FUZZ_CHECK((scan.Outcome == TLogScan::TOutcome::Whole) == room,
             "a whole log with bytes after its frames, or a torn one without");
  if (scan.Outcome != TLogScan::TOutcome::Whole) {
    FUZZ_CHECK(scan.BadOffset == at && !scan.What.empty(), "a bad place not said");
  }
  for (const TFrameView& frame : scan.Frames) Replay(frame.Payload);
}

}  // namespace
}  // namespace vorelan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace vorelan;
  fuzz::TQuietLog::Get().Clear();
  const std::string_view input(reinterpret_cast<const char*>(Data), Size);
  if (!input.empty() && input.front() == 'F') {
    // Payloads framed here, so that mutations reach the changes themselves.
    std::string log = EncodeLogHeader(0);
    uint64_t number = 0;
    std::string_view rest = input.substr(1);
    while (true) {
      const size_t cut = rest.find("%%");
      log += EncodeFrame(++number, rest.substr(0, cut));
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 2);
    }
    fuzz::CheckScan(log);
  } else {
    fuzz::CheckScan(input);
  }
  return 0;
}
