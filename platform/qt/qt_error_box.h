// The error box of the windowed server: shows an error to the operator
// without holding up anything else. The event loop goes on (requests are
// answered, the catalogue saved) while the box waits to be acknowledged.
//
// One box at a time: an error that comes while it is open replaces the text
// with the newest one and counts how many came since the operator last
// acknowledged, so a burst of errors is one box, not a pile of them.
#pragma once

#include <memory>
#include <string>

#include <QMessageBox>

namespace vorelan {

class TQtErrorBox {
 public:
  TQtErrorBox();
  ~TQtErrorBox();
  TQtErrorBox(const TQtErrorBox&) = delete;
  TQtErrorBox& operator=(const TQtErrorBox&) = delete;

  // Shows AText (the newest error) and returns at once.
  void Show(const std::string& AText);

  // For tests: the box is on screen, its text, and the errors it stands for
  // since it was last acknowledged.
  bool Visible() const;
  std::string Text() const;
  int Pending() const { return fPending; }
  // What the operator's OK does.
  void Acknowledge();

 private:
  std::unique_ptr<QMessageBox> fBox;
  int fPending = 0;
};

}  // namespace vorelan
