// The catalogue file writer.
#include "store/lxmldb_writer.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "store/lxmldb_nodes.h"

namespace vorelan {

namespace {

using store_nodes::IsTextNode;

constexpr std::string_view kEol = "\r\n";
// The pieces are the records of a catalogue.
constexpr int kPieceLevel = store_nodes::kRecordLevel;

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

// Where the serialized bytes go: a text kept whole, or the slices of a new
// catalogue file, with runs of the previous file copied in between.
class TSink {
 public:
  // Until a slice is given, the bytes stay in Text().
  void SetSlice(TFileSlice* Slice) { fSlice = Slice; }

  void Add(std::string_view Bytes) {
    fOffset += Bytes.size();
    if (fSlice == nullptr) {
      fText.append(Bytes);
      return;
    }
    if (fSlice->Items.empty() || fSlice->Items.back().Bytes.empty()) fSlice->Items.emplace_back();
    fSlice->Items.back().Bytes.append(Bytes);
    fSlice->NewBytes += Bytes.size();
  }
  void Add(char Byte) { Add(std::string_view(&Byte, 1)); }
  // Where the next byte will stand in the output.
  uint64_t Offset() const { return fOffset; }

  // Copies Length bytes of the previous file from SourceOffset, after what
  // was added so far; neighbouring runs are copied as one.
  void Copy(uint64_t SourceOffset, uint64_t Length) {
    assert(fSlice != nullptr && Length > 0);
    fOffset += Length;
    if (!fSlice->Items.empty()) {
      TFileSliceItem& last = fSlice->Items.back();
      if (last.Bytes.empty() && last.RunOffset + last.RunLength == SourceOffset) {
        last.RunLength += Length;
        return;
      }
    }
    fSlice->Items.push_back({{}, SourceOffset, Length});
  }
  std::string& Text() { return fText; }
  // Without the line ends and indents, which a reader drops: the same
  // document in fewer bytes.
  void SetCompact() { fCompact = true; }
  bool Compact() const { return fCompact; }

 private:
  bool fCompact = false;
  TFileSlice* fSlice = nullptr;
  std::string fText;
  uint64_t fOffset = 0;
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

void AddEol(TSink& Out) {
  if (!Out.Compact()) Out.Add(kEol);
}

void AddIndent(TSink& Out, int Level) {
  if (Out.Compact()) return;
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

// The empty value in a log's image. Written as nothing between the tags, as
// the catalogue file holds it, it would read back as no node at all: the
// images are parsed into the document, where no parsed text is left to tell
// "<x></x>" from "<x/>" (see store/lxmldb_parsed_text.h), and the replay
// makes an empty section that is all its element holds an empty text.
constexpr std::string_view kEmptySection = "<![CDATA[]]>";

// The text node is empty and all its element holds.
bool IsEmptyValue(pugi::xml_node Text) {
  return *Text.value() == 0 && !Text.previous_sibling() && !Text.next_sibling() &&
         !store_nodes::HasOwnText(Text.parent());
}

// What a walk knows of the pieces of the previous file: their order and
// places, and which changed or went since that file was written (Changed and
// Removed), or since the walk began (Live).
struct TOldPieces {
  const std::vector<TSavedPiece>* InOrder = nullptr;
  const std::unordered_set<const void*>* Changed = nullptr;
  const std::unordered_set<const void*>* Removed = nullptr;
  const TSavedPieces* Live = nullptr;

  bool WasChanged(const void* Node) const {
    return Changed->count(Node) != 0 || Live->Changed.count(Node) != 0;
  }
  bool WasRemoved(const void* Node) const {
    return Removed->count(Node) != 0 || Live->Removed.count(Node) != 0;
  }
  bool AnyRemoved() const { return !Removed->empty() || !Live->Removed.empty(); }
};

// Writes one element tree in the layout, walking it without recursion, in
// one go (Write) or in steps that stop between records (Start, then Run).
// With Old, the pieces (non-inline elements at kPieceLevel) that stand
// unchanged in the source file are copied from it instead of being written;
// with New, every piece's place in the new output is recorded.
class TTreeWriter {
 public:
  TTreeWriter(TSink& Out, const TOldPieces* Old, std::vector<TSavedPiece>* New,
              std::unordered_map<const void*, int>* UpperText)
      : fOut(Out), fOld(Old), fNew(New), fUpperText(UpperText) {}

  // Top stands at TopLevel below the root element (0: it is the root).
  void Write(pugi::xml_node Top, int TopLevel = 0) {
    Start(Top, TopLevel);
    Run([] { return false; });
  }
  void Start(pugi::xml_node Top, int TopLevel) {
    fTop = fNode = Top;
    fLevel = TopLevel;
    fMode = TMode::Enter;
  }
  // Writes on until the tree is done (true), or until Stop, asked before
  // each element at or above the pieces' level, says to stop there (false).
  template <typename TStop>
  bool Run(TStop Stop) {
    while (true) {
      switch (fMode) {
        case TMode::Enter:
          if (!Inline() && fLevel <= kPieceLevel && Stop()) return false;
          if (Enter(fNode, fLevel)) {
            fNode = fNode.first_child();
            ++fLevel;
          } else {
            fMode = TMode::After;
          }
          break;
        case TMode::After:
          if (fNode == fTop) return true;
          if (const pugi::xml_node next = fNode.next_sibling()) {
            fNode = next;
            fMode = TMode::Enter;
          } else {
            fNode = fNode.parent();
            --fLevel;
            fMode = TMode::Closing;
          }
          break;
        case TMode::Closing:
          Close(fNode, fLevel);
          fMode = TMode::After;
          break;
      }
    }
  }
  // While stopped: Node is about to be removed. The element that was next
  // gives way to what follows it; an element above it takes the walk's
  // place with it (Broken).
  void Removing(pugi::xml_node Node) {
    if (Node == fNode) {
      if (const pugi::xml_node next = Node.next_sibling()) {
        fNode = next;
      } else if (const pugi::xml_node previous = Node.previous_sibling()) {
        fNode = previous;
        fMode = TMode::After;
      } else {
        fNode = Node.parent();
        --fLevel;
        fMode = TMode::Closing;
      }
      return;
    }
    for (pugi::xml_node n = fNode.parent(); n; n = n.parent()) {
      if (n == Node) fBroken = true;
    }
  }
  bool Broken() const { return fBroken; }

 private:
  enum class TMode { Enter, After, Closing };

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
          AddEol(fOut);
        }
      }
      if (ownText) AddText(fOut, n.value());
      if (first) return true;
      Close(n, Level);
      return false;
    }
    if (IsTextNode(n)) {
      if (Inline() && fOut.Compact() && IsEmptyValue(n)) {
        fOut.Add(kEmptySection);
      } else if (Inline()) {
        AddText(fOut, n.value());
      }
    } else if (type == pugi::node_comment) {
      if (!Inline()) AddIndent(fOut, Level);
      AddComment(fOut, n);
      if (!Inline()) AddEol(fOut);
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
    AddEol(fOut);
    if (Level == kPieceLevel && fNew != nullptr) {
      fNew->push_back({n.internal_object(), fPieceStart, fOut.Offset() - fPieceStart});
    }
  }

