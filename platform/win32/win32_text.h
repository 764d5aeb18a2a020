// Texts between the server (UTF-8) and the Win32 controls (UTF-16).
#pragma once

#include <string>

namespace vorelan {

// UTF-8 to UTF-16; a byte that is not UTF-8 becomes U+FFFD, as Windows does.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

// One memo line as an edit control can show it: a line break or a NUL inside
// it would split it or cut it short, and the control's lines would no longer
// match the memo's, so each becomes a space.
std::wstring DisplayLine(const std::string& line);

}  // namespace vorelan
