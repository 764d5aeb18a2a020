// The store's side of the write-ahead log: its changes taken as after-images,
// and logged changes replayed.
#include <cstring>

#include "store/lxmldb_load_checks.h"
#include "store/lxmldb_nodes.h"
#include "store/lxmldb_writer.h"
#include "store/lxmldbmanager_unit.h"

namespace vorelan {

namespace {

using store_nodes::HasOwnText;

// The Index-th element child of Parent (0 first), or none.
pugi::xml_node ElementChild(pugi::xml_node Parent, uint32_t Index) {
  for (pugi::xml_node child = Parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (Index == 0) return child;
    --Index;
  }
  return pugi::xml_node();
}

// Where List stands among the element children of Parent.
uint32_t ElementIndexOf(pugi::xml_node Parent, pugi::xml_node List) {
  uint32_t index = 0;
  for (pugi::xml_node child = Parent.first_child(); child && child != List;
       child = child.next_sibling()) {
    if (child.type() == pugi::node_element) ++index;
  }
  return index;
}

// Text read as the catalogue file is read, and held to the same checks: a
// log can bring nothing a catalogue file could not.
bool ParseAsCatalogue(const std::string& AText, pugi::xml_document& Doc) {
  TLoadFault fault;
  return Doc.load_buffer(AText.data(), AText.size(), CatalogueParseOptions(true),
                         pugi::encoding_utf8) &&
         CheckLoadedCatalogue(Doc, true, fault);
}

// An image as the catalogue file holds it, read back as the file would be.
bool ParseImage(const std::string& AImage, const TKeyedRecords& ARecords,
                pugi::xml_document& Scratch, pugi::xml_node& Record) {
  if (!ParseAsCatalogue(AImage, Scratch)) return false;
  Record = Scratch.first_child();
  while (Record && Record.type() != pugi::node_element) Record = Record.next_sibling();
  const pugi::xml_attribute first = Record.first_attribute();
  return Record && ARecords.Name == Record.name() && first &&
         ARecords.AttributeName == first.name() && ARecords.AttributeValue == first.value();
}

}  // namespace

std::string TXMLDBManager::DocumentText() const { return CatalogueXMLToString(fMainDB); }

void TXMLDBManager::TakeChange(TLoggedChange& AChange) {
  TChangeTracker& changes = fBookkeeping.Changes();
  if (changes.WholeDocument()) {
    AChange.Document = CatalogueXMLToString(fMainDB);
  } else {
    std::vector<pugi::xml_node> found;
    for (const TChangeTracker::TKey& key : changes.Keys()) {
      TKeyedRecords records;
      records.List = ElementIndexOf(RootElement(), key.List);
      records.Name = key.Name;
      records.AttributeName = key.AttributeName;
      records.AttributeValue = key.AttributeValue;
      records.Appended = key.Appended;
      found.clear();
      fBookkeeping.Find(key.List, key.Name, key.AttributeName, key.AttributeValue, found);
      for (pugi::xml_node record : found) records.Images.push_back(RecordXML(record));
      AChange.Records.push_back(std::move(records));
    }
  }
  changes.Clear();
}

bool TXMLDBManager::ApplyChange(const TLoggedChange& AChange, std::string& Reason) {
  if (AChange.Document) {
    pugi::xml_document replacement;
    if (!ParseAsCatalogue(*AChange.Document, replacement) || !replacement.document_element()) {
      Reason = "document illisible";
      return false;
    }
    fMainDB.reset(replacement);
    fBookkeeping.DocumentReplaced();
    ++fElementsVersion;
  }
  for (const TKeyedRecords& records : AChange.Records) {
    if (!ApplyRecords(records, Reason)) return false;
  }
  return true;
}

bool TXMLDBManager::ApplyRecords(const TKeyedRecords& ARecords, std::string& Reason) {
  pugi::xml_node list = ElementChild(RootElement(), ARecords.List);
  if (!list) {
    Reason = "liste " + std::to_string(ARecords.List) + " absente";
    return false;
  }
  std::vector<pugi::xml_document> scratch(ARecords.Images.size());
  std::vector<pugi::xml_node> images(ARecords.Images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    if (!ParseImage(ARecords.Images[i], ARecords, scratch[i], images[i])) {
      Reason = "image illisible de " + ARecords.Name + " " + ARecords.AttributeValue;
      return false;
    }
  }
  std::vector<pugi::xml_node> found;
  fBookkeeping.Find(list, ARecords.Name, ARecords.AttributeName, ARecords.AttributeValue, found);
  // Appended records go to the end, as their append did; a deletion took
  // the first ones.
  const size_t removed = ARecords.Appended              ? found.size()
                         : found.size() > images.size() ? found.size() - images.size()
                                                        : 0;
  for (size_t i = 0; i < removed; ++i) {
    fBookkeeping.Removing(found[i]);
    list.remove_child(found[i]);
  }
  size_t next = 0;
  for (size_t i = removed; i < found.size(); ++i) Rewrite(list, found[i], images[next++]);
  const bool adds = next < images.size();
  for (; next < images.size(); ++next) {
    const pugi::xml_node added = list.append_copy(images[next]);
    fBookkeeping.Appended(list, added);
  }
  if (removed > 0 || adds) ++fElementsVersion;
  return true;
}

void TXMLDBManager::Rewrite(pugi::xml_node List, pugi::xml_node Existing, pugi::xml_node Image) {
  // The element stays, and with it its first attribute, which the index
  // keys on: only what comes after is replaced.
  if (!HasOwnText(Existing) && !HasOwnText(Image)) {
    fBookkeeping.LeafChanged(Existing);
    while (Existing.first_attribute().next_attribute()) {
      Existing.remove_attribute(Existing.first_attribute().next_attribute());
    }
    for (pugi::xml_attribute a = Image.first_attribute().next_attribute(); a;
         a = a.next_attribute()) {
      Existing.append_copy(a);
    }
    while (Existing.first_child()) Existing.remove_child(Existing.first_child());
    for (pugi::xml_node child = Image.first_child(); child; child = child.next_sibling()) {
      Existing.append_copy(child);
    }
    return;
  }
  // A record that keeps text of its own is put back whole in its place.
  fBookkeeping.Removing(Existing);
  List.insert_copy_before(Image, Existing);
  List.remove_child(Existing);
  fBookkeeping.ForgetIndex();
}

}  // namespace vorelan
