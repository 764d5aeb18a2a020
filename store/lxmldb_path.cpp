// The path scanner of the catalogue store.
#include "store/lxmldb_path.h"

#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

bool IsEscapable(char c) { return c == '\\' || c == '.' || c == '-' || c == '='; }

// The end of the field of Text that starts at From: the first Sep byte that
// is not part of an escaped pair, or the end of Text.
size_t FieldEnd(std::string_view Text, size_t From, char Sep) {
  for (size_t i = From; i < Text.size(); ++i) {
    if (Text[i] == '\\' && i + 1 < Text.size() && IsEscapable(Text[i + 1])) {
      ++i;
    } else if (Text[i] == Sep) {
      return i;
    }
  }
  return Text.size();
}

// Field 1 and field 2 of Text (escape-aware); a missing field is empty.
void FirstTwoFields(std::string_view Text, char Sep, std::string_view& First,
                    std::string_view& Second) {
  const size_t end1 = FieldEnd(Text, 0, Sep);
  First = Text.substr(0, end1);
  if (end1 == Text.size()) {
    Second = {};
    return;
  }
  const size_t end2 = FieldEnd(Text, end1 + 1, Sep);
  Second = Text.substr(end1 + 1, end2 - end1 - 1);
}

const TPathPattern& EmptyPattern() {
  static const TPathPattern empty;
  return empty;
}

}  // namespace

std::string EscapePathValue(const std::string& AValue) {
  // The backslash must come first, or the backslashes added for the other
  // characters would be doubled.
  return SM->EscapeChars(AValue, "\\.-=");
}

std::vector<std::string> SplitEscaped(std::string_view Text, char Sep) {
  std::vector<std::string> pieces;
  size_t from = 0;
  while (true) {
    const size_t end = FieldEnd(Text, from, Sep);
    pieces.emplace_back(Text.substr(from, end - from));
    if (end == Text.size()) break;
    from = end + 1;
  }
  return pieces;
}

std::string UnescapePathPiece(std::string_view Piece) {
  if (Piece.find('\\') == std::string_view::npos) return std::string(Piece);
  std::string plain;
  plain.reserve(Piece.size());
  for (size_t i = 0; i < Piece.size(); ++i) {
    if (Piece[i] == '\\' && i + 1 < Piece.size() && IsEscapable(Piece[i + 1])) ++i;
    plain += Piece[i];
  }
  return plain;
}

TPathPattern ReadPattern(std::string_view CurPattern) {
  TPathPattern p;
  p.CurPattern = CurPattern;
  std::string_view nameAndAttribute, value, field, attribute;
  // Only the first two pieces count: a third "-" or "=" piece is dropped.
  FirstTwoFields(CurPattern, '=', nameAndAttribute, value);
  FirstTwoFields(nameAndAttribute, '-', field, attribute);
  p.RawField = field;
  p.RawAttribute = attribute;
  p.RawValue = value;
  p.SearchedField = UnescapePathPiece(field);
  p.SearchedAttribute = UnescapePathPiece(attribute);
  p.SearchedValue = UnescapePathPiece(value);
  return p;
}

TDottedPath::TDottedPath(std::string_view APath) {
  size_t from = 0;
  while (true) {
    const size_t end = FieldEnd(APath, from, '.');
    fPatterns.push_back(ReadPattern(APath.substr(from, end - from)));
    if (end == APath.size()) break;
    from = end + 1;
  }
}

const TPathPattern& TDottedPath::Pattern(size_t i) const {
  return i < fPatterns.size() ? fPatterns[i] : EmptyPattern();
}

bool TDottedPath::RestIsEmpty(size_t i) const {
  if (IsLast(i)) return true;
  return i + 2 == fPatterns.size() && fPatterns[i + 1].CurPattern.empty();
}

namespace {

// A read: a bare name, a name with an attribute filter, a name with a value
// the element must hold; anything else matches nothing.
TPatternStatus ReadStatus(const TPathPattern& p, bool Final) {
  if (p.CurPattern == p.RawField && p.RawAttribute.empty() && p.RawValue.empty()) {
    return Final ? psFieldFinal : psField;
  }
  if (!p.RawValue.empty()) return p.RawAttribute.empty() ? psFieldValue : psFieldAttributeValue;
  return psNone;
}

// A write: a name without "=" goes down; the last pattern writes its value;
// before it, only an attribute filter means something.
TPatternStatus WriteStatus(const TPathPattern& p, bool Last) {
  if (!p.CurPattern.empty() && !p.HasEqualsByte()) return psField;
  if (Last) return psFieldValueFinal;
  if (!p.RawAttribute.empty()) return psFieldAttributeValue;
  return psNone;
}

// A removal: a bare name or an attribute filter names what goes when the rest
// of the path is empty; a value filter only leads further down.
TPatternStatus DeleteStatus(const TPathPattern& p, bool RestEmpty) {
  if (p.CurPattern == p.RawField) return RestEmpty ? psFieldFinal : psField;
  if (p.RawValue.empty()) return psNone;
  if (!p.RawAttribute.empty()) {
    return RestEmpty ? psFieldAttributeValueFinal : psFieldAttributeValue;
  }
  return psFieldValue;
}

}  // namespace

TPatternStatus PatternStatus(const TDottedPath& APath, size_t Index, TPathUse Use) {
  const TPathPattern& p = APath.Pattern(Index);
  switch (Use) {
    case TPathUse::Get: return ReadStatus(p, APath.IsLast(Index));
    case TPathUse::Collect: return ReadStatus(p, false);
    case TPathUse::Put: return WriteStatus(p, APath.IsLast(Index));
    case TPathUse::Delete: return DeleteStatus(p, APath.RestIsEmpty(Index));
  }
  return psNone;
}

bool EndsInsideAnEscape(std::string_view APath) {
  for (size_t i = 0; i < APath.size(); ++i) {
    if (APath[i] != '\\') continue;
    if (i + 1 == APath.size()) return true;
    if (IsEscapable(APath[i + 1])) ++i;
  }
  return false;
}

}  // namespace vorelan
