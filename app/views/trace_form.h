// The trace window as a plain model: the memo the message log writes into,
// its "clear" button, ten static labels and whether the window is shown.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "platform/memo.h"

namespace vorelan {

class TTrace_Form {
 public:
  // Wires "clear" to empty the memo; the window starts shown.
  TTrace_Form();
  TTrace_Form(const TTrace_Form&) = delete;
  TTrace_Form& operator=(const TTrace_Form&) = delete;

  const std::string& Caption() const { return fCaption; }

  // The trace lines; the message log keeps at most CONST_TRACE_MAX_LINES of
  // them, and "clear" empties it.
  TMemo Trace_Memo;
  // "clear": empties Trace_Memo.
  TButton Button1{"clear"};
  // Label1..Label10, static; Labels[0] is Label1.
  std::array<TLabel, 10> Labels;
  TLabel& Label(int number) { return Labels[static_cast<size_t>(number - 1)]; }

  bool Visible() const { return fVisible; }
  void Show();
  // Closing the window only hides it: lines keep arriving in the memo.
  void Close();

  // Told when Visible changes, so a view can follow. May be empty.
  std::function<void(bool visible)> OnVisibleChanged;

 private:
  void SetVisible(bool visible);

  std::string fCaption = "Trace";
  bool fVisible = true;
};

}  // namespace vorelan
