// The children of one node by attribute value, built on first use.
#include "store/lxmldb_attribute_index.h"

#include "store/lxmldb_nodes.h"

namespace vorelan {

const std::vector<pugi::xml_node>& TAttributeIndex::Find(pugi::xml_node Parent,
                                                         const std::string& Name,
                                                         const std::string& AttributeName,
                                                         const std::string& Value) {
  static const std::vector<pugi::xml_node> kNone;
  const TKey key{Parent.internal_object(), Name, AttributeName};
  auto it = fIndexes.find(key);
  if (it == fIndexes.end()) {
    if (fIndexes.size() >= kMaxIndexes) fIndexes.clear();
    TByValue byValue;
    for (pugi::xml_node child = Parent.first_child(); child; child = child.next_sibling()) {
      if (!store_nodes::IsElementNamed(child, Name)) continue;
      // The first attribute of that name decides, as in a walk.
      const pugi::xml_attribute attribute = child.attribute(AttributeName.c_str());
      if (attribute) byValue[attribute.value()].push_back(child);
    }
    it = fIndexes.emplace(key, std::move(byValue)).first;
  }
  const auto found = it->second.find(Value);
  return found == it->second.end() ? kNone : found->second;
}

}  // namespace vorelan
