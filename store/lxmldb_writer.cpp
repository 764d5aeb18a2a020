// The catalogue file writer.
#include "store/lxmldb_writer.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/os/atomic_file.h"
#include "store/lxmldb_nodes.h"

namespace vorelan {

namespace {

using store_nodes::IsTextNode;

constexpr std::string_view kEol = "\r\n";
// The pieces are the records of a catalogue.
constexpr int kPieceLevel = store_nodes::kRecordLevel;
// Bytes gathered before they go to the file.
constexpr size_t kChunk = size_t(1) << 20;
// Bytes a step of a save writes, hands to the disk or waits for: a few
// milliseconds of the server's time each.
constexpr uint64_t kSaveStepBytes = uint64_t{8} << 20;

bool IsXMLSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void AppendCharRef(std::string& out, unsigned char c) {
  out += "&#";
  out += std::to_string(c);
  out += ';';
}

// A version is written back only when it looks like one ("1.0", "1.1").
std::string DeclaredVersion(pugi::xml_node decl) {
  const std::string version = decl ? decl.attribute("version").value() : "";
  if (version.empty() || version.find_first_not_of("0123456789.") != std::string::npos)
    return "1.0";
  return version;
}

// Where the serialized bytes go: a text kept whole, or a new catalogue file
// fed a chunk at a time, with runs of the previous file copied in between.
class TSink {
 public:
  // Without File, the bytes stay in Text().
  explicit TSink(TAtomicFileWriter* File = nullptr, const TOpenFile* Source = nullptr)
      : fFile(File), fSource(Source) {
    if (fFile != nullptr) fBuffer.reserve(kChunk + kChunk / 4);
  }

  void Add(std::string_view Bytes) { fBuffer.append(Bytes); }
  void Add(char Byte) { fBuffer.push_back(Byte); }
  // Where the next byte will stand in the output.
  uint64_t Offset() const {
    return (fFile != nullptr ? fFile->Size() : 0) + fCopyLength + fBuffer.size();
  }

  // Copies Length bytes of the source file from SourceOffset, after what
  // was added so far; neighbouring runs are copied as one.
  void Copy(uint64_t SourceOffset, uint64_t Length) {
    assert(fFile != nullptr && fSource != nullptr && Length > 0);
    if (!fBuffer.empty()) Send();
    if (fCopyLength > 0 && fCopyFrom + fCopyLength == SourceOffset) {
      fCopyLength += Length;
      return;
    }
    RunCopy();
    fCopyFrom = SourceOffset;
    fCopyLength = Length;
  }
  void MaybeFlush() {
    if (fFile != nullptr && fBuffer.size() >= kChunk) Send();
  }
  void Finish() {
    if (fFile != nullptr) Send();
  }
  std::string& Text() { return fBuffer; }

 private:
  void Send() {
    RunCopy();
    fFile->Write(fBuffer);
    fBuffer.clear();
  }
  void RunCopy() {
    if (fCopyLength > 0) fFile->Copy(*fSource, fCopyFrom, fCopyLength);
    fCopyLength = 0;
  }

