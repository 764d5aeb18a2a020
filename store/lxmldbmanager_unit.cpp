// The catalogue store: loading, reads, writes and deletions by dotted path.
#include "store/lxmldbmanager_unit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>

// Builds with LeakSanitizer (the sanitizer builds) check for leaks at exit.
#if defined(__SANITIZE_ADDRESS__)
#define VORELAN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORELAN_LEAK_CHECKED 1
#endif
#endif
#ifdef VORELAN_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include "log/ltrace_unit.h"
#include "platform/os/open_file.h"
#include "store/catalogue_file_job.h"
#include "store/lxmldb_load_checks.h"
#include "store/lxmldb_nodes.h"
#include "store/lxmldb_unstorable_text.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

using store_nodes::AttributeIs;
using store_nodes::HasOwnText;
using store_nodes::HoldsNoNode;
using store_nodes::HoldsOneNode;
using store_nodes::HoldsOnly;
using store_nodes::IsElementNamed;
using store_nodes::IsTextNode;
using store_nodes::LevelOf;

// Element and attribute names the writer can put in a well-formed file, so
// that no write can make the catalogue unreadable.
bool IsXMLName(const std::string& name) {
  if (name.empty()) return false;
  auto nameStart = [](unsigned char c) {
    return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80;
  };
  if (!nameStart(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [&](char ch) {
    const unsigned char c = static_cast<unsigned char>(ch);
    return nameStart(c) || std::isdigit(c) || c == '-' || c == '.';
  });
}

std::string ReadError(const std::string& file, const std::string& what) {
  return "TXMLDBManager.Create : catalogue illisible : " + file + " : " + what;
}

std::string LoadFaultText(TFileSystem& Files, const std::string& file, const TLoadFault& fault) {
  if (fault.Offset < 0) return fault.What;
  return fault.What + " (" + PlaceInFile(Files, file, fault.Offset, fault.Before) + ")";
}

}  // namespace

namespace {

// Reads the whole file into a buffer from pugixml's allocator, which the
// document then owns and parses in place, so that the catalogue is never
// held twice in memory. Nullptr with Reason when it cannot be read.
void* ReadCatalogueFile(TFileSystem& AFileSystem, const std::string& DBFileName,
                        TFileIdentity& Identity, std::string& Reason) {
  std::string why;
  const std::unique_ptr<TFile> file = AFileSystem.OpenForReading(DBFileName, why);
  if (!file) {
    Reason = ReadError(DBFileName, why);
    return nullptr;
  }
  if (!file->Identity(Identity) || !Identity.Regular) {
    Reason = ReadError(DBFileName, "ce n'est pas un fichier");
    return nullptr;
  }
  const size_t size = static_cast<size_t>(Identity.Size);
  void* buffer = pugi::get_memory_allocation_function()(size + 1);
  if (buffer == nullptr) {
    Reason = ReadError(DBFileName, "mémoire insuffisante");
    return nullptr;
  }
  size_t done = 0;
  while (done < size) {
    size_t got = 0;
    if (!file->ReadAt(done, static_cast<char*>(buffer) + done, size - done, got, why) || got == 0) {
      pugi::get_memory_deallocation_function()(buffer);
      Reason = ReadError(DBFileName, got == 0 && why.empty() ? "lecture incomplète" : why);
      return nullptr;
    }
    done += got;
  }
  return buffer;
}

}  // namespace

