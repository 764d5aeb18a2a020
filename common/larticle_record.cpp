// The article record's path prefix.
#include "common/larticle_record.h"

#include "common/lstring_manager_unit.h"

namespace vorelan {

std::string EscapePathValue(const std::string& AValue) {
  // The backslash must come first, or the backslashes added for the other
  // characters would be doubled.
  return SM->EscapeChars(AValue, "\\.-=");
}

std::string Entete(const std::string& ACode) { return CONST_ARTICLE_PREFIX + EscapePathValue(ACode); }

std::string ArticleColumn(const std::string& AField) { return CONST_ARTICLE_COLUMN_PREFIX + AField; }

}  // namespace vorelan
