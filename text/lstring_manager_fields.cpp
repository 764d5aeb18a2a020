// Field lists, escaping and the string primitives of the toolkit.
#include <algorithm>

#include "log/ltrace_unit.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// Field Pos of Line, a separator right after a backslash not separating.
std::string ExtractEscapedField(const std::string& Line, int Pos, char Sep) {
  std::string result;
  // Positions count from 1, so zero or a negative one names no field.
  if (Pos < 1) return result;
  int counter = 1;
  for (size_t i = 0; i < Line.size(); ++i) {
    const char c = Line[i];
    // Only the byte just before counts, and the backslash stays in the result: with ';' as
    // separator, "a\;b;c" gives "a\;b" for field 1 and "c" for field 2.
    const bool escaped = i > 0 && Line[i - 1] == '\\';
    if (c == Sep && !escaped) {
      ++counter;
    } else if (counter == Pos) {
      result += c;
    } else if (counter > Pos) {
      break;
    }
  }
  return result;
}

}  // namespace

// Every separator counts, even one after a backslash, so the count agrees with GetField and not
// with GetFieldWithEscapeChars. "a;b;" has three fields, the last one empty, while an empty line
// has none.
int TStringManager::FieldCount(const std::string& Line, char Sep) const {
  if (Line.empty()) return 0;
  return 1 + static_cast<int>(std::count(Line.begin(), Line.end(), Sep));
}

