/*
 * Carries changes of the plain control models over to their Qt widgets, and clicks back to the
 * button's model. Each constructor brings its widget up to date before attaching the view to the
 * model; from then on the model's calls drive it. Labels and buttons follow at once. Memo and
 * progress bar changes go through ShowSoon, which shows them now or starts the view's single-shot
 * timer, so one showing can cover many changes. The memo keeps its unshown changes in a backlog,
 * while the bar compares widget and model.
 */
#include "platform/qt/qt_control_views.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace vorelan {

QString ToQString(const std::string& text) {
  // The length is passed, so a zero byte inside the text does not end it.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// --- memo ------------------------------------------------------------------

TQtMemoView::TQtMemoView(TMemo& memo, QPlainTextEdit* widget, long long APaceMs)
    : fMemo(memo), fWidget(widget), fPace(APaceMs) {
  fWidget->setReadOnly(true);
  // The log can hold thousands of lines; an undo history of them is waste.
  fWidget->setUndoRedoEnabled(false);
  fShowTimer.setSingleShot(true);
  QObject::connect(&fShowTimer, &QTimer::timeout, &fShowTimer, [this] { ShowTurn(); });
  // The lines the model holds already, shown at once.
  fWidget->clear();
  for (int i = 0; i < fMemo.Count(); ++i) fBacklog.Added(fMemo.Line(i));
  ShowPending();
  fMemo.SetView(this);
}

TQtMemoView::~TQtMemoView() { fMemo.SetView(nullptr); }

void TQtMemoView::LineAdded(const std::string& line) {
  fBacklog.Added(line);
  ShowSoon();
}

void TQtMemoView::LineChanged(int index, const std::string& line) {
  // A negative answer means that no block on screen has to change now.
  const int shown = fBacklog.Changed(index, line);
  if (shown < 0) return;
  QTextBlock block = fWidget->document()->findBlockByNumber(shown);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  // Selects the block's text without its separator, so the insertion replaces this line alone and
  // the other blocks keep their numbers.
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(ToQString(ShownMemoLine(line)));
}

void TQtMemoView::FirstLineRemoved() {
  fBacklog.FirstRemoved();
  ShowSoon();
}

void TQtMemoView::Cleared() {
  fShowTimer.stop();
  fWidget->clear();
  fBacklog.Reset();
  // Cleared while it caught up: nothing is left to wait for.
  if (!fWidget->updatesEnabled()) fWidget->setUpdatesEnabled(true);
}

void TQtMemoView::RepaintNow() {
  const long long now = ViewClockMs();
  // Nothing is lost by returning here: the changes stay in the backlog for the timer ShowSoon
  // started.
  if (fPace.WaitMs(now) > 0) return;
  ShowTurn();
  // Qt ignores this while updates are off, which is how ShowTurn leaves the widget when lines
  // remain.
  fWidget->viewport()->repaint();
  fPace.Shown(now);
}

void TQtMemoView::ShowSoon() {
  // A running timer will show this change too; restarting it at each change would put the showing
  // off for as long as changes keep coming.
  if (fShowTimer.isActive()) return;
  const long long wait = fPace.WaitMs(ViewClockMs());
  if (wait == 0) {
    ShowTurn();
  } else {
    fShowTimer.start(static_cast<int>(wait));
  }
}

void TQtMemoView::ShowPending() {
  fShowTimer.stop();
  while (fBacklog.Pending()) ShowSome(static_cast<size_t>(-1));
  if (!fWidget->updatesEnabled()) fWidget->setUpdatesEnabled(true);
}

void TQtMemoView::ShowTurn() {
  const long long start = ViewClockMs();
  const size_t lines = ShowSome(fLinesATurn.Lines());
  fLinesATurn.Took(lines, ViewClockMs() - start);
  if (fBacklog.Pending()) {
    // The rest at the loop's next turns, out of sight until it is all there:
    // the widget is repainted once.
    if (fWidget->updatesEnabled()) fWidget->setUpdatesEnabled(false);
    // A zero timer fires after the events already waiting, so sockets and other timers get their
    // turn between two batches. While it is active, ShowSoon adds nothing of its own.
    fShowTimer.start(0);
  } else if (!fWidget->updatesEnabled()) {
    fWidget->setUpdatesEnabled(true);
  }
}

size_t TQtMemoView::ShowSome(size_t AMostLines) {
  if (!fBacklog.Pending()) return 0;
  fPace.Shown(ViewClockMs());
  // Read before Take, since RemoveFirst counts among the lines the widget holds at this moment.
  const int shownBefore = fBacklog.Shown();
  TMemoBacklog::TBatch batch = fBacklog.Take(AMostLines);
  QScrollBar* bar = fWidget->verticalScrollBar();
  // Asked before any edit, because edits move the maximum. It is also true when all the lines fit
  // without scrolling.
  const bool followEnd = bar->value() == bar->maximum();
  int shown = shownBefore;
  if (batch.RemoveFirst >= shown) {
    fWidget->clear();
    shown = 0;
  } else if (batch.RemoveFirst > 0) {
    QTextCursor cursor(fWidget->document());
    cursor.movePosition(QTextCursor::Start);
    // Selects whole blocks with their separators: with 5 lines shown and 2 to remove, the old
    // block 2 becomes block 0 and 3 remain.
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, batch.RemoveFirst);
    cursor.removeSelectedText();
    shown -= batch.RemoveFirst;
  }
  if (batch.Lines.empty()) return 0;
  // All the new lines in one edit: one layout of the document, not one a
  // line.
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(batch.Lines.size()));
  for (const std::string& line : batch.Lines) lines.append(ToQString(ShownMemoLine(line)));
  QTextCursor cursor(fWidget->document());
  cursor.movePosition(QTextCursor::End);
  // Even an empty document has one block, which the first line fills. With 3 lines shown, "a" and
  // "b" go in as "\na\nb" and become blocks 3 and 4; with none shown, "a\nb" becomes blocks 0 and
  // 1.
  cursor.insertText((shown > 0 ? QString(QChar('\n')) : QString()) + lines.join(QChar('\n')));
  // Keep the newest request in sight unless the operator scrolled back.
  if (followEnd) bar->setValue(bar->maximum());
  return batch.Lines.size();
}

