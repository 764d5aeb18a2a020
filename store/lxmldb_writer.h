// The catalogue file writer: our own serializer over the pugixml document,
// writing the fixed layout the catalogue check and the other tools read line
// by line, and the safe replacement of the file on disk.
//
// Layout: the XML declaration (version as read, encoding "utf-8", standalone
// only when the file read had it), CR LF line ends, two spaces of indent per
// level, an element holding text on one line, an element without children as
// one empty-element tag, attributes in double quotes, comments on a line of
// their own. Markup characters are escaped, and so are the control
// characters (CR and LF included) that a reader would otherwise normalise, so
// every value reads back exactly as it was written.
//
// The serializer walks the document without recursion, so no depth of
// nesting can exhaust the stack.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "platform/os/open_file.h"

namespace vorelan {

// Where the bytes of one piece of the document (see TCatalogueFile) stand in
// the file last written.
struct TSavedPiece {
  const void* Node;
  uint64_t Offset;
  uint64_t Length;
};
// The pieces of the file last written, in document order, and what became
// of them since: pieces changed, and pieces removed (a removed piece's node
// may come back as a new piece, which must not take its bytes).
struct TSavedPieces {
  std::vector<TSavedPiece> InOrder;
  std::unordered_set<const void*> Changed;
  std::unordered_set<const void*> Removed;

  // Whether each element above the pieces holds text (and how), as the
  // last save found it: the lists hold every record, and looking through
  // them for a text node at every save would cost a walk over all of them.
  // Changed elements leave it.
  std::unordered_map<const void*, int> UpperText;

  void Clear() {
    InOrder.clear();
    Changed.clear();
    Removed.clear();
    UpperText.clear();
  }
};

// Where a save in steps stands after one step: Next, call again after a
// turn of the event loop; Going, call again once the disk has had time.
enum class TSaveStep { Next, Going, Saved, Failed };

// The whole document in the catalogue layout.
std::string CatalogueXMLToString(const pugi::xml_document& ADoc);

// One record (an element two levels below the root) as the catalogue file
// holds it, its line end included.
std::string RecordXML(pugi::xml_node ARecord);

// Text and attribute escaping of the layout, exposed for tests and tools.
std::string EscapeXMLText(std::string_view AText);
std::string EscapeXMLAttribute(std::string_view AValue);

// The catalogue file as the store last wrote it. The records of a catalogue
// (the elements two levels below the root, each child of a list under the
// root) are its pieces: the file keeps where each piece's bytes stand, so
// that a save writes anew only the pieces that changed since and copies the
// others from the previous file, inside the kernel. The store tells it of
// every change.
//
// Every save replaces the file whole and atomically: the bytes go to a new
// temporary file in the same folder, which is flushed to disk, renamed over
// the catalogue, and the folder is synced. The file written last stays open
// as the source of the next save's unchanged pieces; if anything else has
// written to it since (its size or time of change differ), the next save
// serializes the whole document instead.
class TCatalogueFile {
 public:
  TCatalogueFile();
  ~TCatalogueFile();
  TCatalogueFile(const TCatalogueFile&) = delete;
  TCatalogueFile& operator=(const TCatalogueFile&) = delete;

  // The document was just read from the file AFile identifies: until it
  // changes, a save of it to that same file has nothing to write. Its pieces
  // are not known, so the first save that writes writes whole.
  void Loaded(const TFileIdentity& AFile);
  // Something at or below Node changed (a text, an attribute, a new child).
  void Changed(pugi::xml_node Node);
  // Node is about to be removed with everything below it.
  void Removing(pugi::xml_node Node);
  // The whole document was replaced: no piece of the file is known any more.
  void DocumentReplaced() { Forget(); }

  // Called with the file's name before each save that replaces it (not when
  // there is nothing to write).
  void SetBeforeReplace(std::function<void(const std::string&)> ABeforeReplace) {
    fBeforeReplace = std::move(ABeforeReplace);
  }

  // Replaces AFileName with the document. When the document has not changed
  // since it was loaded or last saved and AFileName is still the file read or
  // written then (same file, size and time of change), there is nothing to
  // write. On failure the previous file is left as it
  // was, the temporary file is removed and Reason says what failed.
  bool Save(const pugi::xml_document& ADoc, const std::string& AFileName, std::string& Reason);

  // The same save in steps, so that the program can go on with other work
  // between them while the disk writes. BeginSave walks the document: the
  // pieces it writes anew are serialized, the runs of the previous file are
  // noted. Each ContinueSave then does one short step: the copies and
  // writes, a few megabytes at a time, each handed to the disk at once
  // (Next); the file the save before replaced is let go (Going: the disk
  // needs time); the wait for the new file to be on the disk, a few
  // megabytes at a time (Next); the sync and the rename (Saved or Failed).
  // FinishSave does every step left at once. The document may change
  // between the steps: those changes are the next save's. A save begun and
  // not finished is finished first by the next BeginSave or Save; with none
  // begun, ContinueSave and FinishSave answer how the last save ended.
  bool BeginSave(const pugi::xml_document& ADoc, const std::string& AFileName, std::string& Reason);
  TSaveStep ContinueSave(std::string& Reason);
  bool FinishSave(std::string& Reason);
  bool SaveBegun() const { return fBegun != nullptr; }

 private:
  void Forget();
  bool WrittenFileUnchanged() const;
  // AFileName is the file last read or written, as it was then.
  bool OnDiskAsKnown(const std::string& AFileName) const;
  void Know(const TFileIdentity& AFile);
  // Writes the new file of a save into fBegun; false with Reason when it
  // failed (fBegun is then gone), SourceFailed when the previous file was.
  bool TryWrite(const pugi::xml_document& ADoc, const std::string& AFileName, bool Reuse,
                std::string& Reason, bool& SourceFailed);
  // The last step of a begun save: sync, rename, record.
  bool Commit(std::string& Reason);
  // The begun save failed: its changes are the next save's again.
  void Unbegin();

  struct TBegunSave;
  // The save written and not yet finished, if any.
  std::unique_ptr<TBegunSave> fBegun;
  // How the last finished save ended.
  bool fLastSaveWorked = true;

  // The file written last (closed until one is: a file only read is not a
  // source of pieces), its pieces, and what the file last read or written
  // looked like then (fKnown).
  TOpenFile fWritten;
  // The file the last save replaced, let go at the next save's first step:
  // freeing a large file's room on the disk takes time of its own.
  TOpenFile fRetired;
  TSavedPieces fPieces;
  bool fKnown = false;
  TFileIdentity fIdentity;
  // The document differs from the file read or written last (or there is none).
  bool fChanged = true;
  std::function<void(const std::string&)> fBeforeReplace;
};

}  // namespace vorelan
