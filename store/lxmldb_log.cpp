// The store's side of the write-ahead log: its changes taken as after-images,
// and logged changes replayed.
#include <cstring>
#include <span>
#include <vector>

#include "store/lxmldb_load_checks.h"
#include "store/lxmldb_nodes.h"
#include "store/lxmldb_writer.h"
#include "store/lxmldbmanager_unit.h"

namespace vorelan {

namespace {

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
// log can bring nothing a catalogue file could not. The parse copies the
// text into one buffer of its own, so that AText, unchanged, tells its empty
// elements apart.
bool ParseAsCatalogue(const std::string& AText, pugi::xml_document& Doc) {
  TLoadFault fault;
  const TParsedBytes bytes{AText.data(), AText.size(), AText.empty() ? '\0' : AText.back()};
  TParsedText text(&bytes);
  if (!Doc.load_buffer(AText.data(), AText.size(), CatalogueParseOptions(true),
                       pugi::encoding_utf8) ||
      !CheckLoadedCatalogue(Doc, true, fault, &text)) {
    return false;
  }
  text.Settle();
  return true;
}

// Whether Record is an image of ARecords' key.
bool OfKey(pugi::xml_node Record, const TKeyedRecords& ARecords) {
  const pugi::xml_attribute first = Record.first_attribute();
  return ARecords.Name == Record.name() && first && ARecords.AttributeName == first.name() &&
         ARecords.AttributeValue == first.value();
}

// The records of AChanges, in order.
std::vector<const TKeyedRecords*> RecordsOf(std::span<const TLoggedChange> AChanges) {
  std::vector<const TKeyedRecords*> records;
  for (const TLoggedChange& change : AChanges) {
    for (const TKeyedRecords& r : change.Records) records.push_back(&r);
  }
  return records;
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
  size_t failed = 0;
  return ApplyChanges(std::span<const TLoggedChange>(&AChange, 1), Reason, failed);
}

bool TXMLDBManager::ApplyChanges(std::span<const TLoggedChange> AChanges, std::string& Reason,
                                 size_t& Failed) {
  for (size_t from = 0; from < AChanges.size();) {
    // A whole document, then the run of changes after it that replace none:
    // their images are read at once, which costs one parse instead of one
    // per image.
    size_t to = from + 1;
    if (!AChanges[from].Document) {
      while (to < AChanges.size() && !AChanges[to].Document) ++to;
    }
    const std::span<const TLoggedChange> run = AChanges.subspan(from, to - from);
    if (run.front().Document && !ApplyDocument(*run.front().Document, Reason)) {
      Failed = from;
      return false;
    }
    if (!ApplyRecordsOf(run, Reason, Failed)) {
      Failed += from;
      return false;
    }
    from = to;
  }
  return true;
}

bool TXMLDBManager::ApplyRecordsOf(std::span<const TLoggedChange> ARun, std::string& Reason,
                                   size_t& Failed) {
  std::vector<pugi::xml_node> images;
  const pugi::xml_node holder = ReadImages(RecordsOf(ARun), images);
  if (!holder) {
    Failed = 0;
    if (ARun.size() == 1) {
      Reason = "image illisible";
      return false;
    }
    // One of them is wrong: each alone says which.
    for (size_t i = 0; i < ARun.size(); ++i) {
      if (!ApplyChanges(ARun.subspan(i, 1), Reason, Failed)) {
        Failed = i;
        return false;
      }
    }
    return true;
  }
  // The images go into the catalogue from where they were read; what is
  // left there goes with the holder, whatever happens.
  struct THolderGone {
    TXMLDBManager& Store;
    ~THolderGone() {
      Store.RootElement().remove_child(Store.fReplayHolder);
      Store.fReplayHolder = pugi::xml_node();
    }
  } gone{*this};
  size_t next = 0;
  for (size_t i = 0; i < ARun.size(); ++i) {
    for (const TKeyedRecords& records : ARun[i].Records) {
      const std::span<const pugi::xml_node> mine(images.data() + next, records.Images.size());
      next += records.Images.size();
      if (!ApplyRecords(records, mine, Reason)) {
        Failed = i;
        return false;
      }
    }
  }
  return true;
}

pugi::xml_node TXMLDBManager::ReadImages(const std::vector<const TKeyedRecords*>& ARecords,
                                         std::vector<pugi::xml_node>& Images) {
  // Read inside the document, under a holder at the level of the lists, so
  // that they are checked where records stand and moved, not copied, into
  // their list. No read sees the holder: it goes before the replay returns.
  pugi::xml_node holder = RootElement().append_child("replay");
  fReplayHolder = holder;
  std::string text;
  size_t count = 0;
  for (const TKeyedRecords* records : ARecords) {
    for (const std::string& image : records->Images) text += image;
    count += records->Images.size();
  }
  TLoadFault fault;
  // An empty value comes as an empty CDATA section (see RecordXML).
  TParsedText sections;
  const bool read = holder.append_buffer(text.data(), text.size(), CatalogueParseOptions(true),
                                         pugi::encoding_utf8) &&
                    CheckLoadedNodes(holder, 2, fault, &sections);
  if (read) sections.Settle();
  Images.clear();
  Images.reserve(count);
  for (pugi::xml_node child = holder.first_child(); read && child; child = child.next_sibling()) {
    Images.push_back(child);
  }
  bool fits = read && Images.size() == count;
  size_t next = 0;
  for (size_t r = 0; fits && r < ARecords.size(); ++r) {
    for (size_t i = 0; fits && i < ARecords[r]->Images.size(); ++i) {
      const pugi::xml_node image = Images[next++];
      fits = image.type() == pugi::node_element && OfKey(image, *ARecords[r]);
    }
  }
  if (fits) return holder;
  RootElement().remove_child(holder);
  fReplayHolder = pugi::xml_node();
  return pugi::xml_node();
}

bool TXMLDBManager::ApplyDocument(const std::string& ADocument, std::string& Reason) {
  pugi::xml_document replacement;
  if (!ParseAsCatalogue(ADocument, replacement) || !replacement.document_element()) {
    Reason = "document illisible";
    return false;
  }
  fMainDB.reset(replacement);
  fBookkeeping.DocumentReplaced();
  ++fElementsVersion;
  return true;
}

bool TXMLDBManager::ApplyRecords(const TKeyedRecords& ARecords,
                                 std::span<const pugi::xml_node> AImages, std::string& Reason) {
  pugi::xml_node list = ElementChild(RootElement(), ARecords.List);
  if (!list || list == fReplayHolder) {
    Reason = "liste " + std::to_string(ARecords.List) + " absente";
    return false;
  }
  std::vector<pugi::xml_node> found;
  fBookkeeping.Find(list, ARecords.Name, ARecords.AttributeName, ARecords.AttributeValue, found);
  // Appended records go to the end, as their append did; a deletion took
  // the first ones.
  const size_t removed = ARecords.Appended               ? found.size()
                         : found.size() > AImages.size() ? found.size() - AImages.size()
                                                         : 0;
  for (size_t i = 0; i < removed; ++i) {
    fBookkeeping.Removing(found[i]);
    list.remove_child(found[i]);
  }
  size_t next = 0;
  for (size_t i = removed; i < found.size(); ++i) Rewrite(list, found[i], AImages[next++]);
  const bool adds = next < AImages.size();
  for (; next < AImages.size(); ++next) {
    const pugi::xml_node added = list.append_move(AImages[next]);
    fBookkeeping.Appended(list, added);
  }
  if (removed > 0 || adds) ++fElementsVersion;
  return true;
}

void TXMLDBManager::Rewrite(pugi::xml_node List, pugi::xml_node Existing, pugi::xml_node Image) {
  // The image takes the record's place; the index, keyed on the record's
  // first attribute, which both share, follows.
  fBookkeeping.Removing(Existing);
  const pugi::xml_node moved = List.insert_move_before(Image, Existing);
  List.remove_child(Existing);
  fBookkeeping.Replaced(List, moved);
}

}  // namespace vorelan
