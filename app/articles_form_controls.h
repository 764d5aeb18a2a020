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