// Skips Pos - 1 separators and returns what stands before the next one. An empty field and a
// position past the last both give "": in "a;;c", fields 2 and 4 look alike, and only FieldCount
// tells them apart.
std::string TStringManager::GetField(const std::string& Line, int Pos, char Sep) const {
  if (Pos < 1) return "";
  // Without escapes a field is found by its separators alone: every request
  // goes through here, long ones too.
  size_t start = 0;
  for (int i = 1; i < Pos; ++i) {
    const size_t sep = Line.find(Sep, start);
    if (sep == std::string::npos) return "";
    start = sep + 1;
  }
  const size_t end = Line.find(Sep, start);
  // After a trailing separator start equals the size of the line, which substr accepts and answers
  // with "".
  return Line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The rest keeps its own separators: "a;b;c" with Count 1 gives "b;c". A Count of zero or less
// skips nothing and returns the whole line.
std::string TStringManager::AfterFields(const std::string& Line, int Count, char Sep) const {
  size_t start = 0;
  for (int i = 0; i < Count; ++i) {
    const size_t sep = Line.find(Sep, start);
    if (sep == std::string::npos) return "";
    start = sep + 1;
  }
  return Line.substr(start);
}

std::string TStringManager::GetFieldWithEscapeChars(const std::string& Line, int Pos,
                                                    char Sep) const {
  return ExtractEscapedField(Line, Pos, Sep);
}

// Cuts the text at every NbFieldsParLigne-th separator and leaves the others inside the pieces:
// "a;b;c;d" with 2 gives "a;b" and "c;d". A value of 1 or less cuts at every separator.
void TStringManager::FieldsToStringList(const std::string& AStr, char ASep,
                                        std::vector<std::string>* TheResult,
                                        int NbFieldsParLigne) const {
  if (TheResult == nullptr) {
    M->Error("TStringManager.FieldsToStringList:CREE LE STRINGLIST ABRUTI !! ");
    return;
  }
  // Cleared before the test for an empty text, so that the caller's earlier content never
  // survives. AStr must therefore not be an element of this same list.
  TheResult->clear();
  if (AStr.empty()) return;
  std::string current;
  int separators = 0;
  for (const char c : AStr) {
    if (c != ASep) {
      current += c;
      continue;
    }
    ++separators;
    if (separators < NbFieldsParLigne) {
      current += c;
    } else {
      TheResult->push_back(current);
      current.clear();
      separators = 0;
    }
  }
  // No separator closes the last piece, so it is added here; "a;" cut at every separator gives "a"
  // and an empty piece.
  TheResult->push_back(current);
}

// The pattern is two bytes, a backslash and the letter n, not a line feed; each pair becomes a
// carriage return and a line feed.
std::string TStringManager::SlashNToCR(const std::string& AString) const {
  return MyReplace(AString, "\\n", "\r\n");
}

// Goes once from left to right and never searches the text it has put in, so replacing "a" by "aa"
// ends. Matches do not overlap: "aaa" with "aa" replaced by "b" gives "ba".
std::string TStringManager::MyReplace(const std::string& TheSource, const std::string& ReplaceWhat,
                                      const std::string& ReplaceWith) const {
  // An empty pattern is found at every position without moving from forward, so the loop would
  // never end.
  if (ReplaceWhat.empty()) return TheSource;
  std::string result;
  result.reserve(TheSource.size());
  size_t from = 0;
  for (size_t at = TheSource.find(ReplaceWhat); at != std::string::npos;
       at = TheSource.find(ReplaceWhat, from)) {
    result.append(TheSource, from, at - from);
    result += ReplaceWith;
    from = at + ReplaceWhat.size();
  }
  result.append(TheSource, from, std::string::npos);
  return result;
}

// The text sought comes first. Positions count from 1 and 0 means absent, which suits MyStrCopy:
// "mm" is at 4 in "jj/mm/aaaa", and DecodeDateText then copies bytes 4 to 5.
int TStringManager::MyStrPos(const std::string& SSch, const std::string& Ch) const {
  if (SSch.empty() || Ch.empty()) return 0;
  const size_t at = Ch.find(SSch);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// Both ends are included and clipped to the text: "abcdef" from 2 to 4 gives "bcd", and from 0 to
// 2 gives "ab".
std::string TStringManager::MyStrCopy(const std::string& Source, int FromPos, int ToPos) const {
  if (Source.empty() || FromPos > ToPos) return "";
  const long long first = std::max(FromPos, 1);
  const long long last = std::min<long long>(ToPos, static_cast<long long>(Source.size()));
  // Catches a start beyond the end of the text, where substr could throw.
  if (first > last) return "";
  return Source.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

// An empty pattern begins nothing. CompareStrWithBeginsBy relies on this: otherwise an empty text
// would compare equal to every other one.
bool TStringManager::BeginsBy(const std::string& Line, const std::string& Pattern) const {
  if (Line.empty() || Pattern.empty() || Line.size() < Pattern.size()) return false;
  return Line.compare(0, Pattern.size(), Pattern) == 0;
}

// Reversing both texts turns the end into a beginning: "abc" ends by "bc" since "cba" begins by
// "cb". The rule on empty texts is thus that of BeginsBy.
bool TStringManager::EndsBy(const std::string& Line, const std::string& Pattern) const {
  return BeginsBy(InvertString(Line), InvertString(Pattern));
}

std::string TStringManager::InvertString(const std::string& AStr) const {
  return std::string(AStr.rbegin(), AStr.rend());
}

std::string TStringManager::EscapeChars(const std::string& AStr,
                                        const std::string& TheChars) const {
  // One pass: each byte gets as many backslashes as the successive
  // replacements would put before it, the count of its occurrences in the
  // list. The backslash is the exception: replaced again, it would also
  // double every backslash inserted before it (a list of 24 backslashes
  // gave 2^24 of them), so the backslashes of the text are escaped once,
  // wherever and however often the list names it.
  size_t backslashes[256] = {};
  // A plain char may be negative, hence the cast before it serves as an index. A list of ";;" puts
  // two backslashes before each ";".
  for (const char c : TheChars) ++backslashes[static_cast<unsigned char>(c)];
  size_t& escapeCount = backslashes[static_cast<unsigned char>('\\')];
  escapeCount = std::min<size_t>(escapeCount, 1);
  size_t size = AStr.size();
  for (const char c : AStr) size += backslashes[static_cast<unsigned char>(c)];
  std::string result;
  result.reserve(size);
  for (const char c : AStr) {
    result.append(backslashes[static_cast<unsigned char>(c)], '\\');
    result += c;
  }
  return result;
}

std::string TStringManager::UnescapeChars(const std::string& AStr,
                                          const std::string& TheChars) const {
  std::string result = AStr;
  // Each pass works on the result of the one before, so the order of the list matters once it
  // holds a backslash.
  for (const char c : TheChars) {
    result = MyReplace(result, std::string{'\\', c}, std::string(1, c));
  }
  return result;
}

std::string TStringManager::MonTrim(const std::string& Line, char Sep) const {
  const size_t first = Line.find_first_not_of(Sep);
  if (first == std::string::npos) return "";
  const size_t last = Line.find_last_not_of(Sep);
  return Line.substr(first, last - first + 1);
}

// The limit covers the kept bytes only, and Complement comes on top: "abcdef" cut at 3 with "..."
// gives six bytes, "abc...". A text within the limit gets no complement.
std::string TStringManager::TruncateString(const std::string& AStr, int MaxSize,
                                           const std::string& Complement) const {
  const long long limit = std::max(MaxSize, 0);
  if (static_cast<long long>(AStr.size()) <= limit) return AStr;
  return AStr.substr(0, static_cast<size_t>(limit)) + Complement;
}

// Keeps the listed bytes and drops the others: "a1b2" with "12" gives "12", and an empty list
// gives "".
std::string TStringManager::FilterOutCharacters(const std::string& AStr,
                                                const std::string& AcceptedChars) const {
  std::string result;
  for (const char c : AStr) {
    if (AcceptedChars.find(c) != std::string::npos) result += c;
  }
  return result;
}

std::string TStringManager::RemoveCharsFromEnd(const std::string& AStr,
                                               int HowMuchCharToRemove) const {
  // The clamp keeps the unsigned subtraction below from wrapping: removing 5 bytes from "abc"
  // gives "", and a negative number removes nothing.
  const size_t n = static_cast<size_t>(
      std::clamp<long long>(HowMuchCharToRemove, 0, static_cast<long long>(AStr.size())));
  return AStr.substr(0, AStr.size() - n);
}

}  // namespace vorelan
