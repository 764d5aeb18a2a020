// A multi-line text control, held as a plain list of lines.
//
// The server writes its request log and its trace into memos; a window binding
// (platform/qt) may attach a view that mirrors each change, while tests and the
// headless server read the lines directly.
#pragma once

#include <deque>
#include <string>

namespace vorelan {

// Mirrors a memo's changes on screen. Every call comes on the event-loop thread.
class TMemoView {
 public:
  virtual ~TMemoView() = default;
  virtual void LineAdded(const std::string& line) = 0;
  virtual void LineChanged(int index, const std::string& line) = 0;
  virtual void FirstLineRemoved() = 0;
  virtual void Cleared() = 0;
  // Shows pending changes at once, in the middle of a long operation (a
  // view that keeps a pace may wait for it, see platform/view_pace.h).
  virtual void RepaintNow() = 0;
};

class TMemo {
 public:
  void Add(const std::string& line);
  // REQUIRES: 0 <= index < Count(). Out-of-range indexes are ignored.
  void SetLine(int index, const std::string& line);
  // Removes the oldest line; does nothing on an empty memo.
  void DeleteFirst();
  void Clear();
  void Repaint();

  int Count() const { return static_cast<int>(fLines.size()); }
  // REQUIRES: 0 <= index < Count(); otherwise the empty text.
  const std::string& Line(int index) const;
  // The last line, or the empty text when the memo is empty.
  const std::string& LastLine() const;
  // Every line followed by eol, as a text control saves itself to a file.
  std::string Text(const std::string& eol = "\r\n") const;
  // Lines from..Count()-1, each followed by eol: what was added after line `from`.
  std::string TextFrom(int from, const std::string& eol = "\r\n") const;
  // How many lines have left the front of the memo (DeleteFirst, Clear) since
  // it was made: the line at index i was the (FirstLineNumber() + i)-th line
  // added. A copy of the memo elsewhere can tell from it what it still holds.
  unsigned long long FirstLineNumber() const { return fFirstLineNumber; }

  // The view is not owned; nullptr detaches it.
  void SetView(TMemoView* view) { fView = view; }

 private:
  std::deque<std::string> fLines;
  unsigned long long fFirstLineNumber = 0;
  TMemoView* fView = nullptr;
};

}  // namespace vorelan
