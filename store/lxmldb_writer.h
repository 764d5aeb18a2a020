// The catalogue file writer: our own serializer over the pugixml document,
// writing the fixed layout the catalogue check and the other tools read line
// by line, and the walk that describes a new catalogue file in steps.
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

#include "platform/os/file_system.h"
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
  // last checkpoint found it: the lists hold every record, and looking through
  // them for a text node at every checkpoint would cost a walk over all of them.
  // Changed elements leave it.
  std::unordered_map<const void*, int> UpperText;

  void Clear() {
    InOrder.clear();
    Changed.clear();
    Removed.clear();
    UpperText.clear();
  }
};

// A part of a new catalogue file as a walk of the document describes it:
// bytes to write, and runs of the file written last to copy (Bytes empty),
// in file order.
struct TFileSliceItem {
  std::string Bytes;
  uint64_t RunOffset = 0;
  uint64_t RunLength = 0;
};
struct TFileSlice {
  std::vector<TFileSliceItem> Items;
  // The new bytes among them: what the slice holds in memory.
  uint64_t NewBytes = 0;
};

// The whole document in the catalogue layout.
std::string CatalogueXMLToString(const pugi::xml_document& ADoc);

// One record (an element two levels below the root) as the catalogue file
// holds it, less the line ends and indents a reader drops, and with each
// empty value (a leaf holding one empty text node) written as an empty CDATA
// section: it reads back as the same element once its sections are made
// text (store/lxmldb_parsed_text.h).
std::string RecordXML(pugi::xml_node ARecord);

// Text and attribute escaping of the layout, exposed for tests and tools.
std::string EscapeXMLText(std::string_view AText);
std::string EscapeXMLAttribute(std::string_view AValue);

// The catalogue file as the store last wrote it. The records of a catalogue
// (the elements two levels below the root, each child of a list under the
// root) are its pieces: the file keeps where each piece's bytes stand, so
// that a new file needs only the pieces that changed since written anew,
// the others being copied from the previous one. The store tells it of every
// change.
//
// A new file is described by a walk of the document, in steps (Walk), so
// that the program can go on with other work between them; what each step
// describes is written by a TCatalogueFileJob (store/catalogue_file_job.h),
// on another thread, into a new file that then replaces the old one whole.
// The document may change between two steps: a record changed before the
// walk reached it is written as it is then, one changed after as it was;
// either way the change is the next file's too. The file written last stays
// open as the source of the next file's unchanged pieces; the job holds it
// while it runs.
class TCatalogueFile {
 public:
  TCatalogueFile();
  ~TCatalogueFile();
  TCatalogueFile(const TCatalogueFile&) = delete;
  TCatalogueFile& operator=(const TCatalogueFile&) = delete;

  // The document was just read from the file AFile identifies: until it
  // changes, there is nothing to write. Its pieces are not known, so the
  // first file written is written whole.
  void Loaded(const TFileIdentity& AFile);
  // Something at or below Node changed (a text, an attribute, a new child).
  void Changed(pugi::xml_node Node);
  // Node is about to be removed with everything below it.
  void Removing(pugi::xml_node Node);
  // The whole document was replaced: no piece of the file is known any more.
  void DocumentReplaced() { Forget(); }
  // Where the catalogue's name is looked at (the system's file system
  // unless a test wraps it).
  void SetFileSystem(TFileSystem& AFileSystem) { fFileSystem = &AFileSystem; }

  // Whether a new file would differ from the one known to be at AFileName.
  bool Differs(const std::string& AFileName) const { return fChanged || !OnDiskAsKnown(AFileName); }

  // Begins the walk of a new file of ADoc. The walk takes the file written
  // last, when its unchanged pieces can be copied from it: TakeSource gives
  // it to the job that will read it. REQUIRES: no walk under way.
  void BeginWalk(const pugi::xml_document& ADoc);
  bool Walking() const { return fWalk != nullptr; }
  // Describes about Budget more bytes of the file into Slice; true once the
  // walk has reached the document's end. A walk a change above the records
  // broke off (see Abandoned) describes nothing more.
  bool Walk(uint64_t Budget, TFileSlice& Slice);
  // The walk was broken off by a change its position could not survive (a
  // list removed): the file it described is useless.
  bool Abandoned() const;
  // The open file the runs of the walk are copied from, for the job; none
  // when the walk copies nothing. SourceIdentity: what it was when written.
  std::unique_ptr<TFile> TakeSource();
  const TFileIdentity& SourceIdentity() const { return fIdentity; }
  // The bytes the walk has described so far: the new file's size once it
  // has ended.
  uint64_t WalkSize() const;
  // The walk's file is in place: ANewFile (open, for the next walk's runs)
  // with its identity. The pieces it wrote are the known ones from now on,
  // less those changed since the walk passed them.
  void WalkWritten(std::unique_ptr<TFile> ANewFile, const TFileIdentity& AIdentity);
  // The walk's file was not put in place (or the walk was abandoned): the
  // changes it took are the next one's, which writes everything anew.
  void WalkFailed();

 private:
  void Forget();
  // AFileName is the file last read or written, as it was then.
  bool OnDiskAsKnown(const std::string& AFileName) const;
  void Know(const TFileIdentity& AFile);

  TFileSystem* fFileSystem = &SystemFileSystem();
  class TWalk;
  std::unique_ptr<TWalk> fWalk;

  // The file written last (none until one is: a file only read is not a
  // source of pieces), its pieces, and what the file last read or written
  // looked like then.
  std::unique_ptr<TFile> fWritten;
  TSavedPieces fPieces;
  bool fKnown = false;
  TFileIdentity fIdentity;
  // The document differs from the file read or written last (or there is none).
  bool fChanged = true;
};

}  // namespace vorelan
