// What a memo view holds back and how it catches up: a screen that applies
// each batch the backlog gives always ends up with the memo's lines, however
// the changes and the showings interleave; the pace between two showings; a
// very long line shown cut, never inside a character.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "platform/memo.h"
#include "platform/memo_backlog.h"
#include "platform/view_pace.h"

namespace vorelan {
namespace {

// A view that shows lines the way the ports do: the batches of the backlog
// applied to a list of lines, a change of a shown line at once.
class TScreenView : public TMemoView {
 public:
  explicit TScreenView(TMemo& AMemo) : fMemo(AMemo) { fMemo.SetView(this); }
  ~TScreenView() override { fMemo.SetView(nullptr); }

  void LineAdded(const std::string& line) override { fBacklog.Added(line); }
  void LineChanged(int index, const std::string& line) override {
    const int shown = fBacklog.Changed(index, line);
    if (shown >= 0) Screen.at(static_cast<size_t>(shown)) = line;
  }
  void FirstLineRemoved() override { fBacklog.FirstRemoved(); }
  void Cleared() override {
    Screen.clear();
    fBacklog.Reset();
  }
  void RepaintNow() override { Show(); }

  void Show() {
    const TMemoBacklog::TBatch batch = fBacklog.Take();
    ASSERT_LE(batch.RemoveFirst, static_cast<int>(Screen.size()));
    Screen.erase(Screen.begin(), Screen.begin() + batch.RemoveFirst);
    Screen.insert(Screen.end(), batch.Lines.begin(), batch.Lines.end());
    ASSERT_EQ(fBacklog.Shown(), static_cast<int>(Screen.size()));
    ++Shows;
  }
  bool Pending() const { return fBacklog.Pending(); }

  std::vector<std::string> Screen;
  int Shows = 0;

