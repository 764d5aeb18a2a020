// A progress bar: a maximum and a position between 0 and it.
#pragma once

namespace vorelan {

// Mirrors a progress bar on screen.
class TProgressBarView {
 public:
  virtual ~TProgressBarView() = default;
  virtual void MaxChanged(int max) = 0;
  virtual void PositionChanged(int position) = 0;
  // Shows the bar's state at once, in the middle of a long operation (a
  // view that keeps a pace may wait for it, see platform/view_pace.h).
  virtual void RepaintNow() = 0;
};

class TProgressBar {
 public:
  int Max() const { return fMax; }
  // A negative maximum is taken as 0; the position is kept within the range.
  void SetMax(int max);
  int Position() const { return fPosition; }
  // The position is clamped to 0..Max(), as a window toolkit's bar does.
  void SetPosition(int position);
  void Repaint();

  // The view is not owned; nullptr detaches it.
  void SetView(TProgressBarView* view) { fView = view; }

 private:
  int fMax = 100;
  int fPosition = 0;
  TProgressBarView* fView = nullptr;
};

}  // namespace vorelan
