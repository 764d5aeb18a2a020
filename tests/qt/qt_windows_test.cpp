// The two windows built on the offscreen platform: every control where the
// operators expect it, with its caption, and bound to its model both ways;
// the windows inside the work area of screens of each size, the status line
// read whole.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/qt/articles_form_view.h"
#include "app/qt/trace_form_view.h"
#include "app/views/articles_form_controls.h"
#include "app/views/trace_form.h"
#include "platform/qt/qt_message_box.h"
#include "tests/qt/qt_app.h"
#include "tests/support/status_line_captions.h"
#include "tests/support/window_place_cases.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

namespace vorelan {
namespace {

using testing::App;

// The window tests build a Qt view over a plain model object, change one side and read the other:
// model calls must show up in the widgets, and widget clicks must reach the model's handlers.
// ExpectControls compares a window with a table of names, places, captions and enabled states. A
// test that creates widgets calls App() first, since Qt needs a QApplication before any QWidget.
// Models are declared before their views, so that reverse destruction takes the view away while
// its model still exists. The last two tests use the models alone, with no App() call.
struct ExpectedControl {
  const char* name;
  int x, y, w, h;       // w = 0: sized to its content (labels)
  const char* caption;  // nullptr: no caption (memos, bars)
  bool enabled;
};

// Looks each control up by its Qt object name, at any depth below the window. A missing one ends
// the whole table, because ASSERT_NE returns from this function, though not from the test that
// called it.
void ExpectControls(QWidget& window, const std::vector<ExpectedControl>& table) {
  for (const ExpectedControl& c : table) {
    SCOPED_TRACE(c.name);
    QWidget* w = window.findChild<QWidget*>(c.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->x(), c.x);
    EXPECT_EQ(w->y(), c.y);
    // A zero width skips the height as well; the position is still compared. Label1, for instance,
    // must sit at 21,407, but its size follows the font.
    if (c.w > 0) {
      EXPECT_EQ(w->width(), c.w);
      EXPECT_EQ(w->height(), c.h);
    }
    EXPECT_EQ(w->isEnabled(), c.enabled);
    // Only nullptr skips the caption. An empty string is a real expectation: Status_Label must
    // start out with no text.
    if (c.caption == nullptr) continue;
    // The text is read through the concrete widget type, so a caption given in the table for any
    // other kind of widget is reported as a failure.
    if (auto* button = qobject_cast<QPushButton*>(w))
      EXPECT_EQ(button->text().toStdString(), c.caption);
    else if (auto* label = qobject_cast<QLabel*>(w))
      EXPECT_EQ(label->text().toStdString(), c.caption);
    else
      ADD_FAILURE() << "has no caption";
  }
}

QRect AsQRect(const TScreenRect& Area) { return {Area.Left, Area.Top, Area.Width, Area.Height}; }

// The work areas of tests/support/window_place_cases.h.
const QRect kLargeScreen = AsQRect(testing::kLargeScreen);

TEST(ArticlesFormView, PlacesEveryControlWithItsCaption) {
  App();
  TArticlesFormControls controls;
  TTrace_Form trace;
  TArticlesFormView view(controls, &trace);
  EXPECT_EQ(view.windowTitle().toStdString(), "Vorelan");
  // The layout's place, on a screen where the window fits.
  view.PlaceOn(kLargeScreen);
  EXPECT_EQ(view.pos(), QPoint(69, 194));
  EXPECT_EQ(view.size(), QSize(846, 422));
  ExpectControls(
      view, {
                {"LoadFromDB_Button", 0, 376, 122, 25, "Load From DB", false},
                {"Articles_Memo", 8, 8, 744, 328, nullptr, true},
                {"ProgressBar1", 8, 344, 832, 20, nullptr, true},
                {"Button2", 128, 376, 75, 25, "clear", true},
                {"CheckBaseAndCorrige_Button", 208, 376, 192, 25, "Check Base ET CORRIGE", true},
                {"Button3", 408, 376, 112, 25, "Listing Articles", true},
                {"Button4", 528, 376, 75, 25, "Stock", true},
                {"Memo1", 769, 32, 73, 232, nullptr, true},
                {"Label1", 21, 407, 0, 0, "Label1", true},
                {"Button1", 628, 373, 75, 25, "Button1", true},
                {"Status_Label", 290, 403, 552, 17, "", true},
            });
  auto* log = view.findChild<QPlainTextEdit*>("Articles_Memo");
  EXPECT_EQ(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // Neither memo wraps: a request, or a listed article, reads on one line
  // (the 73-pixel listing memo scrolls sideways).
  EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(view.Memo1Widget()->lineWrapMode(), QPlainTextEdit::NoWrap);

  // The extra "Trace" button must not cover any of the window's own controls.
  const QRect traceButton = view.TraceButton()->geometry();
  for (QWidget* child : view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child == view.TraceButton()) continue;
    EXPECT_FALSE(child->geometry().intersects(traceButton)) << child->objectName().toStdString();
  }
  EXPECT_TRUE(QRect(QPoint(0, 0), view.size()).contains(traceButton));
}

TEST(ArticlesFormView, MirrorsTheModelsAndSendsClicksBack) {
  App();
  TArticlesFormControls controls;
  controls.Articles_Memo.Add("before the view");
  TArticlesFormView view(controls);
  QPlainTextEdit* log = view.ArticlesMemoWidget();
  EXPECT_EQ(log->toPlainText().toStdString(), "before the view");

  // What the memo shows once its pace lets everything through.
  const auto shown = [&] {
    view.ShowPendingChanges();
    return log->toPlainText().toStdString();
  };
  // An empty first line must stay a line of its own.
  controls.Articles_Memo.Clear();
  controls.Articles_Memo.Add("");
  controls.Articles_Memo.Add("second");
  controls.Articles_Memo.Add("third é");
  EXPECT_EQ(shown(), "\nsecond\nthird é");
  EXPECT_EQ(log->blockCount(), 3);
  controls.Articles_Memo.SetLine(1, "2nd");
  controls.Articles_Memo.DeleteFirst();
  EXPECT_EQ(shown(), "2nd\nthird é");
  controls.Articles_Memo.DeleteFirst();
  controls.Articles_Memo.DeleteFirst();
  EXPECT_EQ(shown(), "");
  controls.Articles_Memo.Add("again");
  EXPECT_EQ(shown(), "again");

  controls.Label1.SetCaption("date du lancement : 01/02/2024 10:00:00");
  EXPECT_EQ(view.findChild<QLabel*>("Label1")->text().toStdString(),
            "date du lancement : 01/02/2024 10:00:00");
  controls.ProgressBar1.SetMax(30);
  controls.ProgressBar1.SetPosition(12);
  view.ShowPendingChanges();
  auto* bar = view.findChild<QProgressBar*>("ProgressBar1");
  EXPECT_EQ(bar->maximum(), 30);
  EXPECT_EQ(bar->value(), 12);

  int clicks = 0;
  controls.Button4.OnClick = [&] { ++clicks; };
  view.findChild<QPushButton*>("Button4")->click();
  EXPECT_EQ(clicks, 1);
  controls.Button4.SetEnabled(false);
  EXPECT_FALSE(view.findChild<QPushButton*>("Button4")->isEnabled());
  controls.Button4.Click();  // a disabled button ignores clicks
  EXPECT_EQ(clicks, 1);
}

// The check rewrites the catalogue: it runs only once the operator says yes.
// The other buttons run at once.
TEST(ArticlesFormView, TheCheckAsksBeforeItRuns) {
  App();
  TArticlesFormControls controls;
  TArticlesFormView view(controls);
  int checks = 0;
  controls.CheckBaseAndCorrige_Button.OnClick = [&] { ++checks; };
  bool answer = false;
  int asked = 0;
  // Replaces the question to the operator, so that no modal box blocks the test. The window itself
  // must be passed as the parent.
  view.ConfirmCheck = [&](QWidget* parent) {
    EXPECT_EQ(parent, &view);
    ++asked;
    return answer;
  };
  auto* check = view.findChild<QPushButton*>("CheckBaseAndCorrige_Button");
  // With the answer still false the question is asked once and the handler stays unrun; the second
  // click, answered true, brings the counts to 2 and 1.
  check->click();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(checks, 0);
  answer = true;
  check->click();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(checks, 1);

  int listings = 0;
  controls.Button3.OnClick = [&] { ++listings; };
  view.findChild<QPushButton*>("Button3")->click();
  EXPECT_EQ(listings, 1);
  // Still 2: the listing button ran its handler without asking.
  EXPECT_EQ(asked, 2);
}

// A memo changed in bursts (a maintenance run adds thousands of lines a
// second) is shown at the pace: the first line after a quiet spell at once,
// the ones that follow gathered into a few edits of the document once the
// pace has passed (a few thousand lines a turn of the loop), never one edit
// a line. Each change shown as it comes and the
// same changes shown together end on the same text.
TEST(QtMemoView, ABurstIsShownAtThePaceInAFewEdits) {
  App();
  const auto burst = [](TMemo& memo) {
    for (int i = 0; i < 10000; ++i) memo.Add("line " + std::to_string(i));
    memo.SetLine(1, "LINE 0");
    for (int i = 0; i < 10; ++i) memo.DeleteFirst();
    memo.SetLine(9990, "the last, changed");
  };
  std::string atOnce;
  for (const long long pace : {0LL, CONST_VIEW_PACE_MS}) {
    SCOPED_TRACE(pace);
    TMemo memo;
    QPlainTextEdit widget;
    TQtMemoView view(memo, &widget, pace);
    int edits = 0;
    QObject::connect(widget.document(), &QTextDocument::contentsChange, [&] { ++edits; });
    memo.Add("first");
    EXPECT_EQ(widget.toPlainText().toStdString(), "first") << "shown at once";
    burst(memo);
    if (pace > 0) {
      EXPECT_EQ(widget.toPlainText().toStdString(), "first") << "the burst waits for the pace";
      view.RepaintNow();
      EXPECT_TRUE(view.HasPending()) << "a repaint within the pace shows nothing more";
      edits = 0;
      ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !view.HasPending(); }, 5000));
      // A few thousand lines a turn of the loop, out of sight until the
      // widget has caught up.
      EXPECT_LT(edits, 100) << "a few edits of the document, not one a line";
      EXPECT_TRUE(widget.updatesEnabled());
    }
    EXPECT_EQ(widget.document()->blockCount(), memo.Count());
    EXPECT_EQ(widget.toPlainText().toStdString(),
              memo.Text("\n").substr(0, memo.Text("\n").size() - 1));
    if (pace == 0)
      atOnce = widget.toPlainText().toStdString();
    else
      EXPECT_EQ(widget.toPlainText().toStdString(), atOnce);
  }
}

