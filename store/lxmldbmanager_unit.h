// The catalogue store: the whole article catalogue as one XML document, read
// and changed only through dotted paths (see lxmldb_path.h). Its changes are
// taken for the write-ahead log as they are made, and the file is written
// anew by checkpoints (a walk of the document in steps, whose bytes a job
// writes elsewhere: store/lxmldb_writer.h, store/catalogue_file_job.h), or
// at once by Save.
//
// A store exists only for a file that was read and parsed: Create gives
// nullptr and a reason otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "store/log_change.h"
#include "store/lxmldb_bookkeeping.h"
#include "store/lxmldb_path.h"

namespace vorelan {

// The elements of one list read as a table (see TXMLDBManager::GetRows).
struct TElementRows {
  // Values per row: one per field asked for.
  size_t FieldCount = 0;
  // Row after row, FieldCount values each. The views point into the
  // document: they stay valid until the store is next changed.
  std::vector<std::string_view> Values;
  // For each field, the number of values the column read
  // Get(AListPath + "." + field, -1) answers.
  std::vector<int> ColumnCounts;

  size_t RowCount() const { return FieldCount == 0 ? 0 : Values.size() / FieldCount; }
  std::string_view Value(size_t Row, size_t Field) const {
    return Values[Row * FieldCount + Field];
  }
};

class TXMLDBManager {
 public:
  // Parses the whole file and checks it is well-formed (see
  // lxmldb_load_checks.h). On failure returns nullptr and sets Reason to a
  // text naming the file, what is wrong and its line. A file holding text XML
  // cannot hold is loaded as it is, with one warning at its first place (see
  // lxmldb_unstorable_text.h), a notice of the message log: on stderr at
  // once, in the trace as soon as it exists.
  static std::unique_ptr<TXMLDBManager> Create(const std::string& DBFileName, std::string& Reason,
                                               TFileSystem& AFileSystem = SystemFileSystem());
  ~TXMLDBManager();
  // For the end of the process, once the document has been saved: AStore
  // is neither saved again nor freed (freeing a large document node by node
  // costs tens of milliseconds the system does at once when the process
  // ends). Leak checkers are told it is kept on purpose.
  static void LeaveToProcessExit(std::unique_ptr<TXMLDBManager> AStore);
  TXMLDBManager(const TXMLDBManager&) = delete;
  TXMLDBManager& operator=(const TXMLDBManager&) = delete;

