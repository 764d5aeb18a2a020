// What a memo's view has not shown yet: the lines added to the memo and the
// oldest lines removed from it since the view last caught up. A view keeps
// one, records each change in it and, when its pace allows (view_pace.h),
// takes it in batches: the lines removed from the top in one edit, the
// lines added at the end in another, a turn of the loop's worth at a time.
// Both ports' memo views share it.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace vorelan {

// The most of one memo line a view shows, in bytes: a longer line (the stock
// list of a large catalogue is one line of a million characters) is shown
// cut there, followed by " …", as the request log shows the start of a long
// reply. Laying out and painting such a line would hold the window for a
// tenth of a second each time (Qt), a third of a second (an edit control
// under Wine, already for 20,000 characters); the memo itself keeps the
// whole line.
inline constexpr size_t CONST_MEMO_SHOWN_LINE_BYTES = 2000;

// ALine as a view shows it: whole, or cut at a character's start before
// CONST_MEMO_SHOWN_LINE_BYTES and marked.
std::string ShownMemoLine(const std::string& ALine);

// About how long a view may take to add lines in one turn of the loop,
// beyond what any edit of its control costs: a listing of 100,000 articles
// is shown over many turns, the clients answered in between, the window
// repainted once it has caught up.
inline constexpr long long CONST_MEMO_TURN_MS = 10;

// How many lines a view adds in one turn of the loop: about what its control
// takes CONST_MEMO_TURN_MS to add on top of an edit's own cost, learnt from
// the turns before (an edit control under Wine takes twenty times as long a
// line as Qt's, and some fifteen milliseconds an edit whatever its size).
class TLinesATurn {
 public:
  static constexpr size_t kLeast = 100;
  static constexpr size_t kMost = 20000;

  size_t Lines() const { return fLines; }
  // A turn added ALines lines in AMs milliseconds.
  void Took(size_t ALines, long long AMs);

 private:
  size_t fLines = 1000;
  // The quickest turn seen: what an edit costs, whatever it adds.
  long long fLeastMs = -1;
};

class TMemoBacklog {
 public:
  // What a view does to catch up: remove RemoveFirst lines from the top of
  // what it shows, then add Lines at the end.
  struct TBatch {
    int RemoveFirst = 0;
    std::vector<std::string> Lines;
  };

  // The view shows AShown lines of the memo, and nothing is pending.
  void Reset(int AShown = 0);

  void Added(const std::string& ALine);
  // The memo's oldest line is gone.
  void FirstRemoved();
  // The memo's line AIndex now reads ALine: the line the view must change at
  // once (its index among the lines shown), or -1 when that line is still
  // pending (the backlog holds the new text) or out of range.
  int Changed(int AIndex, const std::string& ALine);

  bool Pending() const { return fRemoveFirst > 0 || !fAdded.empty(); }
  // Lines the view shows now.
  int Shown() const { return fShown; }
  // The batch that brings the view up to date, or closer to it when more
  // than AMostLines lines wait (the rest stay pending): the removals and
  // the oldest of the lines added. The view shows what the backlog says
  // once it has applied it.
  TBatch Take(size_t AMostLines = static_cast<size_t>(-1));

 private:
  int fShown = 0;
  // Of the lines shown, how many the memo has lost from its top.
  int fRemoveFirst = 0;
  std::deque<std::string> fAdded;
};

}  // namespace vorelan
