// The path of one record of the test catalogues, found by its code attribute
// the way the store's clients name a record: "articles.article-code=" and the
// code, escaped so that no code can change which patterns the path holds.
#pragma once

#include <string>

#include "store/lxmldb_path.h"

namespace vorelan::testing {

inline std::string ByCode(const std::string& ACode) {
  return "articles.article-code=" + EscapePathValue(ACode);
}

}  // namespace vorelan::testing
