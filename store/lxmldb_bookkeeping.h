// What the catalogue store keeps beside its document, and the one way it is
// told of a change.
//
// Three things follow the document: the catalogue file as last written
// (which records a save must write anew), the attribute index (which
// elements a filter on a list finds) and the changes the write-ahead log has
// not taken yet. Every change to the document is announced here, once, as
// what it is: an element appended, a leaf's text changed, a node about to be
// removed. Each announcement tells all three, so no change can reach one and
// miss another; none is reachable any other way.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/os/open_file.h"
#include "store/lxmldb_attribute_index.h"
#include "store/lxmldb_change_tracker.h"
#include "store/lxmldb_writer.h"

namespace vorelan {

class TStoreBookkeeping {
 public:
  // ---- The changes ----
  // Child was just appended as the last child of Parent, its attributes set.
  // What is put inside Child afterwards is part of the same change.
  void Appended(pugi::xml_node Parent, pugi::xml_node Child);
  // The text of Leaf is about to change (or Leaf is about to get a text node).
  void LeafChanged(pugi::xml_node Leaf);
  // Node is about to be removed with everything below it.
  void Removing(pugi::xml_node Node);
  // Record was just put among the children of List (not at their end), in
  // the place of one removed: a replay's.
  void Replaced(pugi::xml_node List, pugi::xml_node Record);

  // ---- The index ----
  // The children of Parent named Name whose first attribute AttributeName
  // holds Value, in document order, appended to Out.
  void Find(pugi::xml_node Parent, const std::string& Name, const std::string& AttributeName,
            const std::string& Value, std::vector<pugi::xml_node>& Out) const {
    fIndex.Find(Parent, Name, AttributeName, Value, Out);
  }

  // ---- The changes the log has not taken ----
  TChangeTracker& Changes() { return fChanges; }
  const TChangeTracker& Changes() const { return fChanges; }
  // The index is rebuilt on its next use (records were put back in their
  // list's middle, which no other change does).
  void ForgetIndex() { fIndex.Clear(); }
  // The document was replaced whole: nothing known of the old one holds.
  void DocumentReplaced() {
    fIndex.Clear();
    fFile.DocumentReplaced();
  }

  // ---- The file ----
  // The document was just read from the file AFile describes.
  void Loaded(const TFileIdentity& AFile) { fFile.Loaded(AFile); }
  TCatalogueFile& File() { return fFile; }
  const TCatalogueFile& File() const { return fFile; }

 private:
  // The file as last written, with the place of each record in it.
  TCatalogueFile fFile;
  // Built on a read's first use of a filter: a find fills it.
  mutable TAttributeIndex fIndex;
  TChangeTracker fChanges;
};

}  // namespace vorelan
