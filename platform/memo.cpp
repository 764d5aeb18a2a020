/*
 * Applies each change to the deque first and then tells the attached view, if there is one, so a
 * view that reads the memo back sees the new state.
 */
#include "platform/memo.h"

namespace vorelan {

namespace {
// Line and LastLine return references, so their empty answer must outlive the call.
const std::string kEmpty;
}

void TMemo::Add(const std::string& line) {
  fLines.push_back(line);
  if (fView) fView->LineAdded(line);
}

void TMemo::SetLine(int index, const std::string& line) {
  if (index < 0 || index >= Count()) return;
  fLines[static_cast<size_t>(index)] = line;
  if (fView) fView->LineChanged(index, line);
}

void TMemo::DeleteFirst() {
  if (fLines.empty()) return;
  fLines.pop_front();
  ++fFirstLineNumber;
  if (fView) fView->FirstLineRemoved();
}

void TMemo::Clear() {
  // Counted before the lines go: with 3 already removed and 5 held, the first line number becomes
  // 8.
  fFirstLineNumber += fLines.size();
  fLines.clear();
  if (fView) fView->Cleared();
}

void TMemo::Repaint() {
  if (fView) fView->RepaintNow();
}

const std::string& TMemo::Line(int index) const {
  if (index < 0 || index >= Count()) return kEmpty;
  return fLines[static_cast<size_t>(index)];
}

const std::string& TMemo::LastLine() const { return fLines.empty() ? kEmpty : fLines.back(); }

std::string TMemo::Text(const std::string& eol) const { return TextFrom(0, eol); }

std::string TMemo::TextFrom(int from, const std::string& eol) const {
  std::string text;
  for (size_t i = from > 0 ? static_cast<size_t>(from) : 0; i < fLines.size(); ++i) {
    text += fLines[i];
    text += eol;
  }
  return text;
}

}  // namespace vorelan
