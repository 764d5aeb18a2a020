// Views that mirror the plain control models on Qt widgets. Each view binds
// one model to one widget (owned by its parent window) and detaches from the
// model when destroyed. Button clicks go back to the model's OnClick.
#pragma once

#include <functional>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "platform/button.h"
#include "platform/label.h"
#include "platform/memo.h"
#include "platform/progress_bar.h"

namespace vorelan {

QString ToQString(const std::string& text);

// A memo shown in a QPlainTextEdit, one text block per memo line. The widget
// is read-only: the lines belong to the model.
class TQtMemoView : public TMemoView {
 public:
  TQtMemoView(TMemo& memo, QPlainTextEdit* widget);
  ~TQtMemoView() override;
  TQtMemoView(const TQtMemoView&) = delete;
  TQtMemoView& operator=(const TQtMemoView&) = delete;

  void LineAdded(const std::string& line) override;
  void LineChanged(int index, const std::string& line) override;
  void FirstLineRemoved() override;
  void Cleared() override;
  void RepaintNow() override;

  QPlainTextEdit* Widget() const { return fWidget; }

 private:
  // Redraws the whole text from the model (when bound to a non-empty memo).
  void Reload();

  TMemo& fMemo;
  QPlainTextEdit* fWidget;
  // Lines shown; an empty document and a document of one empty line look
  // alike to Qt, so the count is kept here.
  int fLineCount = 0;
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

class TQtProgressBarView : public TProgressBarView {
 public:
  TQtProgressBarView(TProgressBar& bar, QProgressBar* widget);
  ~TQtProgressBarView() override;
  TQtProgressBarView(const TQtProgressBarView&) = delete;
  TQtProgressBarView& operator=(const TQtProgressBarView&) = delete;
  void MaxChanged(int max) override;
  void PositionChanged(int position) override;
  void RepaintNow() override;
  QProgressBar* Widget() const { return fWidget; }

 private:
  TProgressBar& fBar;
  QProgressBar* fWidget;
};

}  // namespace vorelan
