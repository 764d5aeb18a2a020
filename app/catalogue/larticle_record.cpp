// The article record's path prefix.
#include "app/catalogue/larticle_record.h"

namespace vorelan {

std::string Entete(const std::string& ACode) {
  return CONST_ARTICLE_PREFIX + EscapePathValue(ACode);
}

// AField goes in unescaped, so that the dot of a nested leaf such as "stats.en_stock" still
// separates two path steps.
std::string ArticleField(const std::string& ACode, const std::string& AField) {
  return Entete(ACode) + "." + AField;
}

std::string ArticleColumn(const std::string& AField) {
  return CONST_ARTICLE_COLUMN_PREFIX + AField;
}

}  // namespace vorelan