// The "clear" button pressed while the view catches up with a burst over
// several turns: the memo is empty, and the widget shows it.
TEST(QtMemoView, AMemoClearedWhileItsViewCatchesUpIsShownEmpty) {
  App();
  TMemo memo;
  QPlainTextEdit widget;
  TQtMemoView view(memo, &widget);
  memo.Add("first");
  for (int i = 0; i < 100000; ++i) memo.Add("line " + std::to_string(i));
  ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !widget.updatesEnabled(); }, 5000))
      << "the view catches up over several turns, out of sight";
  memo.Clear();
  EXPECT_TRUE(widget.updatesEnabled());
  EXPECT_FALSE(view.HasPending());
  EXPECT_EQ(widget.toPlainText().toStdString(), "");
  memo.Add("after");
  view.ShowPending();
  EXPECT_EQ(widget.toPlainText().toStdString(), "after");
}

// A line of a million characters would hold the window while it is laid
// out: it is shown cut, marked; the memo keeps it whole.
TEST(QtMemoView, AVeryLongLineIsShownCut) {
  App();
  TMemo memo;
  QPlainTextEdit widget;
  TQtMemoView view(memo, &widget);
  const std::string longLine(CONST_MEMO_SHOWN_LINE_BYTES + 5000, 'x');
  memo.Add(longLine);
  EXPECT_EQ(widget.toPlainText().toStdString(),
            std::string(CONST_MEMO_SHOWN_LINE_BYTES, 'x') + " …");
  EXPECT_EQ(memo.Line(0), longLine);
}