  // The values found at APath joined by ";". With NbRepAttendu other than -1,
  // a different number of values is reported as a warning.
  std::string Get(const std::string& APath, int32_t NbRepAttendu) const;
  // Several reads that share one prefix (such as the one that names an
  // article): for each rest R, what Get(APrefix + "." + R, -1) answers, with
  // the prefix looked up once.
  std::vector<std::string> GetBelow(const std::string& APrefix,
                                    std::span<const char* const> ARests) const;
  // How many elements APath names (such as an article prefix, whose filter
  // on the code attribute uses the index). A path that climbs names none.
  size_t Count(const std::string& APath) const;
  // Builds now the look-up that a filter on the records ARecord of the list
  // AList under the root by their attribute AAttribute uses (the article
  // prefix's: "articles", "article", "code"), which its first use would
  // build: a start does it once, for the requests and the log's replay.
  void PrepareFilter(const std::string& AList, const std::string& ARecord,
                     const std::string& AAttribute) const;
  // Writes the value at the end of APath, creating every missing element.
  // "ok" when existing elements were updated, "" when one was created. A
  // value (or the attribute value of an element it would create) that XML
  // cannot hold (see TStringManager::FirstUnstorableByte) is not written,
  // and the write warns; a path whose last value is such writes nothing.
  std::string Put(const std::string& APath);
  // Several writes below one prefix (such as the one that names an
  // article): what Put(APrefix + "." + R) does for each rest R, in order,
  // with the prefix's elements found once. A prefix that has to create an
  // element first is written path by path, as the whole paths say.
  void PutBelow(const std::string& APrefix, std::span<const std::string> ARests);
  // Walks the elements AListPath names (element names under the root joined
  // by ".", such as "articles.article") once, in document order, and gives
  // one row per element: for each field path relative to the element (names
  // joined by ".", such as "code" or "stats.depuis_un_an") the first value
  // the column read AListPath + "." + field would give for that element, or
  // "" when it has no such leaf or the leaf holds no text. Changes nothing.
  TElementRows GetRows(const std::string& AListPath,
                       const std::vector<std::string>& AFieldPaths) const;
  // The same walk without the table: Visit gets each element's values (one
  // per field, views into the document valid during the call) as soon as
  // they are read. Answers the column counts.
  using TRowVisitor = std::function<void(const std::string_view* Values)>;
  std::vector<int> ForEachRow(const std::string& AListPath,
                              const std::vector<std::string>& AFieldPaths,
                              const TRowVisitor& Visit) const;
  // Removes the elements APath names; always answers "".
  std::string Delete(const std::string& APath);
  // Writes the document to its file, here and now. A document that has not
  // changed since it was loaded or last written, whose file is still the
  // one read or written then, is not written again (and answers true). A
  // failure is reported through the message log, leaves the previous file
  // whole and answers false. ABeforeReplace, when given, is called before
  // the file is replaced (see TCatalogueFileJob::Commit).
  bool Save(const std::function<std::string(const std::string&)>& ABeforeReplace = {});

  // ---- Checkpoints: the walk of a new file, in steps ----
  // Whether the document differs from the file last read or written.
  bool FileDiffers() const { return fBookkeeping.File().Differs(fDBFileName); }
  TCatalogueFile& CatalogueFile() { return fBookkeeping.File(); }
  const pugi::xml_document& Document() const { return fMainDB; }
  // Where the store looks at its file (the system's file system unless a
  // test wraps it).
  void SetFileSystem(TFileSystem& AFileSystem);
  TFileSystem& FileSystem() const { return *fFileSystem; }

  const std::string& DBFileName() const { return fDBFileName; }
  // The document as the catalogue file would hold it.
  std::string DocumentText() const;

  // ---- The write-ahead log (store/log_change.h) ----
  // From now on every change is kept until TakeChange takes it.
  void TrackChanges() { fBookkeeping.Changes().SetEnabled(true); }
  bool HasUntakenChange() const { return fBookkeeping.Changes().Any(); }
  // The changes since the last take, as after-images, into AChange's
  // records or document (its side writes are left alone).
  void TakeChange(TLoggedChange& AChange);
  // Replays a logged change (not its side writes, which are the caller's).
  // False with Reason when it does not fit this document (a list it names
  // is not there, an image does not read back): the log is not this
  // catalogue's. Replayed changes are not kept for the log again.
  bool ApplyChange(const TLoggedChange& AChange, std::string& Reason);
  // The same for changes in order (a start's replay), faster than one by
  // one; Failed is the index of the change refused.
  bool ApplyChanges(std::span<const TLoggedChange> AChanges, std::string& Reason, size_t& Failed);

 private:
  explicit TXMLDBManager(const std::string& DBFileName) : fDBFileName(DBFileName) {}

