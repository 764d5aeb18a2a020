// The well-formedness checks of a loaded catalogue, and the decoding of its
// references.
#include "store/lxmldb_load_checks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace vorelan {

namespace {

bool Fail(TLoadFault& Fault, std::string What, std::ptrdiff_t Offset, std::string Before = {}) {
  Fault.What = std::move(What);
  Fault.Offset = Offset;
  Fault.Before = std::move(Before);
  return false;
}

// Where a value of Owner (its own text, or an attribute's value) starts in
// the parsed text: values stay in the buffer they were parsed in, after the
// name of their element.
std::ptrdiff_t OffsetOfValue(pugi::xml_node Owner, const char* Value) {
  const std::ptrdiff_t owner = Owner.offset_debug();
  if (owner < 0) return -1;
  if (Owner.type() != pugi::node_element && Owner.type() != pugi::node_declaration) return owner;
  return owner + (Value - Owner.name());
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "&#...;" at Text: its length and code point, or 0 when it is not a
// reference to a character a document may hold.
size_t ReadCharReference(const char* Text, uint32_t& CodePoint) {
  const bool hex = Text[2] == 'x';
  size_t i = hex ? 3 : 2;
  const size_t firstDigit = i;
  uint32_t value = 0;
  for (;; ++i) {
    const int digit = hex ? HexDigit(Text[i]) : (IsDigit(Text[i]) ? Text[i] - '0' : -1);
    if (digit < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    if (value > 0x10FFFF) return 0;  // also keeps the sum from overflowing
  }
  if (i == firstDigit || Text[i] != ';') return 0;
  // NUL would cut the value short; surrogates are not characters.
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  CodePoint = value;
  return i + 1;
}

// The reference at Text (which starts with "&"): its length and the code
// point it stands for, or 0 when it is not one this loader knows.
size_t ReadReference(const char* Text, uint32_t& CodePoint) {
  if (Text[1] == '#') return ReadCharReference(Text, CodePoint);
  struct TEntity {
    std::string_view Name;  // with its ";"
    char Character;
  };
  static constexpr TEntity kPredefined[] = {
      {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
  for (const TEntity& entity : kPredefined) {
    if (std::strncmp(Text + 1, entity.Name.data(), entity.Name.size()) == 0) {
      CodePoint = static_cast<unsigned char>(entity.Character);
      return entity.Name.size() + 1;
    }
  }
  return 0;
}

char* AppendUtf8(char* Out, uint32_t CodePoint) {
  if (CodePoint < 0x80) {
    *Out++ = static_cast<char>(CodePoint);
  } else if (CodePoint < 0x800) {
    *Out++ = static_cast<char>(0xC0 | (CodePoint >> 6));
    *Out++ = static_cast<char>(0x80 | (CodePoint & 0x3F));
  } else if (CodePoint < 0x10000) {
    *Out++ = static_cast<char>(0xE0 | (CodePoint >> 12));
    *Out++ = static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
    *Out++ = static_cast<char>(0x80 | (CodePoint & 0x3F));
  } else {
    *Out++ = static_cast<char>(0xF0 | (CodePoint >> 18));
    *Out++ = static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
    *Out++ = static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
    *Out++ = static_cast<char>(0x80 | (CodePoint & 0x3F));
  }
  return Out;
}

// What is wrong with the "&" at Text, for the operator.
std::string ReferenceFault(const char* Text) {
  size_t length = 1;
  while (length < 40 && Text[length] != 0 && Text[length] != ';' && Text[length] != '&' &&
         Text[length] != '<' && static_cast<unsigned char>(Text[length]) > ' ') {
    ++length;
  }
  const bool closed = Text[length] == ';';
  const std::string shown(Text, length + (closed ? 1 : 0));
  if (Text[1] == '#') return "référence de caractère invalide : " + shown;
  if (closed && length > 1) return "référence d'entité non définie : " + shown;
  return "caractère & hors d'une référence (à écrire &amp;) : " + shown;
}

// Decodes the references of one text or attribute value of Owner in place.
// Every reference is checked before the first is decoded; a decoded
// reference is never longer than its text, so the value only shrinks.
bool DecodeReferences(pugi::xml_node Owner, const char* Value, TLoadFault& Fault) {
  const char* first = std::strchr(Value, '&');
  if (first == nullptr) return true;
  uint32_t codePoint = 0;
  for (const char* at = first; at != nullptr;) {
    const size_t length = ReadReference(at, codePoint);
    if (length == 0) {
      return Fail(Fault, ReferenceFault(at), OffsetOfValue(Owner, Value),
                  std::string(Value, static_cast<size_t>(at - Value)));
    }
    at = std::strchr(at + length, '&');
  }
  // The value lies in the document's own parse buffer, which it may change.
  char* out = const_cast<char*>(first);
  for (const char* in = first; *in != 0;) {
    if (*in == '&') {
      in += ReadReference(in, codePoint);
      out = AppendUtf8(out, codePoint);
    } else {
      *out++ = *in++;
    }
  }
  *out = 0;
  return true;
}

// Each attribute once; with Decode, each value decoded.
bool CheckAttributes(pugi::xml_node Owner, bool Decode, TLoadFault& Fault) {
  const pugi::xml_attribute first = Owner.first_attribute();
  if (!first) return true;
  if (first.next_attribute()) {
    std::vector<std::string_view> names;
    for (pugi::xml_attribute a = first; a; a = a.next_attribute()) names.emplace_back(a.name());
    std::sort(names.begin(), names.end());
    const auto twice = std::adjacent_find(names.begin(), names.end());
    if (twice != names.end()) {
      return Fail(Fault,
                  "attribut " + std::string(*twice) + " en double dans l'élément " + Owner.name(),
                  Owner.offset_debug());
    }
  }
  for (pugi::xml_attribute a = first; Decode && a; a = a.next_attribute()) {
    if (!DecodeReferences(Owner, a.value(), Fault)) return false;
  }
  return true;
}

// The root's tree, walked once by pugixml (without recursion): depth and
// attributes of each element and, when the parse left them, the references
// of each text.
class TTreeChecker : public pugi::xml_tree_walker {
 public:
  // ChildLevel: the level of the children of the node walked (2 for the
  // root's). Text, when given, is shown each node walked.
  TTreeChecker(bool Decode, TLoadFault& Fault, int ChildLevel, TParsedText* Text)
      : fDecode(Decode), fFault(Fault), fChildLevel(ChildLevel), fText(Text) {}

  // The root itself, which the walk does not visit.
  bool CheckRoot(pugi::xml_node Root) {
    if (fText != nullptr) fText->Visit(Root, pugi::node_element, 0);
    return CheckElement(Root, 1);
  }

  // depth() is 0 for the root's children.
  bool for_each(pugi::xml_node& Node) override {
    const pugi::xml_node_type type = Node.type();
    const int level = depth() + fChildLevel;
    if (fText != nullptr) fText->Visit(Node, type, level - 1);
    switch (type) {
      case pugi::node_element: return CheckElement(Node, level);
      case pugi::node_pcdata: return !fDecode || DecodeReferences(Node, Node.value(), fFault);
      default: return true;  // comments and CDATA hold no reference
    }
  }

 private:
  bool CheckElement(pugi::xml_node Element, int Level) {
    if (Level > CONST_MAX_CATALOGUE_DEPTH) {
      return Fail(fFault,
                  "éléments imbriqués sur plus de " + std::to_string(CONST_MAX_CATALOGUE_DEPTH) +
                      " niveaux",
                  Element.offset_debug());
    }
    return CheckAttributes(Element, fDecode, fFault) &&
           (!fDecode || DecodeReferences(Element, Element.value(), fFault));
  }

  bool fDecode;
  TLoadFault& fFault;
  int fChildLevel;
  TParsedText* fText;
};

// The nodes of the document itself: a declaration first if any, one root
// element, nothing after it but comments (processing instructions are not
// kept by the parse).
bool CheckTopLevel(pugi::xml_document& ADoc, bool Decode, pugi::xml_node& Root, TLoadFault& Fault) {
  bool first = true;
  for (pugi::xml_node n = ADoc.first_child(); n; n = n.next_sibling(), first = false) {
    switch (n.type()) {
      case pugi::node_element:
        if (Root) {
          return Fail(Fault,
                      "second élément racine après " + std::string(Root.name()) + " : " + n.name(),
                      n.offset_debug());
        }
        Root = n;
        break;
      case pugi::node_declaration:
        if (!first) return Fail(Fault, "déclaration XML ailleurs qu'en tête", n.offset_debug());
        if (!CheckAttributes(n, Decode, Fault)) return false;
        break;
      case pugi::node_comment: break;
      case pugi::node_doctype:
        if (Root) return Fail(Fault, "DOCTYPE après l'élément racine", n.offset_debug());
        break;
      default: {
        // Placed where the text itself starts, after the line ends before it.
        const std::string_view text = n.value();
        return Fail(Fault, Root ? "texte après l'élément racine" : "texte avant l'élément racine",
                    n.offset_debug(),
                    std::string(text.substr(0, text.find_first_not_of(" \t\r\n"))));
      }
    }
  }
  if (!Root) return Fail(Fault, "aucun élément racine", -1);
  return true;
}

}  // namespace

size_t ReadReferenceAt(const char* Text, size_t Size, uint32_t& CodePoint) {
  // The longest reference known, "&#x10FFFF;", has 10 bytes; the text itself
  // need not end with a NUL.
  char reference[16] = {};
  std::memcpy(reference, Text, std::min(sizeof reference - 1, Size));
  return ReadReference(reference, CodePoint);
}

bool RawReferencesAllKnown(const char* AText, size_t ASize) {
  // UTF-16 and UTF-32 texts have NUL bytes within their first four.
  for (size_t i = 0; i < ASize && i < 4; ++i) {
    if (AText[i] == 0) return false;
  }
  const char* end = AText + ASize;
  uint32_t codePoint = 0;
  for (const char* at = static_cast<const char*>(std::memchr(AText, '&', ASize)); at != nullptr;
       at = static_cast<const char*>(std::memchr(at + 1, '&', size_t(end - at - 1)))) {
    if (ReadReferenceAt(at, size_t(end - at), codePoint) == 0) return false;
  }
  return true;
}

std::string PlaceInFile(TFileSystem& Files, const std::string& AFileName, std::ptrdiff_t Offset,
                        std::string_view Before) {
  long line = 1, column = 1;
  auto advance = [&](std::string_view Bytes) {
    for (size_t at = Bytes.find('\n'); at != std::string_view::npos; at = Bytes.find('\n')) {
      ++line;
      column = 1;
      Bytes.remove_prefix(at + 1);
    }
    column += static_cast<long>(Bytes.size());
  };
  std::string why;
  if (const std::unique_ptr<TFile> file = Files.OpenForReading(AFileName, why)) {
    std::vector<char> chunk(size_t(1) << 16);
    uint64_t at = 0;
    for (std::ptrdiff_t left = Offset; left > 0;) {
      size_t got = 0;
      if (!file->ReadAt(at, chunk.data(), std::min(chunk.size(), size_t(left)), got, why) ||
          got == 0) {
        break;
      }
      advance(std::string_view(chunk.data(), got));
      left -= static_cast<std::ptrdiff_t>(got);
      at += got;
    }
  }
  advance(Before);
  return "ligne " + std::to_string(line) + ", colonne " + std::to_string(column);
}

bool CheckLoadedNodes(pugi::xml_node Top, int TopLevel, TLoadFault& Fault, TParsedText* Text) {
  TTreeChecker checker(false, Fault, TopLevel + 1, Text);
  return Top.traverse(checker);
}

bool CheckLoadedCatalogue(pugi::xml_document& ADoc, bool ParseDecoded, TLoadFault& Fault,
                          TParsedText* Text) {
  pugi::xml_node root;
  if (!CheckTopLevel(ADoc, !ParseDecoded, root, Fault)) return false;
  TTreeChecker checker(!ParseDecoded, Fault, 2, Text);
  if (!checker.CheckRoot(root) || !root.traverse(checker)) return false;
  if (Text != nullptr) Text->LeftTheRoot(root.next_sibling());
  return true;
}

}  // namespace vorelan