// A bar moved at every article shows the count reached at the pace, not
// each step: a handful of repaints for ten thousand steps.
TEST(QtProgressBarView, ABarMovedAtEveryStepShowsTheCountAtThePace) {
  App();
  TProgressBar model;
  QProgressBar widget;
  TQtProgressBarView view(model, &widget);
  int shown = 0;
  QObject::connect(&widget, &QProgressBar::valueChanged, [&] { ++shown; });
  model.SetMax(10000);
  for (int i = 1; i <= 10000; ++i) {
    model.SetPosition(i);
    model.Repaint();
  }
  EXPECT_LE(shown, 1);
  ASSERT_TRUE(testing::ProcessEventsUntil([&] { return !view.HasPending(); }, 5000));
  EXPECT_EQ(widget.maximum(), 10000);
  EXPECT_EQ(widget.value(), 10000);
  EXPECT_LE(shown, 2);
}

TEST(ArticlesFormView, DetachesFromTheModelsWhenDestroyed) {
  App();
  TArticlesFormControls controls;
  { TArticlesFormView view(controls); }
  // Would write into freed widgets if a view were still attached.
  controls.Articles_Memo.Add("after");
  // A memo, a label, a button and a progress bar are each changed once, as each kind of model has
  // its own link to the view that must be cut.
  controls.Label1.SetCaption("x");
  controls.Button2.SetCaption("y");
  controls.ProgressBar1.SetPosition(3);
  EXPECT_EQ(controls.Articles_Memo.Count(), 1);
}