  // The pieces come in the order of the last save, less the removed ones;
  // a piece met out of that order is new.
  bool CopyPiece(pugi::xml_node n) {
    const std::vector<TSavedPiece>& old = *fOld->InOrder;
    const bool anyRemoved = fOld->AnyRemoved();
    while (fCursor < old.size() && anyRemoved && fOld->WasRemoved(old[fCursor].Node)) ++fCursor;
    if (fCursor == old.size() || old[fCursor].Node != n.internal_object()) return false;
    const TSavedPiece& piece = old[fCursor++];
    if (fOld->WasChanged(piece.Node)) return false;
    fOut.Copy(piece.Offset, piece.Length);
    if (fNew != nullptr) fNew->push_back({piece.Node, fPieceStart, piece.Length});
    return true;
  }

  TSink& fOut;
  const TOldPieces* fOld;
  std::vector<TSavedPiece>* fNew;
  std::unordered_map<const void*, int>* fUpperText;
  size_t fCursor = 0;
  uint64_t fPieceStart = 0;
  // The level of the element whose content is being written on its line.
  int fInlineFrom = -1;
  pugi::xml_node fTop;
  pugi::xml_node fNode;
  int fLevel = 0;
  TMode fMode = TMode::Enter;
  bool fBroken = false;
};

// The XML declaration the layout starts with.
void WriteDeclaration(const pugi::xml_document& ADoc, TSink& Out) {
  pugi::xml_node decl;
  for (pugi::xml_node c = ADoc.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_declaration) decl = c;
  }
  Out.Add("<?xml version=\"" + DeclaredVersion(decl) + "\" encoding=\"utf-8\"");
  const std::string standalone = decl ? decl.attribute("standalone").value() : "";
  if (standalone == "yes" || standalone == "no") Out.Add(" standalone=\"" + standalone + "\"");
  Out.Add("?>");
  Out.Add(kEol);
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
  WriteDeclaration(ADoc, out);
  for (pugi::xml_node c = ADoc.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) {
      TTreeWriter(out, nullptr, nullptr, nullptr).Write(c);
    } else if (c.type() == pugi::node_comment) {
      AddComment(out, c);
      out.Add(kEol);
    }
  }
  return std::move(out.Text());
}

std::string RecordXML(pugi::xml_node ARecord) {
  TSink out;
  out.SetCompact();
  TTreeWriter(out, nullptr, nullptr, nullptr).Write(ARecord, kPieceLevel);
  return std::move(out.Text());
}

// ---- The walk of a new file ------------------------------------------------------

// The most records one step of a walk passes, copied or written: a step
// takes a few milliseconds at most, even over a million records.
constexpr size_t kMaxRecordsPerStep = 20000;

// One walk of the document: the declaration, then each child of the
// document, the elements through a tree writer that stops between records.
class TCatalogueFile::TWalk {
 public:
  TWalk(const pugi::xml_document& ADoc, TSavedPieces& Live, bool Reuse)
      : fDoc(ADoc), fLive(Live), fReuse(Reuse) {
    if (Reuse) {
      fOldInOrder.swap(Live.InOrder);
      fOldChanged.swap(Live.Changed);
      fOldRemoved.swap(Live.Removed);
      fOld = {&fOldInOrder, &fOldChanged, &fOldRemoved, &Live};
    }
    fWritten.reserve(fOldInOrder.size() + 16);
  }