std::unique_ptr<TXMLDBManager> TXMLDBManager::Create(const std::string& DBFileName,
                                                     std::string& Reason,
                                                     TFileSystem& AFileSystem) {
  TFileIdentity identity;
  void* buffer = ReadCatalogueFile(AFileSystem, DBFileName, identity, Reason);
  if (buffer == nullptr) return nullptr;
  const size_t size = static_cast<size_t>(identity.Size);

  std::unique_ptr<TXMLDBManager> store(new TXMLDBManager(DBFileName));
  store->SetFileSystem(AFileSystem);
  // Before the parse, which changes the buffer in place.
  const TUnstorableTextCheck unstorable(static_cast<const char*>(buffer), size);
  const bool parseDecodes = RawReferencesAllKnown(static_cast<const char*>(buffer), size);
  // The parse writes a NUL over the buffer's last byte.
  const char lastByte = size > 0 ? static_cast<const char*>(buffer)[size - 1] : '\0';
  const pugi::xml_parse_result parsed = store->fMainDB.load_buffer_inplace_own(
      buffer, size, CatalogueParseOptions(parseDecodes), pugi::encoding_auto);
  TLoadFault fault;
  if (!parsed) {
    fault.What = parsed.description();
    fault.Offset = parsed.offset;
  }
  // The buffer the document's offsets point into is the one read only when
  // the parse converted nothing (a text in another encoding is converted
  // into a buffer of pugixml's own first, and ours is freed).
  const TParsedBytes bytes{static_cast<const char*>(buffer), size, lastByte};
  TParsedText text(parsed.encoding == pugi::encoding_utf8 ? &bytes : nullptr);
  if (!parsed || !CheckLoadedCatalogue(store->fMainDB, parseDecodes, fault, &text)) {
    Reason = ReadError(DBFileName, LoadFaultText(AFileSystem, DBFileName, fault));
    return nullptr;
  }
  // Kept as it is, so that an old file loads and saves unchanged in meaning;
  // only new text is held to the rule. The load comes before the trace
  // exists: a notice reaches stderr now and the trace once it is there.
  const std::string place =
      unstorable.FirstPlace(store->fMainDB, parsed.encoding, DBFileName, AFileSystem);
  if (!place.empty()) {
    M->Notice(TMessenger::TStderrPriority::Warning,
              TMessenger::Join({"TXMLDBManager.Create : texte que XML 1.0 n'admet pas (UTF-8 "
                                "invalide ou caractère interdit), gardé tel quel :",
                                DBFileName, place}));
  }
  text.Settle();
  // Until it changes, the document is the file just read: nothing to save.
  store->fBookkeeping.Loaded(identity);
  Reason.clear();
  return store;
}

TXMLDBManager::~TXMLDBManager() = default;

void TXMLDBManager::LeaveToProcessExit(std::unique_ptr<TXMLDBManager> AStore) {
  TXMLDBManager* kept = AStore.release();
#ifdef VORELAN_LEAK_CHECKED
  if (kept != nullptr) __lsan_ignore_object(kept);
#endif
  static_cast<void>(kept);
}

void TXMLDBManager::SetFileSystem(TFileSystem& AFileSystem) {
  fFileSystem = &AFileSystem;
  fBookkeeping.File().SetFileSystem(AFileSystem);
}

bool TXMLDBManager::Save(const std::function<std::string(const std::string&)>& ABeforeReplace) {
  TCatalogueFile& file = fBookkeeping.File();
  if (file.Walking() || !file.Differs(fDBFileName)) return !file.Walking();
  file.BeginWalk(fMainDB);
  TCatalogueFileJob job(*fFileSystem, fDBFileName, file.TakeSource(), file.SourceIdentity());
  TFileSlice slice;
  while (!file.Walk(uint64_t{8} << 20, slice)) {
    job.Write(slice);
    slice = {};
  }
  job.Write(slice);
  if (job.Commit(file.WalkSize(), ABeforeReplace)) {
    file.WalkWritten(job.TakeWritten(), job.WrittenIdentity());
    if (!job.Warning().empty()) M->Warning(job.Warning());
    return true;
  }
  file.WalkFailed();
  M->Error("TXMLDBManager.Save : impossible d'enregistrer le catalogue :", fDBFileName,
           job.Reason());
  return false;
}

// ---- Reads ------------------------------------------------------------------