  pugi::xml_node RootElement() const { return fMainDB.document_element(); }
  // Down APath from its pattern Index, from FromNode: the children each
  // pattern selects (through the index where it can). Get climbs at each
  // empty pattern and appends ";" and each leaf the last pattern names to
  // Out (a string); Collect appends to Out (a vector of nodes) the nodes the
  // whole path leads to, each pattern taken as followed by more. One walk,
  // chosen at compile time: the reads' hot path makes no call to choose.
  template <TPathUse Use, class TOut>
  void WalkFrom(pugi::xml_node FromNode, const TDottedPath& APath, size_t Index, TOut& Out) const;
  // The children of FromNode the attribute pattern selects, by the index.
  void FindByAttribute(pugi::xml_node FromNode, const TPathPattern& Pattern,
                       std::vector<pugi::xml_node>& Found) const;
  // FromNode's children that take part in a pattern: a filter on a list
  // under the root (the articles by code: records) is answered by the index.
  bool Indexed(pugi::xml_node FromNode, TPatternStatus Status) const {
    return Status == psFieldAttributeValue && FromNode.parent() == RootElement();
  }
  // The element the last pattern names when no existing one took the write.
  std::string PutNew(pugi::xml_node FromNode, const TDottedPath& APath, size_t Index,
                     TPatternStatus Status, const std::string& Result);
  // Whether the rest of APath from Index, all of which a write is about to
  // create, can be: names a reader accepts, text XML can hold. Warns of the
  // first that cannot, so that a refused write creates nothing at all.
  bool CanCreate(const TDottedPath& APath, size_t Index) const;
  // True when AText can be stored; else warns (What names the text: a value,
  // an attribute value) with the first bad byte's place, never the byte itself.
  bool Storable(const std::string& AText, const char* What) const;
  // A value written to an existing leaf: only a leaf holding no node or one
  // text takes it.
  void PutLeafValue(pugi::xml_node Leaf, const std::string& AValue);
  // Text, or a new text node, for a leaf a write reaches.
  void SetLeafText(pugi::xml_node Leaf, const std::string& AValue);
  std::string PutFrom(pugi::xml_node FromNode, const TDottedPath& APath, size_t Index);
  // The elements a write's walk reaches at the end of APrefix from its
  // pattern Index, none of its patterns taken as the last; false when that
  // walk would create an element or stop before the end.
  bool PutTargets(pugi::xml_node FromNode, const TDottedPath& APrefix, size_t Index,
                  std::vector<pugi::xml_node>& Found) const;
  void DeleteFrom(pugi::xml_node FromNode, const TDottedPath& APath, size_t Index,
                  std::vector<pugi::xml_node>& Doomed);
  // The replay of one key's records (see store/log_change.h), their images
  // read already.
  bool ApplyRecords(const TKeyedRecords& ARecords, std::span<const pugi::xml_node> AImages,
                    std::string& Reason);
  bool ApplyDocument(const std::string& ADocument, std::string& Reason);
  // The replay of changes that replace no whole document, their images read
  // at once; Failed: which of them could not be applied.
  bool ApplyRecordsOf(std::span<const TLoggedChange> ARun, std::string& Reason, size_t& Failed);
  // Image (same name and key, read into this document) takes the place of
  // Existing.
  void Rewrite(pugi::xml_node List, pugi::xml_node Existing, pugi::xml_node Image);
  // The images of ARecords read into the document, under a holder of their
  // own (answered; none when one does not read back as a record of its
  // key), one record each, in order, into Images.
  pugi::xml_node ReadImages(const std::vector<const TKeyedRecords*>& ARecords,
                            std::vector<pugi::xml_node>& Images);

  pugi::xml_document fMainDB;
  std::string fDBFileName;
  TFileSystem* fFileSystem = &SystemFileSystem();
  // The file as last written and the index that finds an article by code
  // without visiting every article: every change to fMainDB is announced to
  // it, which keeps both in step.
  TStoreBookkeeping fBookkeeping;
  // A write is creating the rest of its path, already checked by CanCreate.
  bool fCreating = false;
  // Where a replay reads its images (none but during one).
  pugi::xml_node fReplayHolder;
  // Moves on with each write that appends or removes elements; and the last
  // count of a path of bare names, with the version it was taken at.
  uint64_t fElementsVersion = 0;
  struct TLastCount {
    std::string Path;
    uint64_t Version = 0;
    size_t Elements = 0;
  };
  mutable std::optional<TLastCount> fLastCount;
};

}  // namespace vorelan