  bool Step(uint64_t Budget, TFileSlice& Slice) {
    if (fTree && fTree->Broken()) return true;
    fSink.SetSlice(&Slice);
    size_t records = 0;
    const auto stop = [&] { return Slice.NewBytes >= Budget || ++records > kMaxRecordsPerStep; };
    if (!fStarted) {
      fStarted = true;
      WriteDeclaration(fDoc, fSink);
      fNext = fDoc.first_child();
    }
    while (true) {
      if (fTree) {
        if (!fTree->Run(stop)) return false;
        fTree.reset();
      }
      if (!fNext) return true;
      const pugi::xml_node top = fNext;
      fNext = fNext.next_sibling();
      if (top.type() == pugi::node_element) {
        fTree.emplace(fSink, fReuse ? &fOld : nullptr, &fWritten, &fLive.UpperText);
        fTree->Start(top, 0);
      } else if (top.type() == pugi::node_comment) {
        AddComment(fSink, top);
        fSink.Add(kEol);
      }
    }
  }
  void Removing(pugi::xml_node Node) {
    if (Node == fNext) fNext = fNext.next_sibling();
    if (fTree) fTree->Removing(Node);
  }
  bool Broken() const { return fTree && fTree->Broken(); }
  uint64_t Size() const { return fSink.Offset(); }
  std::vector<TSavedPiece>& Written() { return fWritten; }

 private:
  const pugi::xml_document& fDoc;
  TSavedPieces& fLive;
  const bool fReuse;
  std::vector<TSavedPiece> fOldInOrder;
  std::unordered_set<const void*> fOldChanged;
  std::unordered_set<const void*> fOldRemoved;
  TOldPieces fOld;
  std::vector<TSavedPiece> fWritten;
  TSink fSink;
  std::optional<TTreeWriter> fTree;
  pugi::xml_node fNext;
  bool fStarted = false;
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
  return fKnown && fFileSystem->IdentityOf(AFileName, onDisk) && onDisk.SameFileAs(fIdentity) &&
         onDisk.SameSizeAndTime(fIdentity);
}

void TCatalogueFile::Changed(pugi::xml_node Node) {
  fChanged = true;
  // With no file written to copy pieces from and no walk under way, the
  // next walk writes every piece anew and clears what would be noted here
  // (every change between a load and the first save, a rebuild's replay).
  if (!fWritten && !fWalk) return;
  if (const pugi::xml_node piece = PieceOf(Node)) {
    fPieces.Changed.insert(piece.internal_object());
  } else {
    fPieces.UpperText.erase(Node.internal_object());
  }
}

void TCatalogueFile::Removing(pugi::xml_node Node) {
  fChanged = true;
  if (fWalk) fWalk->Removing(Node);
  const pugi::xml_node piece = PieceOf(Node);
  if (!piece) {
    // Every piece below may go with it, and its node come back as a new one.
    fPieces.Clear();
  } else if (piece == Node) {
    fPieces.Removed.insert(piece.internal_object());
  } else {
    fPieces.Changed.insert(piece.internal_object());
  }
}

void TCatalogueFile::Forget() {
  fPieces.Clear();
  fWritten.reset();
  fChanged = true;
}

void TCatalogueFile::BeginWalk(const pugi::xml_document& ADoc) {
  assert(!fWalk);
  // The previous file's runs are copied only from the file as it was
  // written: anything else that wrote to it since makes it no source.
  TFileIdentity now;
  const bool reuse = fWritten && fWritten->Identity(now) && now.SameSizeAndTime(fIdentity);
  if (!reuse) {
    fPieces.Clear();
    fWritten.reset();
  }
  fWalk = std::make_unique<TWalk>(ADoc, fPieces, reuse);
  fChanged = false;
}

bool TCatalogueFile::Walk(uint64_t Budget, TFileSlice& Slice) {
  assert(fWalk);
  return fWalk->Step(Budget, Slice);
}

bool TCatalogueFile::Abandoned() const { return fWalk && fWalk->Broken(); }

std::unique_ptr<TFile> TCatalogueFile::TakeSource() { return std::move(fWritten); }

uint64_t TCatalogueFile::WalkSize() const { return fWalk ? fWalk->Size() : 0; }

void TCatalogueFile::WalkWritten(std::unique_ptr<TFile> ANewFile, const TFileIdentity& AIdentity) {
  assert(fWalk && !fWalk->Broken());
  // The pieces changed or removed since the walk began are the live ones,
  // still recorded against the new file.
  fPieces.InOrder.swap(fWalk->Written());
  fWalk.reset();
  fWritten = std::move(ANewFile);
  Know(AIdentity);
}

void TCatalogueFile::WalkFailed() {
  fWalk.reset();
  // The file written last went to the job: the next file is written whole.
  Forget();
}

}  // namespace vorelan
