// The text of a document as its parse leaves it, settled.
#include "store/lxmldb_parsed_text.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "store/lxmldb_nodes.h"

namespace vorelan {

namespace {

using store_nodes::HasOwnText;

// Asks the processor for the bytes at At, which the code reads soon.
inline void PrefetchBytes(const char* At) {
#if defined(__GNUC__)
  __builtin_prefetch(At);
#else
  static_cast<void>(At);
#endif
}

bool IsXMLSpace(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads a parsed text backwards, from where the node after an element that
// holds no node starts, down to the byte that ended that element's name and
// never below it. What lies between was written after the element's start
// tag, which pugixml leaves as it was written: it writes only a NUL over the
// byte that ends a name ("<x>" leaves "x\0", "<x/>" "x\0>", "<x />"
// "x\0/>") and the values it decodes in place, which stand before; it never
// writes into an end tag, and skips white space between tags unwritten.
class TBackwardReader {
 public:
  TBackwardReader(const TParsedBytes& Bytes, size_t Floor, size_t At)
      : fBytes(Bytes), fFloor(Floor), fAt(At) {}

  void SkipSpace() {
    while (IsXMLSpace(Peek(0))) --fAt;
  }
  // The Back-th byte before the place (0: the one right before it); -1
  // below the floor.
  int Peek(size_t Back) const {
    if (fAt < fFloor + Back + 1) return -1;
    const size_t at = fAt - Back - 1;
    return static_cast<unsigned char>(at + 1 == fBytes.Size ? fBytes.LastByte : fBytes.Data[at]);
  }
  // Steps back over C when it comes next.
  bool Back(char C) {
    if (Peek(0) != static_cast<unsigned char>(C)) return false;
    --fAt;
    return true;
  }
  // Steps back over the white space before the place, then over the end tag
  // "</Name>" (which may hold white space before its ">").
  bool EndTag(const char* Name) {
    SkipSpace();
    if (!Back('>')) return false;
    SkipSpace();
    for (size_t i = std::strlen(Name); i > 0; --i) {
      if (!Back(Name[i - 1])) return false;
    }
    return Back('/') && Back('<');
  }

 private:
  const TParsedBytes& fBytes;
  size_t fFloor;
  size_t fAt;
};

enum class TElementEnd { kUnknown, kEmptyElementTag, kEndTag };

// How an element holding no node was written, read backwards from End,
// where the node after it in document order starts (or where the text
// ends): over the end tags of the elements around it that end first
// (Closed, their names, the outermost first), then its own end. Its name is
// Name, at NameOffset. The ">" of an empty-element tag comes right after "/"
// or the NUL written over it, an end tag's after a name or white space.
// Anything else (a processing instruction, which the parse keeps no node
// of) is unknown.
TElementEnd HowItEnds(const TParsedBytes& Bytes, const char* Name, size_t NameOffset,
                      std::span<const char* const> Closed, size_t End) {
  const size_t floor = NameOffset + std::strlen(Name);
  if (End > Bytes.Size || floor >= End) return TElementEnd::kUnknown;
  TBackwardReader reader(Bytes, floor, End);
  for (const char* around : Closed) {
    if (!reader.EndTag(around)) return TElementEnd::kUnknown;
  }
  reader.SkipSpace();
  if (reader.Peek(0) == '>' && (reader.Peek(1) == '/' || reader.Peek(1) == 0)) {
    return TElementEnd::kEmptyElementTag;
  }
  return reader.EndTag(Name) ? TElementEnd::kEndTag : TElementEnd::kUnknown;
}

// The markup a node of that type starts with, before the place its offset
// names (a text starts right there); none for another node.
const char* OpeningOf(pugi::xml_node_type Type) {
  switch (Type) {
    case pugi::node_pcdata: return "";
    case pugi::node_element: return "<";
    case pugi::node_comment: return "<!--";
    case pugi::node_cdata: return "<![CDATA[";
    default: return nullptr;
  }
}

// Each text node right after another text (a text node, or the text its
// element keeps itself) joins it: what lay between them was not kept.
// Texts come in document order, so a run of them ends as one.
void JoinTexts(const std::vector<pugi::xml_node>& Texts) {
  for (pugi::xml_node text : Texts) {
    pugi::xml_node parent = text.parent();
    pugi::xml_node before = text.previous_sibling();
    if (before.type() == pugi::node_pcdata) {
      before.set_value((std::string(before.value()) + text.value()).c_str());
    } else if (!before && HasOwnText(parent)) {
      parent.text().set((std::string(parent.value()) + text.value()).c_str());
    } else {
      continue;
    }
    parent.remove_child(text);
  }
}

// Each section becomes plain text, joined to the text beside it.
void SectionsToText(const std::vector<pugi::xml_node>& Sections) {
  for (pugi::xml_node section : Sections) {
    pugi::xml_node parent = section.parent();
    const pugi::xml_node before = section.previous_sibling();
    // The text it joins: a text node before it, or the text the element
    // keeps itself when the section is its first child; else a new node.
    const bool ownText = !before && HasOwnText(parent);
    pugi::xml_node text = before;
    if (!ownText && before.type() != pugi::node_pcdata) {
      text = parent.insert_child_before(pugi::node_pcdata, section);
    }
    std::string joined = std::string(ownText ? parent.value() : text.value()) + section.value();
    parent.remove_child(section);
    // A later section beside it finds this text before it.
    const pugi::xml_node after = ownText ? parent.first_child() : text.next_sibling();
    if (after.type() == pugi::node_pcdata) {
      joined += after.value();
      parent.remove_child(after);
    }
    if (ownText) {
      parent.text().set(joined.c_str());
    } else if (joined.empty() &&
               (text.previous_sibling() || text.next_sibling() || HasOwnText(parent))) {
      // Empty beside other nodes, it adds nothing to them.
      parent.remove_child(text);
    } else {
      // All the element holds, even empty: its value.
      text.set_value(joined.c_str());
    }
  }
}

}  // namespace

size_t TParsedText::OffsetOf(const char* At) const {
  const uintptr_t offset = reinterpret_cast<uintptr_t>(At) - fParseBuffer;
  return offset < fBytes->Size ? static_cast<size_t>(offset) : fBytes->Size;
}

void TParsedText::Ended(pugi::xml_node Next, int Depth) {
  fLastIsElement = false;
  TNoNode element{fLastElement,
                  fLastElement.name(),
                  0,
                  fBytes->Size,
                  "",
                  static_cast<uint32_t>(fClosedNames.size()),
                  0};
  element.NameOffset = OffsetOf(element.Name);
  if (Next) {
    // Where Next's markup starts: before its name or its text.
    const pugi::xml_node_type type = Next.type();
    element.Opening = OpeningOf(type);
    const size_t at = OffsetOf(type == pugi::node_element ? Next.name() : Next.value());
    const size_t length = element.Opening != nullptr ? std::strlen(element.Opening) : 0;
    if (element.Opening == nullptr || at < length || at == fBytes->Size) {
      element.Opening = nullptr;
    } else {
      element.End = at - length;
    }
  }
  // The elements around it, from the level of Next down, ended between.
  const size_t first = fClosedNames.size();
  int closed = fLastDepth - Depth;
  for (pugi::xml_node n = fLastElement.parent(); n && closed > 0; n = n.parent(), --closed) {
    fClosedNames.push_back(n.name());
  }
  std::reverse(fClosedNames.begin() + static_cast<std::ptrdiff_t>(first), fClosedNames.end());
  element.ClosedCount = static_cast<uint32_t>(fClosedNames.size() - first);
  fNoNode.push_back(element);
}

void TParsedText::ReadHowTheyEnded() {
  // Each element's bytes lie apart in the buffer, mostly out of the
  // processor's caches: they are asked for a few elements ahead, so that the
  // waits for memory overlap instead of following one another.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < fNoNode.size(); ++i) {
    if (i + kAhead < fNoNode.size()) {
      const TNoNode& ahead = fNoNode[i + kAhead];
      PrefetchBytes(fBytes->Data + ahead.NameOffset);
      PrefetchBytes(fBytes->Data + (ahead.End > 0 ? ahead.End - 1 : 0));
    }
    const TNoNode& element = fNoNode[i];
    // The node after it must start with its markup, or nothing is known.
    const size_t opening = element.Opening != nullptr ? std::strlen(element.Opening) : 0;
    if (element.Opening == nullptr || element.NameOffset == fBytes->Size ||
        element.End + opening > fBytes->Size ||
        std::memcmp(fBytes->Data + element.End, element.Opening, opening) != 0) {
      continue;
    }
    const std::span<const char* const> closed(fClosedNames.data() + element.FirstClosed,
                                              element.ClosedCount);
    if (HowItEnds(*fBytes, element.Name, element.NameOffset, closed, element.End) ==
        TElementEnd::kEndTag) {
      fEmptyValues.push_back(element.Element);
    }
  }
  fNoNode.clear();
  fClosedNames.clear();
}

void TParsedText::FindParseBuffer(pugi::xml_node Root) {
  const std::ptrdiff_t name = Root.offset_debug();
  if (name < 0) {
    // Not parsed from one buffer: nothing is read.
    fBytes = nullptr;
    return;
  }
  fParseBuffer = reinterpret_cast<uintptr_t>(Root.name()) - static_cast<uintptr_t>(name);
}

void TParsedText::LeftTheRoot(pugi::xml_node After) {
  if (fLastIsElement && !HasParsedText(fLastElement)) Ended(After, 0);
}

void TParsedText::Settle() {
  // Before the sections go: one may be where an element ended.
  if (fBytes != nullptr) ReadHowTheyEnded();
  for (pugi::xml_node element : fEmptyValues) {
    if (store_nodes::HoldsNoNode(element)) element.append_child(pugi::node_pcdata);
  }
  JoinTexts(fTexts);
  SectionsToText(fSections);
  fEmptyValues.clear();
  fTexts.clear();
  fSections.clear();
}

}  // namespace vorelan