TEST(TraceFormView, PlacesItsControlsAndHidesOnClose) {
  App();
  TTrace_Form trace;
  TTraceFormView view(trace);
  EXPECT_EQ(view.windowTitle().toStdString(), "Trace");
  view.PlaceOn(kLargeScreen);
  EXPECT_EQ(view.pos(), QPoint(911, 570));
  EXPECT_EQ(view.size(), QSize(363, 176));
  std::vector<ExpectedControl> table = {
      {"Trace_Memo", 6, 24, 345, 142, nullptr, true},
      {"Button1", 214, 5, 56, 19, "clear", true},
  };
  static const std::string names[10] = {"Label1", "Label2", "Label3", "Label4", "Label5",
                                        "Label6", "Label7", "Label8", "Label9", "Label10"};
  for (int i = 0; i < 10; ++i) {
    auto* label = view.findChild<QLabel*>(QString::fromStdString(names[i]));
    ASSERT_NE(label, nullptr) << names[i];
    EXPECT_EQ(label->text().toStdString(), names[i]);
    EXPECT_LT(label->x(), 120);
    EXPECT_LT(label->y(), 100);
  }
  ExpectControls(view, table);
  EXPECT_TRUE(view.isVisible());

  const auto shown = [&] {
    view.ShowPendingChanges();
    return view.TraceMemoWidget()->toPlainText().toStdString();
  };
  trace.Trace_Memo.Add("---Warning---");
  trace.Trace_Memo.Add("x");
  EXPECT_EQ(shown(), "---Warning---\nx");
  view.findChild<QPushButton*>("Button1")->click();
  EXPECT_EQ(trace.Trace_Memo.Count(), 0);
  EXPECT_EQ(shown(), "");

  // Closing hides; lines keep arriving; the main window's button shows it again.
  view.close();  // refused as a close, done as a hide
  EXPECT_FALSE(view.isVisible());
  EXPECT_FALSE(trace.Visible());
  trace.Trace_Memo.Add("while hidden");
  EXPECT_EQ(shown(), "while hidden");

  TArticlesFormControls controls;
  TArticlesFormView main(controls, &trace);
  main.TraceButton()->click();
  EXPECT_TRUE(trace.Visible());
  EXPECT_TRUE(view.isVisible());
}

TEST(QtServerWindows, AWindowPastTheWorkAreaIsMovedInsideItsSizeKept) {
  App();
  TArticlesFormControls controls;
  TTrace_Form trace;
  TTraceFormView traceView(trace);
  TArticlesFormView mainView(controls, &trace);
  mainView.show();
  using enum testing::TLands;
  for (const testing::TPlacementCase& c : testing::PlacementCases()) {
    QWidget& window = c.Trace ? static_cast<QWidget&>(traceView) : mainView;
    const QPoint place = c.Trace ? TTraceFormView::kPlace : TArticlesFormView::kPlace;
    const QRect workArea = AsQRect(c.WorkArea);
    const QSize size = window.size();
    const QSize frame = window.frameGeometry().size();
    if (c.Trace)
      traceView.PlaceOn(workArea);
    else
      mainView.PlaceOn(workArea);
    const QRect placed = window.frameGeometry();
    EXPECT_EQ(placed.x(), c.Across == AtItsPlace ? place.x() : workArea.right() + 1 - frame.width())
        << c.Name;
    EXPECT_EQ(placed.y(), c.Down == AtItsPlace ? place.y() : workArea.bottom() + 1 - frame.height())
        << c.Name;
    EXPECT_EQ(window.size(), size) << c.Name;
    EXPECT_TRUE(workArea.contains(placed)) << c.Name;
  }
}

// Made (and shown) on the offscreen screen, 800 pixels wide: the trace
// window is moved inside it, frame and all; the main window, wider than the
// screen, keeps its left edge on it.
TEST(QtServerWindows, AreMadeInsideTheirScreensWorkArea) {
  App();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_LT(area.width(), 911 + 363) << "a screen the trace window's place runs past";
  TArticlesFormControls controls;
  TTrace_Form trace;
  TTraceFormView traceView(trace);
  TArticlesFormView mainView(controls, &trace);
  mainView.show();
  ASSERT_TRUE(traceView.isVisible());
  EXPECT_TRUE(area.contains(traceView.frameGeometry()))
      << traceView.frameGeometry().x() << "," << traceView.frameGeometry().y();
  EXPECT_EQ(traceView.frameGeometry().right(), area.right());
  EXPECT_EQ(traceView.pos().y(), 570);
  ASSERT_GT(mainView.frameGeometry().width(), area.width());
  EXPECT_EQ(mainView.pos(), QPoint(area.x(), 194));
}

