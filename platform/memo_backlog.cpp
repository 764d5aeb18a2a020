/*
 * Lets a view catch up with its memo in batches instead of at each change. Added, FirstRemoved and
 * Changed record edits, and Take hands over the oldest ones, counting them as shown at once, so
 * the view must apply a batch before using another index. Took sizes later turns from measured
 * times.
 */
#include "platform/memo_backlog.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace vorelan {

std::string ShownMemoLine(const std::string& ALine) {
  if (ALine.size() <= CONST_MEMO_SHOWN_LINE_BYTES) return ALine;
  // Back to the first byte of a UTF-8 character: a continuation byte is
  // 10xxxxxx.
  size_t cut = CONST_MEMO_SHOWN_LINE_BYTES;
  while (cut > 0 && (static_cast<unsigned char>(ALine[cut]) & 0xC0) == 0x80) --cut;
  return ALine.substr(0, cut) + " …";
}

void TLinesATurn::Took(size_t ALines, long long AMs) {
  if (fLeastMs < 0 || AMs < fLeastMs) fLeastMs = AMs;
  // A turn that had fewer lines to add says little of a full one.
  if (ALines < fLines) return;
  // With 15 ms the quickest turn, 1000 lines in 55 ms leave 40, so fLines becomes 1000 * 10 / 40 =
  // 250.
  const long long forTheLines = AMs - fLeastMs;
  if (forTheLines > CONST_MEMO_TURN_MS) {
    fLines = std::max(kLeast, ALines * static_cast<size_t>(CONST_MEMO_TURN_MS) /
                                  static_cast<size_t>(forTheLines));
  } else if (2 * forTheLines < CONST_MEMO_TURN_MS) {
    fLines = std::min(kMost, 2 * fLines);
  }
}

void TMemoBacklog::Reset(int AShown) {
  fShown = AShown;
  fRemoveFirst = 0;
  fAdded.clear();
}

void TMemoBacklog::Added(const std::string& ALine) { fAdded.push_back(ALine); }

void TMemoBacklog::FirstRemoved() {
  // Shown lines are older than pending ones, so a pending line is dropped, never shown, only when
  // none remain.
  if (fRemoveFirst < fShown) {
    ++fRemoveFirst;
  } else if (!fAdded.empty()) {
    fAdded.pop_front();
  }
}

int TMemoBacklog::Changed(int AIndex, const std::string& ALine) {
  if (AIndex < 0) return -1;
  const int stillShown = fShown - fRemoveFirst;
  // With 5 shown and 2 to remove, index 1 is the view's index 3 and index 3 is fAdded[0].
  if (AIndex < stillShown) return fRemoveFirst + AIndex;
  const size_t pending = static_cast<size_t>(AIndex - stillShown);
  if (pending < fAdded.size()) fAdded[pending] = ALine;
  return -1;
}

TMemoBacklog::TBatch TMemoBacklog::Take(size_t AMostLines) {
  TBatch batch;
  batch.RemoveFirst = fRemoveFirst;
  const auto end =
      fAdded.begin() + static_cast<std::ptrdiff_t>(std::min(AMostLines, fAdded.size()));
  batch.Lines.assign(std::make_move_iterator(fAdded.begin()), std::make_move_iterator(end));
  fAdded.erase(fAdded.begin(), end);
  fShown += static_cast<int>(batch.Lines.size()) - fRemoveFirst;
  fRemoveFirst = 0;
  return batch;
}

}  // namespace vorelan
