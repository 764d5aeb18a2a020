// Node tests shared by the store's reads, writes, row reads, index and file
// writer, so that every walk decides "an element of this name" and "a leaf's
// value" the same way.
//
// The catalogue is parsed with the text of a leaf kept in the element itself
// (one node per leaf instead of two): an element whose first node is text
// carries that text as its own value, and its other nodes, if any, follow as
// children. Every rule that counts or reads "the nodes of an element" goes
// through these tests, so that a leaf reads the same whether its text is
// kept in the element or in a text node of its own (a write makes the
// latter).
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace vorelan::store_nodes {

// Levels below the root element: the root is 0, the document -1.
inline int LevelOf(pugi::xml_node n) {
  int level = -2;
  for (; n; n = n.parent()) ++level;
  return level;
}

// The records of a catalogue (an article): the elements two levels below the
// root, each a child of a list under the root. The file writer keeps each
// record's place in the file; the attribute index finds records in their list.
inline constexpr int kRecordLevel = 2;

// Actual is exactly Name. Names are short: compared in place, without a
// library call per name.
inline bool SameName(const char* Actual, const std::string& Name) {
  const char* wanted = Name.c_str();
  while (*Actual != 0 && *Actual == *wanted) {
    ++Actual;
    ++wanted;
  }
  return *Actual == *wanted;
}

// An element (not text, comment or declaration) with exactly that name. The
// name is compared first, as most nodes differ there (text and comments
// have no name, but processing instructions do, so the type still decides).
inline bool IsElementNamed(pugi::xml_node n, const std::string& name) {
  const char* actual = n.name();
  return actual[0] != 0 && SameName(actual, name) && n.type() == pugi::node_element;
}

// The element's first attribute of that name holds that value.
inline bool AttributeIs(pugi::xml_node n, const std::string& name, const std::string& value) {
  const pugi::xml_attribute a = n.attribute(name.c_str());
  return a && value == a.value();
}

inline bool IsTextNode(pugi::xml_node n) {
  return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// The element keeps its leading text itself.
inline bool HasOwnText(pugi::xml_node n) {
  if (n.type() != pugi::node_element) return false;
  if (*n.value() != 0) return true;
  // An empty text kept in the element is told from none by the text handle.
  return n.text().data() == n;
}

// The element holds no node at all.
inline bool HoldsNoNode(pugi::xml_node n) { return !n.first_child() && !HasOwnText(n); }

// A leaf gives a value only when it holds exactly one node: Value is then
// that node's value (the element's own text, or the value of its only child;
// an element's value is empty, whatever text it keeps itself).
inline bool HoldsOneNode(pugi::xml_node n, std::string_view& Value) {
  const pugi::xml_node first = n.first_child();
  if (HasOwnText(n)) {
    if (first) return false;
    Value = n.value();
    return true;
  }
  if (!first || first.next_sibling()) return false;
  Value = first.type() == pugi::node_element ? std::string_view() : first.value();
  return true;
}

// The element holds one node and its value is Value.
inline bool HoldsOnly(pugi::xml_node n, const std::string& Value) {
  std::string_view only;
  return HoldsOneNode(n, only) && only == Value;
}

}  // namespace vorelan::store_nodes
