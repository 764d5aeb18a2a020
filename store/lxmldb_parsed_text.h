// What a parse leaves in a catalogue document that must be held otherwise,
// so that a document read from a file reads exactly as the document that was
// saved to it, and as the file it will be saved to:
//
// - CDATA sections. A section is text written another way, and the file
//   writer writes it as escaped text: it becomes plain text at once, joined
//   to the text beside it (written as text beside other text, it would read
//   back as one value where there were two nodes). An empty section goes,
//   unless it is all its element holds: that element holds the empty value.
// - Texts side by side. The parse keeps no node of a processing
//   instruction, so the texts before and after one are two nodes side by
//   side (no value), which the writer writes as one text (a value): they
//   are one text at once.
// - Empty values. In memory an empty value is a leaf holding one empty text
//   node, which the writer writes as a start and an end tag with nothing
//   between ("<x></x>"); a leaf holding no node is written as one
//   empty-element tag ("<x/>"). pugixml parses both into an element holding
//   no node. The text the parse read tells them apart, and "<x></x>" gets
//   its empty text node back.
//
// All are gathered during the walk that checks the parsed nodes (see
// CheckLoadedCatalogue), so that a load walks its document once; the text
// is looked at only around the elements that hold no node, which are rare:
// never in a pass over the whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <pugixml.hpp>

namespace vorelan {

// The text a whole document was parsed from, as its parse left it: the
// buffer of an in-place parse, or the text a copying parse copied (whose
// copy has the same offsets). The offsets of xml_node::offset_debug() point
// into it, so the parse read one buffer and changed no encoding.
struct TParsedBytes {
  const char* Data = nullptr;
  size_t Size = 0;
  // pugixml writes a NUL over the last byte of the buffer it parses: the
  // byte that stood there.
  char LastByte = 0;
};

class TParsedText {
 public:
  // Bytes: the text of a whole document, when known. Without it (nodes
  // parsed into a document that holds more, such as a log's images, or a
  // text in another encoding, converted before its parse) an element
  // written with an end tag and nothing between keeps holding no node.
  explicit TParsedText(const TParsedBytes* Bytes = nullptr)
      : fBytes(Bytes != nullptr && Bytes->Size > 0 ? Bytes : nullptr) {}

  // Each node the walk meets, in document order, of type Type, Depth levels
  // below the root element (the root itself 0). Called for every node of
  // the catalogue, it asks pugixml nothing but the text of each element
  // without child.
  void Visit(pugi::xml_node Node, pugi::xml_node_type Type, int Depth) {
    // The element met last had no child when this node is not below it;
    // with no text of its own either, it holds no node.
    if (fLastIsElement && Depth <= fLastDepth && !HasParsedText(fLastElement)) Ended(Node, Depth);
    if (Type == pugi::node_cdata) fSections.push_back(Node);
    if (Type == pugi::node_pcdata) fTexts.push_back(Node);
    if (fBytes != nullptr) {
      if (Depth == 0) FindParseBuffer(Node);
      fLastIsElement = fBytes != nullptr && Type == pugi::node_element;
      fLastElement = Node;
      fLastDepth = Depth;
    }
  }
  // The walk has left the root element; After is the node after it, at its
  // level (a comment), or none: the text ends there.
  void LeftTheRoot(pugi::xml_node After);

  // Joins the texts side by side, makes the sections text, and gives each
  // element written with an end tag and nothing between one empty text node,
  // as a write of the empty value leaves it. Once the walk is over.
  void Settle();

 private:
  // Whether Element keeps a text of its own. A text the parse found lies in
  // its buffer, and an element without one answers a text of pugixml's own,
  // outside it: told apart by its place, the text is never read. It lies in
  // the parse buffer, long out of the processor's caches: read for every
  // leaf, it would cost a pass over the whole buffer.
  bool HasParsedText(pugi::xml_node Element) const {
    return reinterpret_cast<uintptr_t>(Element.value()) - fParseBuffer < fBytes->Size;
  }
  // Where the parse buffer starts, from the root element's name, which the
  // parse left in it (Bytes, of the same length, may be a copy).
  void FindParseBuffer(pugi::xml_node Root);
  // The element met last, which holds no node, ended before Next (none: the
  // text's end), Depth levels below the root.
  void Ended(pugi::xml_node Next, int Depth);
  // Reads how each element holding no node ended (see TNoNode) and keeps
  // those written with an end tag in fEmptyValues.
  void ReadHowTheyEnded();

  const TParsedBytes* fBytes;
  uintptr_t fParseBuffer = 0;
  // The node met last, and whether it is an element.
  pugi::xml_node fLastElement;
  bool fLastIsElement = false;
  int fLastDepth = 0;
  std::vector<pugi::xml_node> fSections;
  // The text nodes (not an element's own text), in document order: in a
  // catalogue only mixed content has any.
  std::vector<pugi::xml_node> fTexts;
  // An element holding no node, its name and where it stands, and where its
  // markup ended: at End, where the node after it starts with Opening (none
  // when unknown), after the end tags of the elements around it that ended
  // with it (ClosedCount names in fClosedNames from FirstClosed, the
  // outermost first). All is taken during the walk, while the nodes are at
  // hand; the bytes are read once it is over, all of them in a row.
  struct TNoNode {
    pugi::xml_node Element;
    const char* Name;
    size_t NameOffset;
    size_t End;
    const char* Opening;
    uint32_t FirstClosed;
    uint32_t ClosedCount;
  };
  // Where At stands in the parse buffer; its size when outside.
  size_t OffsetOf(const char* At) const;

  std::vector<TNoNode> fNoNode;
  std::vector<const char*> fClosedNames;
  std::vector<pugi::xml_node> fEmptyValues;
};

}  // namespace vorelan