std::string TXMLDBManager::Get(const std::string& APath, int32_t NbRepAttendu) const {
  std::string raw;
  WalkFrom<TPathUse::Get>(RootElement(), TDottedPath(APath), 0, raw);
  std::string result = SM->MonTrim(raw, ';');
  if (NbRepAttendu != -1) {
    const int found = SM->FieldCount(result, ';');
    if (found != NbRepAttendu) {
      M->Warning("TXMLDBManager.GET: ", APath, "//", NbRepAttendu, " champs attendus, ", found,
                 " champs retournes");
    }
  }
  return result;
}

std::vector<std::string> TXMLDBManager::GetBelow(const std::string& APrefix,
                                                 std::span<const char* const> ARests) const {
  std::vector<std::string> answers;
  answers.reserve(ARests.size());
  const TDottedPath prefix(APrefix);
  // A prefix that climbs, or whose end would escape the "." after it, is
  // read path by path, as the whole paths say.
  bool plain = !EndsInsideAnEscape(APrefix);
  for (size_t i = 0; plain && i < prefix.Count(); ++i) plain = !prefix.Pattern(i).IsMoveUp();
  if (!plain) {
    for (const char* rest : ARests) answers.push_back(Get(APrefix + "." + rest, -1));
    return answers;
  }
  std::vector<pugi::xml_node> found;
  WalkFrom<TPathUse::Collect>(RootElement(), prefix, 0, found);
  std::string raw;
  for (const char* rest : ARests) {
    raw.clear();
    if (!found.empty()) {
      const TDottedPath path(rest);
      for (pugi::xml_node n : found) WalkFrom<TPathUse::Get>(n, path, 0, raw);
    }
    answers.push_back(SM->MonTrim(raw, ';'));
  }
  return answers;
}

void TXMLDBManager::PrepareFilter(const std::string& AList, const std::string& ARecord,
                                  const std::string& AAttribute) const {
  std::vector<pugi::xml_node> none;
  for (pugi::xml_node list = RootElement().first_child(); list; list = list.next_sibling()) {
    if (IsElementNamed(list, AList)) fBookkeeping.Find(list, ARecord, AAttribute, "", none);
  }
}

size_t TXMLDBManager::Count(const std::string& APath) const {
  const TDottedPath path(APath);
  bool names = true;
  for (size_t i = 0; i < path.Count(); ++i) {
    if (path.Pattern(i).IsMoveUp()) return 0;
    names = names && PatternStatus(path, i, TPathUse::Collect) == psField;
  }
  // Only adding or removing elements changes what a path of bare names
  // counts (every article, at each checkpoint and each minute): its last count stands till then.
  if (names && fLastCount && fLastCount->Version == fElementsVersion && fLastCount->Path == APath) {
    return fLastCount->Elements;
  }
  std::vector<pugi::xml_node> found;
  WalkFrom<TPathUse::Collect>(RootElement(), path, 0, found);
  if (names) fLastCount = TLastCount{APath, fElementsVersion, found.size()};
  return found.size();
}

void TXMLDBManager::FindByAttribute(pugi::xml_node FromNode, const TPathPattern& Pattern,
                                    std::vector<pugi::xml_node>& Found) const {
  fBookkeeping.Find(FromNode, Pattern.SearchedField, Pattern.SearchedAttribute,
                    Pattern.SearchedValue, Found);
}

