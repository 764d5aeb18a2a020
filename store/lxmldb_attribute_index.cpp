// The children of one node by attribute value, built on first use.
#include "store/lxmldb_attribute_index.h"

#include <algorithm>
#include <cassert>

#include "store/lxmldb_nodes.h"

namespace vorelan {

using store_nodes::AttributeIs;
using store_nodes::IsElementNamed;

namespace {

// What a walk over the children of Parent would have found: for the checks
// of debug builds that the index still agrees with the document.
[[maybe_unused]] bool WalkFinds(pugi::xml_node Parent, pugi::xml_node Child,
                                const std::string& Name, const std::string& AttributeName,
                                const std::string& Value) {
  return Child.parent() == Parent && IsElementNamed(Child, Name) &&
         AttributeIs(Child, AttributeName, Value);
}

}  // namespace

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
    // Sized once: growing it a rehash at a time costs more than the count.
    size_t children = 0;
    for (pugi::xml_node child = Parent.first_child(); child; child = child.next_sibling()) {
      ++children;
    }
    built.ByValue.reserve(children);
    for (pugi::xml_node child = Parent.first_child(); child; child = child.next_sibling()) {
      if (IsElementNamed(child, Name)) Add(built.ByValue, child, AttributeName);
    }
    fIndexes.push_back(std::move(built));
    index = fIndexes.end() - 1;
  }
  const auto found = index->ByValue.find(std::string_view(Value));
  if (found == index->ByValue.end()) return;
  const TMatches& matches = found->second;
  // The key views the value of its first element, still in the document.
  assert(found->first.data() == matches.First.attribute(AttributeName.c_str()).value());
  assert(WalkFinds(Parent, matches.First, Name, AttributeName, Value));
  Out.push_back(matches.First);
  for (pugi::xml_node more : matches.More) {
    assert(WalkFinds(Parent, more, Name, AttributeName, Value));
    Out.push_back(more);
  }
}

void TAttributeIndex::Appended(pugi::xml_node Parent, pugi::xml_node Child) {
  for (TIndex& index : fIndexes) {
    if (index.Parent == Parent.internal_object() && IsElementNamed(Child, index.Name)) {
      Add(index.ByValue, Child, index.AttributeName);
    }
  }
}

void TAttributeIndex::Inserted(pugi::xml_node Parent, pugi::xml_node Child) {
  for (TIndex& index : fIndexes) {
    if (index.Parent != Parent.internal_object() || !IsElementNamed(Child, index.Name)) continue;
    const pugi::xml_attribute attribute = Child.attribute(index.AttributeName.c_str());
    if (!attribute) continue;
    if (index.ByValue.count(std::string_view(attribute.value())) != 0) {
      Clear();
      return;
    }
    Add(index.ByValue, Child, index.AttributeName);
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