// The status line promises the last save at its end: a caption of any
// length reads whole, on one line, and the window grows to hold it when its
// place is too short; the other controls keep their places.
TEST(QtServerWindows, TheStatusLineIsNeverWrappedNorCut) {
  App();
  TArticlesFormControls controls;
  TArticlesFormView view(controls);
  auto* line = view.findChild<QLabel*>("Status_Label");
  ASSERT_NE(line, nullptr);
  for (const std::string& text : testing::StatusLineCaptions()) {
    controls.Status_Label.SetCaption(text);
    const QSize needed = line->fontMetrics().size(Qt::TextSingleLine, line->text());
    EXPECT_EQ(line->text().toStdString(), text);
    EXPECT_FALSE(line->wordWrap()) << text;
    EXPECT_EQ(line->pos(), QPoint(290, 403)) << text;
    EXPECT_GE(line->width(), std::max(552, needed.width())) << text;
    EXPECT_GE(line->height(), std::max(17, needed.height())) << text;
    EXPECT_LE(line->geometry().right() + 1, view.width()) << text;
    EXPECT_LE(line->geometry().bottom() + 1, view.height()) << text;
    // Grown, it stays on its screen (800 pixels wide offscreen: at its left
    // edge once wider than that).
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(view.frameGeometry().width() > area.width() ? view.pos().x() == area.x()
                                                            : area.contains(view.frameGeometry()))
        << text;
    EXPECT_EQ(view.findChild<QPushButton*>("Button4")->pos(), QPoint(528, 376)) << text;
  }
  // The longest caption needed more than the place: the window grew for it.
  EXPECT_GT(view.width(), 846);
}

// ShowQtMessageBox returns only once the box is closed, so the timers that observe and close it
// must be running before the call.
TEST(QtMessageBox, WaitsForTheOperatorWhileTimersRun) {
  App();
  int ticks = 0;
  QTimer beat;
  QObject::connect(&beat, &QTimer::timeout, [&] { ++ticks; });
  beat.start(5);
  std::string shown;
  // Stays at -1 if the box is never found, which fails the final check for at least 5 ticks.
  int ticksWhenShown = -1;
  // Plays the operator: reads the box once the timer has run a few times
  // while it is open (or after 10 s, when it did not), then closes it.
  QElapsedTimer waited;
  waited.start();
  QTimer operatorPlay;
  QObject::connect(&operatorPlay, &QTimer::timeout, [&] {
    // Null until the box is open, and also when another kind of modal widget is active; the next
    // timer turn then tries again.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || (ticks < 5 && waited.elapsed() < 10000)) return;
    // The text is copied before accept(), which ends the box's loop and lets ShowQtMessageBox
    // return.
    shown = box->text().toStdString();
    ticksWhenShown = ticks;
    box->accept();
  });
  operatorPlay.start(10);
  ShowQtMessageBox("TArticles_Form.UpdateArticle : il faut 7 champs é");
  EXPECT_EQ(shown, "TArticles_Form.UpdateArticle : il faut 7 champs é");
  // No event loop runs between starting the timer and opening the box, so these ticks were all
  // delivered while the box was waiting.
  EXPECT_GE(ticksWhenShown, 5);
}

TEST(TraceForm, ModelWithoutWindows) {
  TTrace_Form trace;
  EXPECT_EQ(trace.Caption(), "Trace");
  EXPECT_EQ(trace.Button1.Caption(), "clear");
  EXPECT_EQ(trace.Label(1).Caption(), "Label1");
  EXPECT_EQ(trace.Label(10).Caption(), "Label10");
  EXPECT_TRUE(trace.Visible());
  trace.Trace_Memo.Add("a");
  // The clearing is wired inside the model itself, so it works with no view attached.
  trace.Button1.Click();
  EXPECT_EQ(trace.Trace_Memo.Count(), 0);
  trace.Close();
  EXPECT_FALSE(trace.Visible());
}

TEST(ArticlesFormControls, StartUpCaptionsAndStates) {
  TArticlesFormControls c;
  EXPECT_EQ(c.Caption, "Vorelan");
  EXPECT_FALSE(c.LoadFromDB_Button.Enabled());
  EXPECT_EQ(c.LoadFromDB_Button.Caption(), "Load From DB");
  EXPECT_EQ(c.CheckBaseAndCorrige_Button.Caption(), "Check Base ET CORRIGE");
  EXPECT_EQ(c.Label1.Caption(), "Label1");
}

}  // namespace
}  // namespace vorelan