template <TPathUse Use, class TOut>
void TXMLDBManager::WalkFrom(pugi::xml_node FromNode, const TDottedPath& APath, size_t Index,
                             TOut& Out) const {
  if constexpr (Use == TPathUse::Collect) {
    if (Index == APath.Count()) {
      Out.push_back(FromNode);
      return;
    }
  } else {
    // Each empty pattern climbs one level; the document itself has no parent.
    while (APath.Pattern(Index).IsMoveUp()) {
      FromNode = FromNode.parent();
      if (!FromNode) return;
      ++Index;
    }
  }
  const TPathPattern& p = APath.Pattern(Index);
  const TPatternStatus status = PatternStatus(APath, Index, Use);
  if (status == psNone) return;
  if (Indexed(FromNode, status)) {
    std::vector<pugi::xml_node> matches;
    FindByAttribute(FromNode, p, matches);
    for (pugi::xml_node child : matches) WalkFrom<Use>(child, APath, Index + 1, Out);
    return;
  }
  for (pugi::xml_node child = FromNode.first_child(); child; child = child.next_sibling()) {
    if (!IsElementNamed(child, p.SearchedField)) continue;
    if constexpr (Use == TPathUse::Get) {
      if (status == psFieldFinal) {
        std::string_view value;
        if (HoldsOneNode(child, value)) {
          Out += ';';
          Out += value;
        }
        continue;
      }
    }
    if ((status == psField) ||
        (status == psFieldAttributeValue &&
         AttributeIs(child, p.SearchedAttribute, p.SearchedValue)) ||
        (status == psFieldValue && HoldsOnly(child, p.SearchedValue))) {
      WalkFrom<Use>(child, APath, Index + 1, Out);
    }
  }
}

// ---- Writes -----------------------------------------------------------------

std::string TXMLDBManager::Put(const std::string& APath) {
  const TDottedPath path(APath);
  // The value the last pattern writes.
  const TPathPattern& last = path.Pattern(path.Count() - 1);
  if (last.HasEqualsByte() && !Storable(last.SearchedValue, "valeur")) return "";
  return PutFrom(RootElement(), path, 0);
}

void TXMLDBManager::PutBelow(const std::string& APrefix, std::span<const std::string> ARests) {
  const TDottedPath prefix(APrefix);
  std::vector<pugi::xml_node> targets;
  // A prefix whose end would escape the "." after it, or whose walk would
  // create (and check, and warn of) elements, goes the whole way each time.
  if (EndsInsideAnEscape(APrefix) || !PutTargets(RootElement(), prefix, 0, targets)) {
    for (const std::string& rest : ARests) Put(APrefix + "." + rest);
    return;
  }
  // A write below one target never changes which elements the prefix
  // reaches: each rest goes to all of them, as its whole path would.
  for (const std::string& rest : ARests) {
    const TDottedPath path(rest);
    const TPathPattern& last = path.Pattern(path.Count() - 1);
    if (last.HasEqualsByte() && !Storable(last.SearchedValue, "valeur")) continue;
    for (pugi::xml_node target : targets) PutFrom(target, path, 0);
  }
}

bool TXMLDBManager::PutTargets(pugi::xml_node FromNode, const TDottedPath& APrefix, size_t Index,
                               std::vector<pugi::xml_node>& Found) const {
  if (Index == APrefix.Count()) {
    Found.push_back(FromNode);
    return true;
  }
  const TPathPattern& p = APrefix.Pattern(Index);
  // Followed by the rest, a pattern is a name to go down or an attribute
  // filter (see PatternStatus); any other stops the write.
  const bool filter = p.HasEqualsByte();
  if (p.IsMoveUp() || (filter && p.RawAttribute.empty())) return false;
  const TPatternStatus status = filter ? psFieldAttributeValue : psField;
  bool reached = false;
  if (Indexed(FromNode, status)) {
    std::vector<pugi::xml_node> matches;
    FindByAttribute(FromNode, p, matches);
    for (pugi::xml_node child : matches) {
      if (!PutTargets(child, APrefix, Index + 1, Found)) return false;
      reached = true;
    }
    return reached;
  }
  for (pugi::xml_node child = FromNode.first_child(); child; child = child.next_sibling()) {
    if (!IsElementNamed(child, p.SearchedField)) continue;
    if (filter && !AttributeIs(child, p.SearchedAttribute, p.SearchedValue)) continue;
    if (!PutTargets(child, APrefix, Index + 1, Found)) return false;
    reached = true;
  }
  // Put creates the element where none of that name (or none the filter
  // keeps) is there.
  return reached;
}

