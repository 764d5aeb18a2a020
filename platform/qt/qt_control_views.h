// Views that mirror the plain control models on Qt widgets. Each view binds
// one model to one widget (owned by its parent window) and detaches from the
// model when destroyed. Button clicks go back to the model's OnClick.
//
// The memo and the progress bar follow their models at a pace
// (platform/view_pace.h): the first change after a quiet spell shows at
// once, the ones that follow within the pace show together when it has
// passed, and RepaintNow repaints only when the pace allows.
#pragma once

#include <functional>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "platform/button.h"
#include "platform/label.h"
#include "platform/memo.h"
#include "platform/memo_backlog.h"
#include "platform/progress_bar.h"
#include "platform/view_pace.h"

namespace vorelan {

QString ToQString(const std::string& text);

// A memo shown in a QPlainTextEdit, one text block per memo line (a very
// long line cut, see ShownMemoLine). The widget is read-only: the lines
// belong to the model.
class TQtMemoView : public TMemoView {
 public:
  // APaceMs: the least time between two showings (0: each change at once).
  TQtMemoView(TMemo& memo, QPlainTextEdit* widget, long long APaceMs = CONST_VIEW_PACE_MS);
  ~TQtMemoView() override;
  TQtMemoView(const TQtMemoView&) = delete;
  TQtMemoView& operator=(const TQtMemoView&) = delete;

  void LineAdded(const std::string& line) override;
  void LineChanged(int index, const std::string& line) override;
  void FirstLineRemoved() override;
  void Cleared() override;
  void RepaintNow() override;

  // Shows now what the pace still holds back (the widget then holds every
  // line of the model).
  void ShowPending();
  bool HasPending() const { return fBacklog.Pending(); }

  QPlainTextEdit* Widget() const { return fWidget; }

 private:
  // Shows the pending changes now when the pace allows, or once it does.
  void ShowSoon();
  // Shows what one turn of the loop may show, and the rest at the next
  // turns.
  void ShowTurn();
  // Shows the removals and at most AMostLines of the lines added; how many
  // lines it added.
  size_t ShowSome(size_t AMostLines);

  TMemo& fMemo;
  QPlainTextEdit* fWidget;
  // What the widget does not show yet, and how many lines it shows (an
  // empty document and a document of one empty line look alike to Qt).
  TMemoBacklog fBacklog;
  TLinesATurn fLinesATurn;
  TViewPace fPace;
  QTimer fShowTimer;
};

class TQtLabelView : public TLabelView {
 public:
  // How the widget follows its caption.
  enum class TSizing {
    // The widget takes the caption's size.
    Caption,
    // The widget keeps the geometry it was given (the caption may be cut).
    Kept,
    // The widget keeps the size it was given as its least size, and is
    // wider or taller for a caption that needs it: the caption is never cut.
    AtLeastItsPlace,
  };

  TQtLabelView(TLabel& label, QLabel* widget, TSizing sizing = TSizing::Caption);
  ~TQtLabelView() override;
  TQtLabelView(const TQtLabelView&) = delete;
  TQtLabelView& operator=(const TQtLabelView&) = delete;
  void CaptionChanged(const std::string& caption) override;
  QLabel* Widget() const { return fWidget; }

  // Run when the widget grew wider or taller than it was: its window makes
  // room for it.
  std::function<void()> OnGrown;

 private:
  TLabel& fLabel;
  QLabel* fWidget;
  TSizing fSizing;
  // The size the widget was given (AtLeastItsPlace).
  QSize fPlace;
};

class TQtButtonView : public TButtonView {
 public:
  TQtButtonView(TButton& button, QPushButton* widget);
  ~TQtButtonView() override;
  TQtButtonView(const TQtButtonView&) = delete;
  TQtButtonView& operator=(const TQtButtonView&) = delete;
  void CaptionChanged(const std::string& caption) override;
  void EnabledChanged(bool enabled) override;
  QPushButton* Widget() const { return fWidget; }

  // Asked on each click before the model's click runs; the click is
  // dropped on false. Empty: every click goes through.
  std::function<bool()> Confirm;

 private:
  TButton& fButton;
  QPushButton* fWidget;
  QMetaObject::Connection fClicked;
};

// A progress bar in a QProgressBar, which follows the model's maximum and
// position at the pace: a bar moved at every article of a run shows the
// count reached a few times a second.
class TQtProgressBarView : public TProgressBarView {
 public:
  // APaceMs: the least time between two showings (0: each change at once).
  TQtProgressBarView(TProgressBar& bar, QProgressBar* widget,
                     long long APaceMs = CONST_VIEW_PACE_MS);
  ~TQtProgressBarView() override;
  TQtProgressBarView(const TQtProgressBarView&) = delete;
  TQtProgressBarView& operator=(const TQtProgressBarView&) = delete;
  void MaxChanged(int max) override;
  void PositionChanged(int position) override;
  void RepaintNow() override;

  // Shows now the model's maximum and position.
  void ShowPending();
  bool HasPending() const;

  QProgressBar* Widget() const { return fWidget; }

 private:
  void ShowSoon();

  TProgressBar& fBar;
  QProgressBar* fWidget;
  TViewPace fPace;
  QTimer fShowTimer;
};

}  // namespace vorelan
