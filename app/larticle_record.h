// The article record: how an article of the catalogue is named in a path.
//
// An article is the `article` element under `articles` whose attribute
// `code` holds its code. Every command that works on one article starts its
// paths with Entete(code), then "." and a field name ("=" and an escaped
// value for a write); commands over all articles read whole columns with
// ArticleColumn(field).
#pragma once

#include <string>

#include "store/lxmldb_path.h"

namespace vorelan {

inline constexpr const char* CONST_ARTICLE_PREFIX = "articles.article-code=";
inline constexpr const char* CONST_ARTICLE_COLUMN_PREFIX = "articles.article.";
// The article elements as one list, for reading the catalogue as rows.
inline constexpr const char* CONST_ARTICLE_LIST_PATH = "articles.article";

// Limits of the article's fields, in bytes of the UTF-8 text. Designations are
// also cut to the maximum (followed by "..") in the grids.
inline constexpr int CONST_ARTICLE_DESIGNATION_MIN_SIZE = 6;
inline constexpr int CONST_ARTICLE_DESIGNATION_MAX_SIZE = 53;
inline constexpr int CONST_ARTICLE_CODEBARRE_MAX_SIZE = 60;

// "articles.article-code=" and the escaped code, with no trailing ".".
std::string Entete(const std::string& ACode);

// "articles.article." and the field name: one value per article.
std::string ArticleColumn(const std::string& AField);

}  // namespace vorelan
