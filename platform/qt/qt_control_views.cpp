#include "platform/qt/qt_control_views.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace vorelan {

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// --- memo ------------------------------------------------------------------

TQtMemoView::TQtMemoView(TMemo& memo, QPlainTextEdit* widget) : fMemo(memo), fWidget(widget) {
  fWidget->setReadOnly(true);
  // The log can hold thousands of lines; an undo history of them is waste.
  fWidget->setUndoRedoEnabled(false);
  Reload();
  fMemo.SetView(this);
}

TQtMemoView::~TQtMemoView() { fMemo.SetView(nullptr); }

void TQtMemoView::Reload() {
  fWidget->clear();
  fLineCount = 0;
  for (int i = 0; i < fMemo.Count(); ++i) LineAdded(fMemo.Line(i));
}

void TQtMemoView::LineAdded(const std::string& line) {
  QScrollBar* bar = fWidget->verticalScrollBar();
  const bool followEnd = bar->value() == bar->maximum();
  QTextCursor cursor(fWidget->document());
  cursor.movePosition(QTextCursor::End);
  if (fLineCount > 0) cursor.insertBlock();
  cursor.insertText(ToQString(line));
  ++fLineCount;
  // Keep the newest request in sight unless the operator scrolled back.
  if (followEnd) bar->setValue(bar->maximum());
}

void TQtMemoView::LineChanged(int index, const std::string& line) {
  if (index < 0 || index >= fLineCount) return;
  QTextBlock block = fWidget->document()->findBlockByNumber(index);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(ToQString(line));
}

void TQtMemoView::FirstLineRemoved() {
  if (fLineCount == 0) return;
  QTextCursor cursor(fWidget->document());
  cursor.movePosition(QTextCursor::Start);
  if (fLineCount > 1)
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
  else
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  --fLineCount;
}

void TQtMemoView::Cleared() {
  fWidget->clear();
  fLineCount = 0;
}

void TQtMemoView::RepaintNow() { fWidget->viewport()->repaint(); }

// --- label -----------------------------------------------------------------

TQtLabelView::TQtLabelView(TLabel& label, QLabel* widget, TSizing sizing)
    : fLabel(label), fWidget(widget), fSizing(sizing), fPlace(widget->size()) {
  CaptionChanged(fLabel.Caption());
  fLabel.SetView(this);
}

TQtLabelView::~TQtLabelView() { fLabel.SetView(nullptr); }

void TQtLabelView::CaptionChanged(const std::string& caption) {
  fWidget->setText(ToQString(caption));
  switch (fSizing) {
    case TSizing::Caption: fWidget->adjustSize(); return;
    case TSizing::Kept: return;
    case TSizing::AtLeastItsPlace: break;
  }
  // One line, never wrapped: as wide and as tall as the caption needs.
  fWidget->setWordWrap(false);
  const QSize before = fWidget->size();
  const QSize size = fPlace.expandedTo(fWidget->sizeHint());
  if (size == before) return;
  fWidget->resize(size);
  if ((size.width() > before.width() || size.height() > before.height()) && OnGrown) OnGrown();
}

// --- button ----------------------------------------------------------------

TQtButtonView::TQtButtonView(TButton& button, QPushButton* widget)
    : fButton(button), fWidget(widget) {
  CaptionChanged(fButton.Caption());
  EnabledChanged(fButton.Enabled());
  fClicked = QObject::connect(fWidget, &QPushButton::clicked, fWidget, [this] {
    if (!Confirm || Confirm()) fButton.Click();
  });
  fButton.SetView(this);
}

TQtButtonView::~TQtButtonView() {
  QObject::disconnect(fClicked);
  fButton.SetView(nullptr);
}

void TQtButtonView::CaptionChanged(const std::string& caption) {
  fWidget->setText(ToQString(caption));
}

void TQtButtonView::EnabledChanged(bool enabled) { fWidget->setEnabled(enabled); }

// --- progress bar ----------------------------------------------------------

TQtProgressBarView::TQtProgressBarView(TProgressBar& bar, QProgressBar* widget)
    : fBar(bar), fWidget(widget) {
  // A plain smooth bar, without the percentage text.
  fWidget->setTextVisible(false);
  fWidget->setRange(0, fBar.Max());
  fWidget->setValue(fBar.Position());
  fBar.SetView(this);
}

TQtProgressBarView::~TQtProgressBarView() { fBar.SetView(nullptr); }

void TQtProgressBarView::MaxChanged(int max) { fWidget->setMaximum(max); }

void TQtProgressBarView::PositionChanged(int position) { fWidget->setValue(position); }

void TQtProgressBarView::RepaintNow() { fWidget->repaint(); }

}  // namespace vorelan