  TAtomicFileWriter* fFile;
  const TOpenFile* fSource;
  std::string fBuffer;
  uint64_t fCopyFrom = 0;
  uint64_t fCopyLength = 0;
};

// Whether Byte is written as an entity or a character reference rather than
// as itself, in a text or in an attribute value. Tabs and line ends are
// referenced in attribute values, where readers would turn them into spaces.
bool NeedsEscape(char Byte, bool InAttribute) {
  const unsigned char c = static_cast<unsigned char>(Byte);
  return Byte == '&' || Byte == '<' || Byte == '>' || (InAttribute && Byte == '"') || c == 0x7F ||
         (c < 0x20 && (InAttribute || Byte != '\t'));
}

bool AnyNeedsEscape(std::string_view Text, bool InAttribute) {
  return std::any_of(Text.begin(), Text.end(),
                     [InAttribute](char c) { return NeedsEscape(c, InAttribute); });
}

// Text with its entities and references; with ReferenceSpaces, white space
// too.
std::string Escaped(std::string_view Text, bool InAttribute, bool ReferenceSpaces) {
  std::string out;
  out.reserve(Text.size());
  for (const char ch : Text) {
    if (ch == '&') {
      out += "&amp;";
    } else if (ch == '<') {
      out += "&lt;";
    } else if (ch == '>') {
      out += "&gt;";
    } else if (ch == '"' && InAttribute) {
      out += "&quot;";
    } else if (NeedsEscape(ch, InAttribute) || (ReferenceSpaces && IsXMLSpace(ch))) {
      AppendCharRef(out, static_cast<unsigned char>(ch));
    } else {
      out += ch;
    }
  }
  return out;
}

// Most values need no escape: those are written without a copy.
void AddText(TSink& Out, std::string_view Text) {
  if (!Text.empty() && !IsXMLSpace(Text.front()) && !AnyNeedsEscape(Text, false)) {
    Out.Add(Text);
  } else {
    Out.Add(EscapeXMLText(Text));
  }
}

void AddAttributeValue(TSink& Out, std::string_view Value) {
  if (AnyNeedsEscape(Value, true)) {
    Out.Add(EscapeXMLAttribute(Value));
  } else {
    Out.Add(Value);
  }
}

void AddIndent(TSink& Out, int Level) {
  static const std::string spaces(64, ' ');
  for (size_t left = size_t(Level) * 2; left > 0;) {
    const size_t n = left < spaces.size() ? left : spaces.size();
    Out.Add(std::string_view(spaces).substr(0, n));
    left -= n;
  }
}

void AddStartTag(TSink& Out, pugi::xml_node n) {
  Out.Add('<');
  Out.Add(n.name());
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    Out.Add(' ');
    Out.Add(a.name());
    Out.Add("=\"");
    AddAttributeValue(Out, a.value());
    Out.Add('"');
  }
}

void AddEndTag(TSink& Out, pugi::xml_node n) {
  Out.Add("</");
  Out.Add(n.name());
  Out.Add('>');
}

void AddComment(TSink& Out, pugi::xml_node n) {
  Out.Add("<!--");
  Out.Add(n.value());
  Out.Add("-->");
}

// Writes one element tree in the layout, walking it without recursion.
// With Old, the pieces (non-inline elements at kPieceLevel) that stand
// unchanged in the source file are copied from it instead of being written;
// with New, every piece's place in the new output is recorded.
class TTreeWriter {
 public:
  TTreeWriter(TSink& Out, const TSavedPieces* Old, std::vector<TSavedPiece>* New,
              std::unordered_map<const void*, int>* UpperText)
      : fOut(Out), fOld(Old), fNew(New), fUpperText(UpperText) {}

  // Top stands at TopLevel below the root element (0: it is the root).
  void Write(pugi::xml_node Top, int TopLevel = 0) {
    pugi::xml_node n = Top;
    int level = TopLevel;
    while (true) {
      if (Enter(n, level)) {
        n = n.first_child();
        ++level;
        continue;
      }
      while (n != Top && !n.next_sibling()) {
        n = n.parent();
        --level;
        Close(n, level);
      }
      if (n == Top) return;
      n = n.next_sibling();
    }
  }

 private:
  bool Inline() const { return fInlineFrom >= 0; }

  // Writes what comes before the children of n; true when they follow.
  bool Enter(pugi::xml_node n, int Level) {
    const pugi::xml_node_type type = n.type();
    if (type == pugi::node_element) {
      if (!Inline() && Level == kPieceLevel) {
        fPieceStart = fOut.Offset();
        if (fOld != nullptr && CopyPiece(n)) return false;
      }
      if (!Inline()) AddIndent(fOut, Level);
      AddStartTag(fOut, n);
      const int text = TextOf(n, Level);
      const bool ownText = text == kOwnText;
      const pugi::xml_node first = n.first_child();
      if (!ownText && !first) {
        fOut.Add("/>");
        if (!Inline()) Ended(n, Level);
        return false;
      }
      fOut.Add('>');
      if (!Inline()) {
        if (text) {
          fInlineFrom = Level;
        } else {
          fOut.Add(kEol);
        }
      }
      if (ownText) AddText(fOut, n.value());
      if (first) return true;
      Close(n, Level);
      return false;
    }
    if (IsTextNode(n)) {
      if (Inline()) AddText(fOut, n.value());
    } else if (type == pugi::node_comment) {
      if (!Inline()) AddIndent(fOut, Level);
      AddComment(fOut, n);
      if (!Inline()) fOut.Add(kEol);
    }
    return false;
  }

  enum { kNoText, kOwnText, kChildText };

  // Whether the element keeps its own text, else holds a text node, else none.
  int TextOf(pugi::xml_node n, int Level) {
    if (fUpperText == nullptr || Level >= kPieceLevel || Inline()) return FindText(n);
    const auto [it, added] = fUpperText->try_emplace(n.internal_object(), kNoText);
    if (added) it->second = FindText(n);
    return it->second;
  }
  static int FindText(pugi::xml_node n) {
    const pugi::xml_node text = n.text().data();
    return !text ? kNoText : text == n ? kOwnText : kChildText;
  }

