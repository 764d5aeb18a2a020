// The path scanner of the catalogue store.
#include "store/lxmldb_path.h"

#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

bool IsEscapable(char c) { return c == '\\' || c == '.' || c == '-' || c == '='; }

// Field Pos (from 1) of an escaped text, or "" when there is no such field.
std::string EscapedField(std::string_view Text, size_t Pos, char Sep) {
  std::vector<std::string> fields = SplitEscaped(Text, Sep);
  return Pos >= 1 && Pos <= fields.size() ? std::move(fields[Pos - 1]) : std::string();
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
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '\\' && i + 1 < Text.size() && IsEscapable(Text[i + 1])) {
      pieces.back() += c;
      pieces.back() += Text[++i];
    } else if (c == Sep) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

std::string UnescapePathPiece(std::string_view Piece) {
  std::string plain;
  plain.reserve(Piece.size());
  for (size_t i = 0; i < Piece.size(); ++i) {
    if (Piece[i] == '\\' && i + 1 < Piece.size() && IsEscapable(Piece[i + 1])) ++i;
    plain += Piece[i];
  }
  return plain;
}

TPathPattern ReadPattern(const std::string& CurPattern) {
  TPathPattern p;
  p.CurPattern = CurPattern;
  const std::string nameAndAttribute = EscapedField(CurPattern, 1, '=');
  // Only the first two pieces count: a third "-" or "=" piece is dropped.
  p.RawField = EscapedField(nameAndAttribute, 1, '-');
  p.RawAttribute = EscapedField(nameAndAttribute, 2, '-');
  p.RawValue = EscapedField(CurPattern, 2, '=');
  p.SearchedField = UnescapePathPiece(p.RawField);
  p.SearchedAttribute = UnescapePathPiece(p.RawAttribute);
  p.SearchedValue = UnescapePathPiece(p.RawValue);
  return p;
}

TDottedPath::TDottedPath(const std::string& APath) {
  for (const std::string& piece : SplitEscaped(APath, '.')) fPatterns.push_back(ReadPattern(piece));
}

const TPathPattern& TDottedPath::Pattern(size_t i) const {
  return i < fPatterns.size() ? fPatterns[i] : EmptyPattern();
}

bool TDottedPath::RestIsEmpty(size_t i) const {
  if (IsLast(i)) return true;
  return i + 2 == fPatterns.size() && fPatterns[i + 1].CurPattern.empty();
}

}  // namespace vorelan