bool TXMLDBManager::CanCreate(const TDottedPath& APath, size_t Index) const {
  for (size_t i = Index; i < APath.Count(); ++i) {
    const TPathPattern& p = APath.Pattern(i);
    const TPatternStatus status = PatternStatus(APath, i, TPathUse::Put);
    // The write stops there: nothing below is created.
    if (p.IsMoveUp() || status == psNone) return true;
    const bool attribute = status == psFieldAttributeValue;
    if (!Storable(p.SearchedField, "nom d'élément") ||
        (attribute && !Storable(p.SearchedAttribute, "nom d'attribut")) ||
        (attribute && !Storable(p.SearchedValue, "valeur d'attribut"))) {
      return false;
    }
    // A name no reader accepts would make the saved catalogue unreadable.
    if (!IsXMLName(p.SearchedField) || (attribute && !IsXMLName(p.SearchedAttribute))) {
      M->Warning("TXMLDBManager.PUT : nom d'élément ou d'attribut invalide :",
                 p.SearchedField + (p.SearchedAttribute.empty() ? "" : "-" + p.SearchedAttribute));
      return false;
    }
  }
  return true;
}

bool TXMLDBManager::Storable(const std::string& AText, const char* What) const {
  const size_t bad = SM->FirstUnstorableByte(AText);
  if (bad == 0) return true;
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(AText[bad - 1]));
  M->Warning("TXMLDBManager.PUT : texte refusé (UTF-8 invalide ou caractère interdit en XML) :",
             What, "position", static_cast<int64_t>(bad), "octet", hex);
  return false;
}

std::string TXMLDBManager::PutFrom(pugi::xml_node FromNode, const TDottedPath& APath,
                                   size_t Index) {
  const TPathPattern& p = APath.Pattern(Index);
  const TPatternStatus status = PatternStatus(APath, Index, TPathUse::Put);
  std::string result;
  if (p.IsMoveUp()) {
    std::cout << "Remontée arborescence interdite pour le PUT" << std::endl;
    return result;
  }
  // A pattern with a value that is neither last nor an attribute filter
  // means nothing in a write: nothing is written.
  if (status == psNone) return result;

  bool foundField = false;
  bool foundValue = false;
  const bool indexed = Indexed(FromNode, status);
  if (indexed) {
    std::vector<pugi::xml_node> matches;
    FindByAttribute(FromNode, p, matches);
    for (pugi::xml_node child : matches) {
      foundField = foundValue = true;
      result = PutFrom(child, APath, Index + 1);
    }
  }
  for (pugi::xml_node child = indexed ? pugi::xml_node() : FromNode.first_child(); child;
       child = child.next_sibling()) {
    if (!IsElementNamed(child, p.SearchedField)) continue;
    foundField = true;
    switch (status) {
      case psField: result = PutFrom(child, APath, Index + 1); break;
      case psFieldValueFinal:
        PutLeafValue(child, p.SearchedValue);
        result = "ok";
        break;
      case psFieldAttributeValue:
        if (AttributeIs(child, p.SearchedAttribute, p.SearchedValue)) {
          foundValue = true;
          result = PutFrom(child, APath, Index + 1);
        }
        break;
      default: break;
    }
  }

  if (foundField && (status != psFieldAttributeValue || foundValue)) return result;
  return PutNew(FromNode, APath, Index, status, result);
}

std::string TXMLDBManager::PutNew(pugi::xml_node FromNode, const TDottedPath& APath, size_t Index,
                                  TPatternStatus Status, const std::string& Result) {
  const TPathPattern& p = APath.Pattern(Index);
  // Everything below a new element is new too: the whole rest of the path is
  // checked once, before the first element is created.
  const bool first = !fCreating;
  if (first && !CanCreate(APath, Index)) return Result;
  pugi::xml_node newNode = FromNode.append_child(p.SearchedField.c_str());
  ++fElementsVersion;
  if (Status == psFieldAttributeValue) {
    newNode.append_attribute(p.SearchedAttribute.c_str()).set_value(p.SearchedValue.c_str());
  }
  fBookkeeping.Appended(FromNode, newNode);
  if (Status == psFieldValueFinal) {
    newNode.append_child(pugi::node_pcdata).set_value(p.SearchedValue.c_str());
    return Result;
  }
  fCreating = true;
  std::string result = PutFrom(newNode, APath, Index + 1);
  if (first) fCreating = false;
  return result;
}

