// What changed in the document since the write-ahead log last took it: the
// keys of the records touched (see store/log_change.h), or the whole
// document when a change reached above the records. The store's bookkeeping
// tells it of every change, as it tells the index and the file.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

namespace vorelan {

class TChangeTracker {
 public:
  // One key touched: a list under the root and the element name and first
  // attribute of the records it names there.
  struct TKey {
    pugi::xml_node List;
    std::string Name;
    std::string AttributeName;
    std::string AttributeValue;
    // A record of this key was appended since the last take.
    bool Appended = false;
  };

  // Off until the log starts: a store nobody logs keeps nothing.
  void SetEnabled(bool AEnabled) { fEnabled = AEnabled; }

  // The changes, as the bookkeeping announces them.
  void Appended(pugi::xml_node Parent, pugi::xml_node Child);
  void LeafChanged(pugi::xml_node Leaf);
  void Removing(pugi::xml_node Node);

  bool Any() const { return fWholeDocument || !fKeys.empty(); }
  bool WholeDocument() const { return fWholeDocument; }
  // In the order they were first touched.
  const std::vector<TKey>& Keys() const { return fKeys; }
  void Clear();

 private:
  // Node (a record, anything inside one, or above the records) changed.
  void NodeChanged(pugi::xml_node Node);
  // Node (a record, or anything inside one) changed; a record appended when
  // Appending.
  void Touched(pugi::xml_node Node, bool Appending);

  bool fEnabled = false;
  bool fWholeDocument = false;
  std::vector<TKey> fKeys;
  // Each key's place in fKeys, by its list and texts joined.
  std::unordered_map<std::string, size_t> fPlaces;
};

}  // namespace vorelan