 private:
  TMemo& fMemo;
  TMemoBacklog fBacklog;
};

std::vector<std::string> Lines(const TMemo& AMemo) {
  std::vector<std::string> lines;
  for (int i = 0; i < AMemo.Count(); ++i) lines.push_back(AMemo.Line(i));
  return lines;
}

TEST(MemoBacklog, AScreenCatchingUpWithEachBatchShowsTheMemosLines) {
  struct TCase {
    const char* Name;
    std::vector<std::string>
        Ops;  // "+x" add, "-" remove the first, "=i x" change, "c" clear, "!" show
    std::vector<std::string> Pending;  // the screen before the last show
  };
  const std::vector<TCase> cases = {
      {"added while waiting", {"+a", "!", "+b", "+c"}, {"a"}},
      {"removed from what is shown", {"+a", "+b", "!", "-", "+c"}, {"a", "b"}},
      {"removed past what is shown", {"+a", "!", "+b", "+c", "-", "-"}, {"a"}},
      {"everything removed", {"+a", "+b", "!", "-", "-"}, {"a", "b"}},
      {"more removed than there are lines", {"+a", "!", "-", "-", "+b"}, {"a"}},
      {"a shown line changed at once", {"+a", "+b", "!", "+c", "=1 B"}, {"a", "B"}},
      {"a waiting line changed", {"+a", "!", "+b", "+c", "=2 C"}, {"a"}},
      {"a line changed after removals",
       {"+a", "+b", "+c", "!", "-", "=0 B", "+d"},
       {"a", "B", "c"}},
      {"cleared while waiting", {"+a", "!", "+b", "c", "+z"}, {}},
      {"empty lines", {"+", "!", "+", "+x"}, {""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemo memo;
    TScreenView view(memo);
    for (const std::string& op : c.Ops) {
      switch (op[0]) {
        case '+': memo.Add(op.substr(1)); break;
        case '-': memo.DeleteFirst(); break;
        case '=': memo.SetLine(op[1] - '0', op.substr(3)); break;
        case 'c': memo.Clear(); break;
        case '!': view.Show(); break;
      }
    }
    EXPECT_EQ(view.Screen, c.Pending);
    view.Show();
    EXPECT_EQ(view.Screen, Lines(memo));
    EXPECT_FALSE(view.Pending());
  }
}

// Thousands of changes in any order, shown now and then, as a run and the
// requests between its steps make them: after each showing the screen is
// the memo.
TEST(MemoBacklog, AnyInterleavingOfChangesAndShowingsEndsOnTheMemo) {
  std::minstd_rand random(20240611);
  TMemo memo;
  TScreenView view(memo);
  for (int i = 0; i < 20000; ++i) {
    const auto op = random() % 100;
    if (op < 55) {
      memo.Add("line " + std::to_string(i));
    } else if (op < 80) {
      memo.DeleteFirst();
    } else if (op < 90 && memo.Count() > 0) {
      memo.SetLine(static_cast<int>(random() % static_cast<std::uint_fast32_t>(memo.Count())),
                   "changed " + std::to_string(i));
    } else if (op < 91) {
      memo.Clear();
    } else {
      view.Show();
      ASSERT_EQ(view.Screen, Lines(memo)) << "after change " << i;
    }
  }
  view.Show();
  EXPECT_EQ(view.Screen, Lines(memo));
  EXPECT_GT(view.Shows, 100);
}

// A control slow to add lines gets fewer a turn, down to what fills the
// turn's time beyond an edit's own cost; a fast one more, up to a bound; a
// turn with little to add teaches nothing but that cost.
TEST(LinesATurn, FollowTheTimeTheControlTakes) {
  const long long turn = CONST_MEMO_TURN_MS;
  TLinesATurn lines;
  const size_t first = lines.Lines();
  lines.Took(1, 0);
  lines.Took(first, 8 * turn);
  EXPECT_EQ(lines.Lines(), first / 8);
  lines.Took(10, 100 * turn);
  EXPECT_EQ(lines.Lines(), first / 8) << "a short turn";
  for (int i = 0; i < 40; ++i) lines.Took(lines.Lines(), 1000 * turn);
  EXPECT_EQ(lines.Lines(), TLinesATurn::kLeast);
  for (int i = 0; i < 40; ++i) lines.Took(lines.Lines(), 0);
  EXPECT_EQ(lines.Lines(), TLinesATurn::kMost);
  lines.Took(lines.Lines(), turn);
  EXPECT_EQ(lines.Lines(), TLinesATurn::kMost) << "a turn of the time wanted keeps its size";

  // Every edit of this control costs three turns' time, however few lines
  // it adds: the lines a turn are sized on what comes on top of that.
  TLinesATurn slow;
  slow.Took(1, 3 * turn);
  slow.Took(slow.Lines(), 3 * turn + 4 * turn);
  EXPECT_EQ(slow.Lines(), first / 4);
  slow.Took(slow.Lines(), 3 * turn + turn / 4);
  EXPECT_EQ(slow.Lines(), first / 2);
}

TEST(ShownMemoLine, AVeryLongLineIsCutAtACharactersStart) {
  const size_t limit = CONST_MEMO_SHOWN_LINE_BYTES;
  EXPECT_EQ(ShownMemoLine("short"), "short");
  const std::string exact(limit, 'x');
  EXPECT_EQ(ShownMemoLine(exact), exact);
  EXPECT_EQ(ShownMemoLine(exact + "y"), exact + " …");
  // "é" is two bytes; the cut falls on its second one: it goes whole.
  const std::string straddling = std::string(limit - 1, 'x') + "é" + "tail";
  EXPECT_EQ(ShownMemoLine(straddling), std::string(limit - 1, 'x') + " …");
  // "€" is three bytes; the cut falls on its last one.
  const std::string euro = std::string(limit - 2, 'x') + "€" + "tail";
  EXPECT_EQ(ShownMemoLine(euro), std::string(limit - 2, 'x') + " …");
}

TEST(ViewPace, TheFirstChangeShowsAtOnceTheNextOnesOnceThePaceHasPassed) {
  TViewPace pace(200);
  EXPECT_EQ(pace.WaitMs(1000), 0) << "nothing shown yet";
  pace.Shown(1000);
  EXPECT_EQ(pace.WaitMs(1000), 200);
  EXPECT_EQ(pace.WaitMs(1150), 50);
  EXPECT_EQ(pace.WaitMs(1200), 0);
  EXPECT_EQ(pace.WaitMs(5000), 0) << "after a quiet spell, at once";
  TViewPace everyChange(0);
  everyChange.Shown(1000);
  EXPECT_EQ(everyChange.WaitMs(1000), 0);
}

}  // namespace
}  // namespace vorelan