void TXMLDBManager::PutLeafValue(pugi::xml_node Leaf, const std::string& AValue) {
  std::string_view only;
  if (HoldsNoNode(Leaf) ||
      (HoldsOneNode(Leaf, only) && (HasOwnText(Leaf) || IsTextNode(Leaf.first_child())))) {
    SetLeafText(Leaf, AValue);
  } else if (!HoldsOneNode(Leaf, only)) {
    std::cout << "Quarnet_Unit:TQuarnet_Form.PUT: multichamp texte" << std::endl;
  }
  // A leaf holding one node that is not text keeps its content.
}

void TXMLDBManager::SetLeafText(pugi::xml_node Leaf, const std::string& AValue) {
  fBookkeeping.LeafChanged(Leaf);
  if (HasOwnText(Leaf)) {
    Leaf.text().set(AValue.c_str());
    // An emptied text is no longer kept in the element: the leaf keeps one
    // empty text node, which reads as an empty value.
    if (AValue.empty()) Leaf.append_child(pugi::node_pcdata);
  } else if (pugi::xml_node only = Leaf.first_child()) {
    only.set_value(AValue.c_str());
  } else {
    Leaf.append_child(pugi::node_pcdata).set_value(AValue.c_str());
  }
}

// ---- Deletions --------------------------------------------------------------

std::string TXMLDBManager::Delete(const std::string& APath) {
  // The walk only marks what to remove; the nodes go once it is over, so no
  // removal can pull a node from under a loop that is still visiting it.
  std::vector<pugi::xml_node> doomed;
  DeleteFrom(RootElement(), TDottedPath(APath), 0, doomed);
  std::vector<std::pair<int, pugi::xml_node>> byLevel;
  std::set<pugi::xml_node_struct*> seen;
  for (pugi::xml_node n : doomed) {
    if (seen.insert(n.internal_object()).second) byLevel.emplace_back(LevelOf(n), n);
  }
  // Deepest first, so a node is never removed after one of its ancestors.
  std::stable_sort(byLevel.begin(), byLevel.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [level, n] : byLevel) {
    fBookkeeping.Removing(n);
    n.parent().remove_child(n);
  }
  if (!byLevel.empty()) ++fElementsVersion;
  return "";
}

void TXMLDBManager::DeleteFrom(pugi::xml_node FromNode, const TDottedPath& APath, size_t Index,
                               std::vector<pugi::xml_node>& Doomed) {
  while (APath.Pattern(Index).IsMoveUp()) {
    FromNode = FromNode.parent();
    if (!FromNode) return;
    ++Index;
  }
  const TPathPattern& p = APath.Pattern(Index);
  const TPatternStatus status = PatternStatus(APath, Index, TPathUse::Delete);
  if (status == psNone) return;

  for (pugi::xml_node child = FromNode.first_child(); child; child = child.next_sibling()) {
    if (!IsElementNamed(child, p.SearchedField)) continue;
    switch (status) {
      case psField: DeleteFrom(child, APath, Index + 1, Doomed); break;
      case psFieldFinal: Doomed.push_back(child); return;
      case psFieldAttributeValue:
        if (AttributeIs(child, p.SearchedAttribute, p.SearchedValue)) {
          DeleteFrom(child, APath, Index + 1, Doomed);
        }
        break;
      case psFieldValue:
        if (HoldsOnly(child, p.SearchedValue)) DeleteFrom(child, APath, Index + 1, Doomed);
        break;
      case psFieldAttributeValueFinal:
        if (AttributeIs(child, p.SearchedAttribute, p.SearchedValue)) {
          Doomed.push_back(child);
          return;
        }
        break;
      default: break;
    }
  }
}

}  // namespace vorelan
