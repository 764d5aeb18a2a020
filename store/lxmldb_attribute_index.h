// A look-up of the children of one node by an attribute's value, so that
// the article prefix ("articles.article-code=" and a code), which every
// article command uses, finds its article without visiting every article of
// the catalogue.
//
// The index answers exactly what a walk over the children would: the
// element children with that name whose first attribute of that name has
// that value, in document order. It is built on first use and must be
// cleared whenever elements are added or removed (text changes keep it
// valid).
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

namespace vorelan {

class TAttributeIndex {
 public:
  // REQUIRES: no element was added or removed since the last Clear, unless
  // Clear was called after.
  const std::vector<pugi::xml_node>& Find(pugi::xml_node Parent, const std::string& Name,
                                          const std::string& AttributeName,
                                          const std::string& Value);
  void Clear() { fIndexes.clear(); }

 private:
  using TKey = std::tuple<const void*, std::string, std::string>;
  using TByValue = std::unordered_map<std::string, std::vector<pugi::xml_node>>;
  // A few lists are indexed in practice (the article list by code); the cap
  // keeps odd paths from piling indexes up.
  static constexpr size_t kMaxIndexes = 8;

  std::map<TKey, TByValue> fIndexes;
};

}  // namespace vorelan
