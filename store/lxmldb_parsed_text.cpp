// The text of a document as its parse leaves it, settled.
#include "store/lxmldb_parsed_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "store/lxmldb_nodes.h"

namespace vorelan {

namespace {

using store_nodes::HasOwnText;

// A place in the parsed text that is not known.
constexpr size_t kNowhere = static_cast<size_t>(-1);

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

// How Element, which holds no node, was written, read backwards from End,
// where the node after it in document order starts (or where the text
// ends): over the end tags of the elements around it that end first (Closed,
// the outermost first), then its own end. The ">" of an empty-element tag
// comes right after "/" or the NUL written over it, an end tag's after a
// name or white space. Anything else (a processing instruction, which the
// parse keeps no node of) is unknown.
TElementEnd HowItEnds(const TParsedBytes& Bytes, pugi::xml_node Element,
                      const std::vector<pugi::xml_node>& Closed, size_t End) {
  const std::ptrdiff_t name = Element.offset_debug();
  if (name < 0 || End == kNowhere || End > Bytes.Size) return TElementEnd::kUnknown;
  const size_t floor = static_cast<size_t>(name) + std::strlen(Element.name());
  if (floor >= End) return TElementEnd::kUnknown;
  TBackwardReader reader(Bytes, floor, End);
  for (pugi::xml_node around : Closed) {
    if (!reader.EndTag(around.name())) return TElementEnd::kUnknown;
  }
  reader.SkipSpace();
  if (reader.Peek(0) == '>' && (reader.Peek(1) == '/' || reader.Peek(1) == 0)) {
    return TElementEnd::kEmptyElementTag;
  }
  return reader.EndTag(Element.name()) ? TElementEnd::kEndTag : TElementEnd::kUnknown;
}

// Where Node starts in the parsed text: the "<" of a tag, a comment or a
// CDATA section, a text's first byte; kNowhere for another node.
size_t StartOf(const TParsedBytes& Bytes, pugi::xml_node Node) {
  const std::ptrdiff_t at = Node.offset_debug();
  const char* opening = nullptr;
  switch (Node.type()) {
    case pugi::node_pcdata: opening = ""; break;
    case pugi::node_element: opening = "<"; break;
    case pugi::node_comment: opening = "<!--"; break;
    case pugi::node_cdata: opening = "<![CDATA["; break;
    default: return kNowhere;
  }
  const size_t length = std::strlen(opening);
  if (at < 0 || static_cast<size_t>(at) < length || static_cast<size_t>(at) > Bytes.Size) {
    return kNowhere;
  }
  const size_t start = static_cast<size_t>(at) - length;
  return std::memcmp(Bytes.Data + start, opening, length) == 0 ? start : kNowhere;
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

void TParsedText::Ended(pugi::xml_node Next, int Depth) {
  const pugi::xml_node element = fLastElement;
  fLastElement = pugi::xml_node();
  const size_t end = Next ? StartOf(*fBytes, Next) : fBytes->Size;
  // The elements around it from the level of Next down ended between.
  fClosed.clear();
  for (pugi::xml_node n = element.parent(); n && Depth + int(fClosed.size()) < fLastDepth;
       n = n.parent()) {
    fClosed.push_back(n);
  }
  std::reverse(fClosed.begin(), fClosed.end());
  if (HowItEnds(*fBytes, element, fClosed, end) == TElementEnd::kEndTag) {
    fEmptyValues.push_back(element);
  }
}

void TParsedText::LeftTheRoot(pugi::xml_node After) {
  if (fLastElement && *fLastElement.value() == 0) Ended(After, 0);
}

void TParsedText::Settle() {
  for (pugi::xml_node element : fEmptyValues) element.append_child(pugi::node_pcdata);
  SectionsToText(fSections);
  fEmptyValues.clear();
  fSections.clear();
}

}  // namespace vorelan
