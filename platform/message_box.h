// The modal message box: shows a text to the operator and waits for them.
//
// With windows the Qt binding shows a real modal box (its nested event loop
// keeps timers running); headless there is no operator, so the text goes to
// stderr and nothing waits. The message log takes one of these as its
// error-box hook.
#pragma once

#include <functional>
#include <string>

namespace vorelan {

// Shows `text` and returns once the operator has acknowledged it.
using TShowMessage = std::function<void(const std::string& text)>;

// The headless form: writes `text` and a newline on stderr, returns at once.
void ShowMessageOnStderr(const std::string& text);

}  // namespace vorelan