// --- label -----------------------------------------------------------------

TQtLabelView::TQtLabelView(TLabel& label, QLabel* widget, TSizing sizing)
    : fLabel(label), fWidget(widget), fSizing(sizing), fPlace(widget->size()) {
  // OnGrown is still empty here, so growth for the first caption is not reported.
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
  // The larger of each dimension: a place of 100x20 and a hint of 140x16 give 140x20. A shorter
  // caption later brings back 100x20, without a call to OnGrown.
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
  // The widget may outlive this view, and a later click would then run the lambda on a destroyed
  // object.
  QObject::disconnect(fClicked);
  fButton.SetView(nullptr);
}

void TQtButtonView::CaptionChanged(const std::string& caption) {
  fWidget->setText(ToQString(caption));
}

void TQtButtonView::EnabledChanged(bool enabled) { fWidget->setEnabled(enabled); }

// --- progress bar ----------------------------------------------------------

TQtProgressBarView::TQtProgressBarView(TProgressBar& bar, QProgressBar* widget, long long APaceMs)
    : fBar(bar), fWidget(widget), fPace(APaceMs) {
  // A plain smooth bar, without the percentage text.
  fWidget->setTextVisible(false);
  fShowTimer.setSingleShot(true);
  QObject::connect(&fShowTimer, &QTimer::timeout, &fShowTimer, [this] { ShowPending(); });
  ShowPending();
  fBar.SetView(this);
}

TQtProgressBarView::~TQtProgressBarView() { fBar.SetView(nullptr); }

void TQtProgressBarView::MaxChanged(int) { ShowSoon(); }

void TQtProgressBarView::PositionChanged(int) { ShowSoon(); }

void TQtProgressBarView::RepaintNow() {
  const long long now = ViewClockMs();
  if (fPace.WaitMs(now) > 0) return;
  ShowPending();
  fWidget->repaint();
  fPace.Shown(now);
}

bool TQtProgressBarView::HasPending() const {
  // A position moved away and back before a showing leaves nothing to show.
  return fWidget->maximum() != fBar.Max() || fWidget->value() != fBar.Position();
}

void TQtProgressBarView::ShowSoon() {
  if (fShowTimer.isActive() || !HasPending()) return;
  const long long wait = fPace.WaitMs(ViewClockMs());
  if (wait == 0) {
    ShowPending();
  } else {
    fShowTimer.start(static_cast<int>(wait));
  }
}

void TQtProgressBarView::ShowPending() {
  fShowTimer.stop();
  if (!HasPending()) return;
  fPace.Shown(ViewClockMs());
  // The model's position is always within its range.
  fWidget->setRange(0, fBar.Max());
  // Set after the range, because QProgressBar ignores a value outside it: when the maximum goes
  // from 100 to 300, a position of 250 set first would be dropped.
  fWidget->setValue(fBar.Position());
}

}  // namespace vorelan
