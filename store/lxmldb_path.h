// The dotted path language of the catalogue store.
//
// A path is a list of patterns separated by "."; a pattern is an element
// name, optionally "-" and an attribute name, optionally "=" and a value; an
// empty pattern moves up to the parent node.
//
// Escapes: a backslash followed by one of  \ . - =  is an escaped pair and
// stands for that character alone, so "\\" is a literal backslash and "\." a
// literal dot that does not separate. A backslash before any other byte stays
// a literal backslash. Values put into a path must be escaped with the four
// characters, backslash first (EscapePathValue below), so
// that no value, not even one ending with a backslash, can change which
// patterns the path is made of.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorelan {

// The kind of one pattern; the reads, the writes and the deletions each decide
// it their own way (see PatternStatus).
enum TPatternStatus {
  psNone,  // fits no kind of the operation: matches nothing
  psField,
  psFieldFinal,
  psFieldValue,
  psFieldValueFinal,
  psFieldAttributeValue,
  psFieldAttributeValueFinal,
};

// One pattern, taken apart. The Raw pieces are still escaped (the pattern's
// kind is decided on them); the others are the plain texts to compare.
struct TPathPattern {
  std::string CurPattern;         // the whole pattern, still escaped
  std::string RawField;           // SearchedField, still escaped
  std::string RawAttribute;       // SearchedAttribute, still escaped
  std::string RawValue;           // SearchedValue, still escaped
  std::string SearchedField;      // unescaped
  std::string SearchedAttribute;  // unescaped
  std::string SearchedValue;      // unescaped

  bool IsMoveUp() const { return CurPattern.empty(); }
  // True when the pattern holds a "=" byte, escaped or not.
  bool HasEqualsByte() const { return CurPattern.find('=') != std::string::npos; }
};

// A value made safe to stand inside one pattern of a path: backslash, ".",
// "-" and "=" each get a backslash before them (backslash first), so the
// value can neither end its pattern early nor join the next one.
std::string EscapePathValue(const std::string& AValue);

// Splits Text at each Sep byte that is not part of an escaped pair; the
// pieces keep their escapes. The empty text gives one empty piece.
std::vector<std::string> SplitEscaped(std::string_view Text, char Sep);
// Turns each escaped pair into its character; other backslashes stay.
std::string UnescapePathPiece(std::string_view Piece);
// Takes one still-escaped pattern apart.
TPathPattern ReadPattern(std::string_view CurPattern);
// True when APath ends with a backslash that is not part of an escaped pair:
// a "." put after such a path would be taken as escaped and join the next
// pattern instead of separating it.
bool EndsInsideAnEscape(std::string_view APath);

// A whole path, split once into its patterns. Pattern(i) beyond the last
// pattern is the empty pattern: an exhausted path keeps moving up.
class TDottedPath {
 public:
  explicit TDottedPath(std::string_view APath);

  size_t Count() const { return fPatterns.size(); }
  const TPathPattern& Pattern(size_t i) const;
  // The pattern is the whole rest of the path (no "." follows it).
  bool IsLast(size_t i) const { return i + 1 >= fPatterns.size(); }
  // Nothing but possibly one "." follows the pattern: the rest is empty.
  bool RestIsEmpty(size_t i) const;

 private:
  std::vector<TPathPattern> fPatterns;
};

// The operations that walk a path, each of which reads a pattern its own way.
enum class TPathUse {
  Get,      // a value read: the last pattern names the leaf read
  Collect,  // the elements a path names: every pattern is followed by more
  Put,      // a write: decided on the still-escaped pattern, the last one writes
  Delete,   // a removal: the pattern the rest of the path ends at names what goes
};

// The kind of the pattern at Index of APath for Use: the one place each
// operation's reading of a pattern is decided.
TPatternStatus PatternStatus(const TDottedPath& APath, size_t Index, TPathUse Use);

}  // namespace vorelan
