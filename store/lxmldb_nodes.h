// Node tests shared by the store's reads, writes and row reads, so that every
// walk decides "an element of this name" and "a leaf's value" the same way.
#pragma once

#include <string>

#include <pugixml.hpp>

namespace vorelan::store_nodes {

// An element (not text, comment or declaration) with exactly that name.
inline bool IsElementNamed(pugi::xml_node n, const std::string& name) {
  return n.type() == pugi::node_element && name == n.name();
}

// A leaf gives a value only when it holds exactly one node: the value of
// that node.
inline bool HoldsOneNode(pugi::xml_node n) {
  const pugi::xml_node first = n.first_child();
  return first && !first.next_sibling();
}

// The element's first attribute of that name holds that value.
inline bool AttributeIs(pugi::xml_node n, const std::string& name, const std::string& value) {
  const pugi::xml_attribute a = n.attribute(name.c_str());
  return a && value == a.value();
}

}  // namespace vorelan::store_nodes
