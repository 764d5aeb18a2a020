// The children of one node by attribute value, built on first use.
#include "store/lxmldb_attribute_index.h"

#include <algorithm>

#include "store/lxmldb_nodes.h"

namespace vorelan {

using store_nodes::IsElementNamed;

void TAttributeIndex::Add(TByValue& ByValue, pugi::xml_node Child,
                          const std::string& AttributeName) {
  // The first attribute of that name decides, as in a walk.
  const pugi::xml_attribute attribute = Child.attribute(AttributeName.c_str());
  if (!attribute) return;
  auto [it, added] = ByValue.try_emplace(std::string_view(attribute.value()));
  if (added) {
    it->second.First = Child;
  } else {
    it->second.More.push_back(Child);
  }
}

void TAttributeIndex::Find(pugi::xml_node Parent, const std::string& Name,
                           const std::string& AttributeName, const std::string& Value,
                           std::vector<pugi::xml_node>& Out) {
  const void* parent = Parent.internal_object();
  auto index = std::find_if(fIndexes.begin(), fIndexes.end(), [&](const TIndex& i) {
    return i.Parent == parent && i.Name == Name && i.AttributeName == AttributeName;
  });
  if (index == fIndexes.end()) {
    if (fIndexes.size() >= kMaxIndexes) fIndexes.clear();
    TIndex built{parent, Name, AttributeName, {}};
    for (pugi::xml_node child = Parent.first_child(); child; child = child.next_sibling()) {
      if (IsElementNamed(child, Name)) Add(built.ByValue, child, AttributeName);
    }
    fIndexes.push_back(std::move(built));
    index = fIndexes.end() - 1;
  }
  const auto found = index->ByValue.find(std::string_view(Value));
  if (found == index->ByValue.end()) return;
  Out.push_back(found->second.First);
  Out.insert(Out.end(), found->second.More.begin(), found->second.More.end());
}

void TAttributeIndex::Appended(pugi::xml_node Parent, pugi::xml_node Child) {
  for (TIndex& index : fIndexes) {
    if (index.Parent == Parent.internal_object() && IsElementNamed(Child, index.Name)) {
      Add(index.ByValue, Child, index.AttributeName);
    }
  }
}

void TAttributeIndex::Removing(pugi::xml_node Parent, pugi::xml_node Child) {
  for (TIndex& index : fIndexes) {
    if (index.Parent != Parent.internal_object() || !IsElementNamed(Child, index.Name)) continue;
    const pugi::xml_attribute attribute = Child.attribute(index.AttributeName.c_str());
    if (!attribute) continue;
    const auto found = index.ByValue.find(std::string_view(attribute.value()));
    if (found == index.ByValue.end()) continue;
    TMatches& matches = found->second;
    if (matches.First != Child) {
      matches.More.erase(std::remove(matches.More.begin(), matches.More.end(), Child),
                         matches.More.end());
      continue;
    }
    // The key views the removed element's value: the next element, if any,
    // takes the entry under a view of its own.
    TMatches rest;
    if (!matches.More.empty()) {
      rest.First = matches.More.front();
      rest.More.assign(matches.More.begin() + 1, matches.More.end());
    }
    index.ByValue.erase(found);
    if (rest.First) {
      const std::string_view key = rest.First.attribute(index.AttributeName.c_str()).value();
      index.ByValue.emplace(key, std::move(rest));
    }
  }
}

}  // namespace vorelan
