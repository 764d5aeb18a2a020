// The keys of the records changed since the log last took them.
#include "store/lxmldb_change_tracker.h"

#include <cstdint>

#include "store/lxmldb_nodes.h"

namespace vorelan {

using store_nodes::kRecordLevel;
using store_nodes::LevelOf;

namespace {

// The record that holds Node (or is it), climbing from a level known to be
// at or below the records.
pugi::xml_node RecordOf(pugi::xml_node Node, int Level) {
  for (; Level > kRecordLevel; --Level) Node = Node.parent();
  return Node;
}

}  // namespace

void TChangeTracker::Appended(pugi::xml_node Parent, pugi::xml_node Child) {
  if (!fEnabled) return;
  const int level = LevelOf(Parent) + 1;
  if (level < kRecordLevel) {
    fWholeDocument = true;
    return;
  }
  Touched(RecordOf(Child, level), level == kRecordLevel);
}

void TChangeTracker::LeafChanged(pugi::xml_node Leaf) { NodeChanged(Leaf); }

// A removed record is touched as its leaves are: its key's records now are
// one fewer.
void TChangeTracker::Removing(pugi::xml_node Node) { NodeChanged(Node); }

void TChangeTracker::NodeChanged(pugi::xml_node Node) {
  if (!fEnabled) return;
  const int level = LevelOf(Node);
  if (level < kRecordLevel) {
    fWholeDocument = true;
    return;
  }
  Touched(RecordOf(Node, level), false);
}

void TChangeTracker::Touched(pugi::xml_node Record, bool Appending) {
  if (fWholeDocument) return;
  const pugi::xml_attribute first = Record.first_attribute();
  // Only an element with an attribute has a key; text or a comment among
  // the records, or a record without attribute, is logged with the whole.
  if (Record.type() != pugi::node_element || !first) {
    fWholeDocument = true;
    return;
  }
  const pugi::xml_node list = Record.parent();
  std::string place = std::to_string(reinterpret_cast<uintptr_t>(list.internal_object()));
  place += '\0';
  place += Record.name();
  place += '\0';
  place += first.name();
  place += '\0';
  place += first.value();
  const auto [it, added] = fPlaces.try_emplace(std::move(place), fKeys.size());
  if (added) fKeys.push_back({list, Record.name(), first.name(), first.value(), false});
  if (Appending) fKeys[it->second].Appended = true;
}

void TChangeTracker::Clear() {
  fWholeDocument = false;
  fKeys.clear();
  fPlaces.clear();
}

}  // namespace vorelan
