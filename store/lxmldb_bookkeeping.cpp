// The store's bookkeeping told of each change to the document.
#include "store/lxmldb_bookkeeping.h"

#include <cassert>

#include "store/lxmldb_nodes.h"

namespace vorelan {

using store_nodes::kRecordLevel;
using store_nodes::LevelOf;

void TStoreBookkeeping::Appended(pugi::xml_node Parent, pugi::xml_node Child) {
  assert(Child.parent() == Parent && Parent.last_child() == Child);
  fIndex.Appended(Parent, Child);
  // A new element changes what holds it: its record, or the element above
  // the records that gains a line.
  fFile.Changed(Parent);
  fChanges.Appended(Parent, Child);
}

void TStoreBookkeeping::Replaced(pugi::xml_node List, pugi::xml_node Record) {
  assert(Record.parent() == List);
  fIndex.Inserted(List, Record);
  fFile.Changed(Record);
  fChanges.Appended(List, Record);
}

void TStoreBookkeeping::LeafChanged(pugi::xml_node Leaf) {
  assert(Leaf.type() == pugi::node_element);
  // The index keys on attribute values, which a text change leaves alone.
  fFile.Changed(Leaf);
  fChanges.LeafChanged(Leaf);
}

void TStoreBookkeeping::Removing(pugi::xml_node Node) {
  assert(Node.parent());
  // The indexed lists are the children of the elements under the root: a
  // record leaves its list's index; anything above the records may take
  // whole indexed lists with it.
  const int level = LevelOf(Node);
  if (level == kRecordLevel) {
    fIndex.Removing(Node.parent(), Node);
  } else if (level < kRecordLevel) {
    fIndex.Clear();
  }
  fChanges.Removing(Node);
  fFile.Removing(Node);
}

}  // namespace vorelan
