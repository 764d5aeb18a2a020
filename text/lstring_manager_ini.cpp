// Classifying and taking apart the lines of a settings file ("[section]",
// comments, "key = value"). Parts are returned untrimmed; the settings reader
// trims them.
#include <string>

#include "base/lutils_unit.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

// The order of the tests decides mixed lines: "[a=b]" is a section and ";a=b" a comment, although
// both hold "=". A blank line counts as a comment.
std::string TStringManager::IniLineGetType(const std::string& St) const {
  const std::string line = TrimSpaces(St);
  if (!line.empty() && line.front() == '[' && line.back() == ']') return "section";
  if (line.empty() || line.front() == '\'' || line.front() == ';') return "comment";
  if (line.find('=') != std::string::npos) return "keyvalue";
  return "error";
}

std::string TStringManager::IniLineGetSection(const std::string& St) const {
  const size_t open = St.find('[');
  const size_t close = St.find(']');
  // With "]" before "[" the unsigned length below would wrap, so such a line gives no name.
  if (open == std::string::npos || close == std::string::npos || close < open) return "";
  return St.substr(open + 1, close - open - 1);
}

std::string TStringManager::IniLineGetKey(const std::string& St) const {
  const size_t equal = St.find('=');
  if (equal == std::string::npos) return "";
  return St.substr(0, equal);
}

// The value runs from the first "=" to the second, or to the end of the line: "a = b = c" gives "
// b ".
std::string TStringManager::IniLineGetValue(const std::string& St) const {
  const size_t equal = St.find('=');
  if (equal == std::string::npos) return "";
  const size_t next = St.find('=', equal + 1);
  const size_t end = next == std::string::npos ? St.size() : next;
  return St.substr(equal + 1, end - equal - 1);
}

}  // namespace vorelan