  void Close(pugi::xml_node n, int Level) {
    if (Inline() && Level > fInlineFrom) {
      AddEndTag(fOut, n);
      return;
    }
    if (Inline()) {
      fInlineFrom = -1;
    } else {
      AddIndent(fOut, Level);
    }
    AddEndTag(fOut, n);
    Ended(n, Level);
  }

  // n and its line end are written.
  void Ended(pugi::xml_node n, int Level) {
    fOut.Add(kEol);
    if (Level > kPieceLevel) return;
    if (Level == kPieceLevel && fNew != nullptr) {
      fNew->push_back({n.internal_object(), fPieceStart, fOut.Offset() - fPieceStart});
    }
    fOut.MaybeFlush();
  }

  // The pieces come in the order of the last save, less the removed ones;
  // a piece met out of that order is new.
  bool CopyPiece(pugi::xml_node n) {
    const std::vector<TSavedPiece>& old = fOld->InOrder;
    const bool anyRemoved = !fOld->Removed.empty();
    while (fCursor < old.size() && anyRemoved && fOld->Removed.count(old[fCursor].Node) != 0) {
      ++fCursor;
    }
    if (fCursor == old.size() || old[fCursor].Node != n.internal_object()) return false;
    const TSavedPiece& piece = old[fCursor++];
    if (!fOld->Changed.empty() && fOld->Changed.count(piece.Node) != 0) return false;
    fOut.Copy(piece.Offset, piece.Length);
    assert(fOut.Offset() == fPieceStart + piece.Length);
    if (fNew != nullptr) fNew->push_back({piece.Node, fPieceStart, piece.Length});
    fOut.MaybeFlush();
    return true;
  }

  TSink& fOut;
  const TSavedPieces* fOld;
  std::vector<TSavedPiece>* fNew;
  std::unordered_map<const void*, int>* fUpperText;
  size_t fCursor = 0;
  uint64_t fPieceStart = 0;
  // The level of the element whose content is being written on its line.
  int fInlineFrom = -1;
};

void WriteDocument(const pugi::xml_document& ADoc, TSink& Out, const TSavedPieces* Old,
                   std::vector<TSavedPiece>* New, std::unordered_map<const void*, int>* UpperText) {
  pugi::xml_node decl;
  for (pugi::xml_node c = ADoc.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_declaration) decl = c;
  }
  Out.Add("<?xml version=\"" + DeclaredVersion(decl) + "\" encoding=\"utf-8\"");
  const std::string standalone = decl ? decl.attribute("standalone").value() : "";
  if (standalone == "yes" || standalone == "no") Out.Add(" standalone=\"" + standalone + "\"");
  Out.Add("?>");
  Out.Add(kEol);
  for (pugi::xml_node c = ADoc.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) {
      TTreeWriter(Out, Old, New, UpperText).Write(c);
    } else if (c.type() == pugi::node_comment) {
      AddComment(Out, c);
      Out.Add(kEol);
    }
  }
}

// Pieces that can stand in a file of FileSize bytes as a save leaves them:
// each holds bytes, after the one before it, within the file.
[[maybe_unused]] bool PiecesFit(const std::vector<TSavedPiece>& Pieces, uint64_t FileSize) {
  uint64_t end = 0;
  for (const TSavedPiece& piece : Pieces) {
    if (piece.Length == 0 || piece.Offset < end || piece.Length > FileSize - piece.Offset ||
        piece.Offset > FileSize) {
      return false;
    }
    end = piece.Offset + piece.Length;
  }
  return true;
}

// The element at kPieceLevel that holds Node (or is it); none above that level.
pugi::xml_node PieceOf(pugi::xml_node Node) {
  pugi::xml_node line[kPieceLevel + 2];
  int count = 0;
  // Keeps the last kPieceLevel + 2 nodes of the climb: the document ends it.
  for (pugi::xml_node n = Node; n; n = n.parent()) {
    if (count == kPieceLevel + 2) {
      for (int i = 1; i < count; ++i) line[i - 1] = line[i];
      --count;
    }
    line[count++] = n;
  }
  // line[count - 1] is the document, line[count - 2] the root element.
  return count == kPieceLevel + 2 ? line[0] : pugi::xml_node();
}

}  // namespace

std::string EscapeXMLText(std::string_view AText) {
  // A text made only of white space would be dropped by the reader: write it
  // as character references so it survives.
  const bool onlySpace = !AText.empty() && std::all_of(AText.begin(), AText.end(),
                                                       [](char c) { return IsXMLSpace(c); });
  return Escaped(AText, false, onlySpace);
}

