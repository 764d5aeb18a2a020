// Text in a loaded catalogue that an XML 1.0 reader refuses.
#include "store/lxmldb_unstorable_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "store/lxmldb_load_checks.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// A text or attribute value of the document, with where it starts in the
// parsed text (values stay in the buffer they were parsed in, after the name
// of their element).
struct TValueAt {
  const char* Value = nullptr;
  std::ptrdiff_t Offset = -1;
};

std::ptrdiff_t OffsetOfValue(pugi::xml_node Owner, const char* Value) {
  const std::ptrdiff_t owner = Owner.offset_debug();
  if (owner < 0 || Owner.type() != pugi::node_element) return owner;
  return owner + (Value - Owner.name());
}

// The first value of the document, in document order, holding a character
// that cannot be stored. Comments and CDATA sections hold no reference.
class TValueFinder : public pugi::xml_tree_walker {
 public:
  TValueAt Found;

  bool Check(pugi::xml_node Node) {
    if (Node.type() == pugi::node_element) {
      for (pugi::xml_attribute a = Node.first_attribute(); a; a = a.next_attribute()) {
        if (Bad(Node, a.value())) return false;
      }
      return !Bad(Node, Node.value());  // the text the element keeps itself
    }
    return Node.type() != pugi::node_pcdata || !Bad(Node, Node.value());
  }
  bool for_each(pugi::xml_node& Node) override { return Check(Node); }

 private:
  bool Bad(pugi::xml_node Owner, const char* Value) {
    if (*Value == 0 || SM->FirstUnstorableByte(Value) == 0) return false;
    Found = {Value, OffsetOfValue(Owner, Value)};
    return true;
  }
};

// The character a reference stands for cannot be stored. The loader has
// refused NUL, the surrogates and what lies beyond U+10FFFF already, so only
// control characters and U+FFFE, U+FFFF are left to find: the toolkit's check
// decides on their UTF-8 bytes.
bool UnstorableCodePoint(uint32_t CodePoint) {
  char bytes[3];
  size_t length = 1;
  if (CodePoint < 0x80) {
    bytes[0] = static_cast<char>(CodePoint);
  } else if (CodePoint >= 0xF000 && CodePoint < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (CodePoint >> 12));
    bytes[1] = static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (CodePoint & 0x3F));
    length = 3;
  } else {
    return false;
  }
  return SM->FirstUnstorableByte(std::string_view(bytes, length)) != 0;
}

// The raw text of a value from its start, as far as the next "<" (a value
// never holds one): read again from the file, since the parse has changed
// the buffer.
std::string RawValueText(TFileSystem& Files, const std::string& AFileName, std::ptrdiff_t Offset) {
  std::string text;
  std::string why;
  const std::unique_ptr<TFile> file = Files.OpenForReading(AFileName, why);
  if (file == nullptr || Offset < 0) return text;
  char chunk[4096];
  uint64_t at = static_cast<uint64_t>(Offset);
  for (size_t got = 0; file->ReadAt(at, chunk, sizeof chunk, got, why) && got > 0; at += got) {
    const void* end = std::memchr(chunk, '<', got);
    text.append(chunk, end ? static_cast<size_t>(static_cast<const char*>(end) - chunk) : got);
    if (end) break;
  }
  return text;
}

// In the raw text of a value, the offset of the first byte or reference that
// cannot be stored; npos when none.
size_t FirstUnstorableInRaw(std::string_view Raw) {
  for (size_t from = 0; from <= Raw.size();) {
    const size_t amp = Raw.find('&', from);
    const size_t bad = SM->FirstUnstorableByte(Raw.substr(from, amp - from));
    if (bad != 0) return from + bad - 1;
    if (amp == std::string_view::npos) break;
    uint32_t codePoint = 0;
    if (ReadReferenceAt(Raw.data() + amp, Raw.size() - amp, codePoint) != 0 &&
        UnstorableCodePoint(codePoint)) {
      return amp;
    }
    from = amp + 1;
  }
  return std::string_view::npos;
}

std::string ByteInHex(unsigned char Byte) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "octet 0x%02X", Byte);
  return hex;
}

// What stands at Offset of the file: the reference written there, or the
// byte in hex.
std::string WhatStandsAt(TFileSystem& Files, const std::string& AFileName, std::ptrdiff_t Offset) {
  char bytes[16] = {};
  size_t got = 0;
  std::string why;
  const std::unique_ptr<TFile> file = Files.OpenForReading(AFileName, why);
  if (file != nullptr && Offset >= 0 &&
      !file->ReadAt(static_cast<uint64_t>(Offset), bytes, sizeof bytes - 1, got, why)) {
    got = 0;
  }
  uint32_t codePoint = 0;
  const size_t length = got > 0 && bytes[0] == '&' ? ReadReferenceAt(bytes, got, codePoint) : 0;
  if (length != 0) return "référence " + std::string(bytes, length);
  return ByteInHex(static_cast<unsigned char>(bytes[0]));
}

}  // namespace

TUnstorableTextCheck::TUnstorableTextCheck(const char* AText, size_t ASize) {
  const size_t bad = SM->FirstUnstorableByte(std::string_view(AText, ASize));
  if (bad != 0) fRawOffset = static_cast<std::ptrdiff_t>(bad - 1);
  fHoldsReferences = ASize >= 2 && std::string_view(AText, ASize).find("&#") != std::string::npos;
}

std::string TUnstorableTextCheck::FirstPlace(const pugi::xml_document& ADoc,
                                             pugi::xml_encoding AEncoding,
                                             const std::string& AFileName,
                                             TFileSystem& Files) const {
  // A text in another encoding (Latin-1, UTF-16) is converted to UTF-8 by
  // the parse: its raw bytes say nothing, its values say all.
  const bool utf8 = AEncoding == pugi::encoding_utf8;
  std::ptrdiff_t offset = utf8 ? fRawOffset : -1;
  TValueFinder finder;
  if (fHoldsReferences || !utf8) {
    pugi::xml_node root = ADoc.document_element();
    if (finder.Check(root)) root.traverse(finder);
  }
  const TValueAt& value = finder.Found;
  // The value's place as the load checks give theirs (in the parsed text,
  // after the decoded bytes before the bad one): the way for a converted
  // text, and the last resort for one whose raw value cannot be read again.
  auto inParsedText = [&] {
    const size_t bad = SM->FirstUnstorableByte(value.Value) - 1;
    return PlaceInFile(Files, AFileName, value.Offset, std::string_view(value.Value, bad)) + " : " +
           ByteInHex(static_cast<unsigned char>(value.Value[bad]));
  };
  if (value.Value != nullptr && !utf8) return inParsedText();
  if (value.Value != nullptr && (offset < 0 || value.Offset < offset)) {
    const size_t inValue = value.Offset < 0
                               ? std::string_view::npos
                               : FirstUnstorableInRaw(RawValueText(Files, AFileName, value.Offset));
    if (inValue == std::string_view::npos && offset < 0) return inParsedText();
    if (inValue != std::string_view::npos) {
      const std::ptrdiff_t at = value.Offset + static_cast<std::ptrdiff_t>(inValue);
      if (offset < 0 || at < offset) offset = at;
    }
  }
  if (offset < 0) return "";
  return PlaceInFile(Files, AFileName, offset) + " : " + WhatStandsAt(Files, AFileName, offset);
}

}  // namespace vorelan
