// The main window's controls as plain models, with their start-up captions
// and states. The window's logic and its tests use these directly; the Qt
// view (app/qt/articles_form_view.h) only mirrors them.
#pragma once

#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "platform/memo.h"
#include "platform/progress_bar.h"

namespace vorelan {

// Where a control stands in its window, in pixels.
struct TControlPlace {
  int Left, Top, Width, Height;
};
// The two controls the operator's window has beyond the usual ones, at the
// same places on every system. The extra "Trace" button brings the trace
// window back once closed; it is placed right of the bottom row so the
// usual controls keep their places.
inline constexpr TControlPlace CONST_TRACE_BUTTON_PLACE{760, 376, 75, 25};
// The status line: on the bottom line, right of Label1's start date.
inline constexpr TControlPlace CONST_STATUS_LINE_PLACE{290, 403, 552, 17};

struct TArticlesFormControls {
  std::string Caption = "Vorelan";

  // Kept for the operator's habit; it has no action and stays disabled.
  TButton LoadFromDB_Button{"Load From DB", false};
  // The request log.
  TMemo Articles_Memo;
  // Progress of grid building and of the maintenance buttons.
  TProgressBar ProgressBar1;
  // Empties the request log.
  TButton Button2{"clear"};
  TButton CheckBaseAndCorrige_Button{"Check Base ET CORRIGE"};
  TButton Button3{"Listing Articles"};
  TButton Button4{"Stock"};
  // Output of "Listing Articles".
  TMemo Memo1;
  // Shows the start date and time once start-up has run.
  TLabel Label1{"Label1"};
  TButton Button1{"Button1"};
  // The server's state in one line, in the free space right of Label1:
  // where it listens, the articles, the clients and the last save.
  TLabel Status_Label;
};

}  // namespace vorelan