std::string EscapeXMLAttribute(std::string_view AValue) { return Escaped(AValue, true, false); }

std::string CatalogueXMLToString(const pugi::xml_document& ADoc) {
  TSink out;
  WriteDocument(ADoc, out, nullptr, nullptr, nullptr);
  return std::move(out.Text());
}

std::string RecordXML(pugi::xml_node ARecord) {
  TSink out;
  TTreeWriter(out, nullptr, nullptr, nullptr).Write(ARecord, kPieceLevel);
  return std::move(out.Text());
}

// ---- The file on disk ----------------------------------------------------------

// A save between its two steps: the new file, written, and what it took from
// the bookkeeping (the pieces it wrote anew, which later changes must not be
// mixed with).
struct TCatalogueFile::TBegunSave {
  TAtomicFileWriter File;
  std::vector<TSavedPiece> Written;
  uint64_t Size = 0;
  std::unordered_set<const void*> Changed;
  std::unordered_set<const void*> Removed;
  // The records were forgotten since (a list removed whole): the written
  // pieces may name nodes that are gone.
  bool PiecesStale = false;
  // Runs of the previous file are copied: it must not change before they are.
  bool CopiesPrevious = false;
  enum class TPhase { Writing, Retiring, Syncing } Phase = TPhase::Writing;
  std::string FileName;
};

TCatalogueFile::TCatalogueFile() = default;
TCatalogueFile::~TCatalogueFile() = default;

void TCatalogueFile::Loaded(const TFileIdentity& AFile) {
  Know(AFile);
  fChanged = false;
}

void TCatalogueFile::Know(const TFileIdentity& AFile) {
  fKnown = true;
  fIdentity = AFile;
}

bool TCatalogueFile::OnDiskAsKnown(const std::string& AFileName) const {
  TFileIdentity onDisk;
  return fKnown && IdentityOf(AFileName, onDisk) && onDisk.SameFileAs(fIdentity) &&
         onDisk.SameSizeAndTime(fIdentity);
}

void TCatalogueFile::Changed(pugi::xml_node Node) {
  fChanged = true;
  if (const pugi::xml_node piece = PieceOf(Node)) {
    fPieces.Changed.insert(piece.internal_object());
  } else {
    fPieces.UpperText.erase(Node.internal_object());
  }
}

void TCatalogueFile::Removing(pugi::xml_node Node) {
  fChanged = true;
  const pugi::xml_node piece = PieceOf(Node);
  if (!piece) {
    // Every piece below may go with it, and its node come back as a new one.
    fPieces.Clear();
    if (fBegun) fBegun->PiecesStale = true;
  } else if (piece == Node) {
    fPieces.Removed.insert(piece.internal_object());
  } else {
    fPieces.Changed.insert(piece.internal_object());
  }
}

void TCatalogueFile::Forget() {
  fPieces.Clear();
  fChanged = true;
}

bool TCatalogueFile::WrittenFileUnchanged() const {
  TFileIdentity now;
  return fWritten.IsOpen() && fWritten.Identity(now) && now.SameSizeAndTime(fIdentity);
}

bool TCatalogueFile::Save(const pugi::xml_document& ADoc, const std::string& AFileName,
                          std::string& Reason) {
  return BeginSave(ADoc, AFileName, Reason) && FinishSave(Reason);
}

bool TCatalogueFile::BeginSave(const pugi::xml_document& ADoc, const std::string& AFileName,
                               std::string& Reason) {
  // Whatever became of it, this save writes every change the earlier one
  // held, since a failed one hands them back.
  if (fBegun) FinishSave(Reason);
  Reason.clear();
  if (!fChanged && OnDiskAsKnown(AFileName)) {
    fLastSaveWorked = true;
    return true;
  }
  const bool reuse = WrittenFileUnchanged();
  if (!reuse) fPieces.Clear();
  bool sourceFailed = false;
  bool written = TryWrite(ADoc, AFileName, reuse, Reason, sourceFailed);
  if (!written && sourceFailed) {
    // The previous file let us down: write everything from the document.
    Forget();
    written = TryWrite(ADoc, AFileName, false, Reason, sourceFailed);
  }
  if (!written) {
    fLastSaveWorked = false;
    return false;
  }
  // From here on, the bookkeeping gathers the next save's changes.
  fBegun->Changed.swap(fPieces.Changed);
  fBegun->Removed.swap(fPieces.Removed);
  fBegun->FileName = AFileName;
  fChanged = false;
  return true;
}

bool TCatalogueFile::TryWrite(const pugi::xml_document& ADoc, const std::string& AFileName,
                              bool Reuse, std::string& Reason, bool& SourceFailed) {
  fBegun = std::make_unique<TBegunSave>();
  TAtomicFileWriter& file = fBegun->File;
  if (!file.Open(AFileName, Reason)) {
    fBegun.reset();
    return false;
  }
  std::vector<TSavedPiece>& written = fBegun->Written;
  written.reserve(fPieces.InOrder.size() + 16);
  // The pieces copied come from the file last written, as its save left it.
  assert(!Reuse || PiecesFit(fPieces.InOrder, fIdentity.Size));
  // With runs to copy, the walk only describes the file: the steps write it.
  fBegun->CopiesPrevious = Reuse;
  if (Reuse) file.QueueWork();
  TSink out(&file, Reuse ? &fWritten : nullptr);
  WriteDocument(ADoc, out, Reuse ? &fPieces : nullptr, &written, &fPieces.UpperText);
  out.Finish();
  fBegun->Size = out.Offset();
  SourceFailed = file.SourceFailed();
  if (SourceFailed) {
    // Abandoned: the writer's end removes the temporary file.
    fBegun.reset();
    Reason = "lecture du catalogue précédent";
    return false;
  }
  return true;
}

TSaveStep TCatalogueFile::ContinueSave(std::string& Reason) {
  if (!fBegun) return fLastSaveWorked ? TSaveStep::Saved : TSaveStep::Failed;
  TBegunSave& begun = *fBegun;
  switch (begun.Phase) {
    case TBegunSave::TPhase::Writing:
      if (!begun.File.WriteSome(kSaveStepBytes)) return TSaveStep::Next;
      begun.Phase = TBegunSave::TPhase::Retiring;
      if (begun.CopiesPrevious && !begun.File.SourceFailed() && !WrittenFileUnchanged()) {
        // Something wrote to the previous file while its runs were copied.
        Reason = "lecture du catalogue précédent : modifié pendant l'enregistrement";
        Unbegin();
        Forget();
        fLastSaveWorked = false;
        return TSaveStep::Failed;
      }
      return TSaveStep::Next;
    case TBegunSave::TPhase::Retiring:
      fRetired.Close();
      begun.Phase = TBegunSave::TPhase::Syncing;
      return TSaveStep::Going;
    case TBegunSave::TPhase::Syncing:
      if (!begun.File.WaitForSome(kSaveStepBytes)) return TSaveStep::Next;
      break;
  }
  return Commit(Reason) ? TSaveStep::Saved : TSaveStep::Failed;
}

bool TCatalogueFile::FinishSave(std::string& Reason) {
  TSaveStep step = ContinueSave(Reason);
  while (step == TSaveStep::Next || step == TSaveStep::Going) step = ContinueSave(Reason);
  return step == TSaveStep::Saved;
}

bool TCatalogueFile::Commit(std::string& Reason) {
  if (fBeforeReplace) fBeforeReplace(fBegun->FileName);
  TAtomicFileWriter& file = fBegun->File;
  TOpenFile replaced = file.CommitKeepingOpen(Reason);
  if (!replaced.IsOpen() && file.TargetBusy()) {
    // A system that cannot replace a file held open: the previous file,
    // whose pieces are copied by now, is let go first.
    fWritten.Close();
    replaced = file.CommitKeepingOpen(Reason);
  }
  if (!replaced.IsOpen()) {
    const bool sourceFailed = file.SourceFailed();
    Unbegin();
    if (sourceFailed) {
      // The previous file let us down: the next save writes everything.
      Reason = "lecture du catalogue précédent : " + Reason;
      Forget();
    }
    fLastSaveWorked = false;
    return false;
  }
  TFileIdentity identity;
  replaced.Identity(identity);
  // Written whole (a failed write stops counting): the pieces recorded lie
  // within the file as it now stands.
  assert(identity.Size == fBegun->Size && PiecesFit(fBegun->Written, fBegun->Size));
  fRetired = std::exchange(fWritten, std::move(replaced));
  Know(identity);
  if (fBegun->PiecesStale) {
    fPieces.Clear();
  } else {
    // The changes since the begin stay recorded against the new file.
    fPieces.InOrder.swap(fBegun->Written);
  }
  fBegun.reset();
  fLastSaveWorked = true;
  return true;
}

void TCatalogueFile::Unbegin() {
  fPieces.Changed.merge(fBegun->Changed);
  fPieces.Removed.merge(fBegun->Removed);
  fChanged = true;
  fBegun.reset();
}

}  // namespace vorelan
