// Whether a text can go into the catalogue as it is: well-formed UTF-8 made
// of characters an XML 1.0 document may hold.
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Of the 8 bytes at Text, those that need a closer look (below 0x20, or 0x80
// and above), each marked by its high bit; 0 for printable ASCII, which is
// most of any catalogue. A byte below 0x20 borrows in the subtraction and may
// mark the bytes after it too, so only the first mark is sure.
uint64_t BytesToLookAt(const char* Text) {
  uint64_t x;
  std::memcpy(&x, Text, sizeof x);
  return (((x - kEveryByte * 0x20) & ~x) | x) & kHighBits;
}

// How many bytes of the 8 come before the first one marked.
size_t BytesBeforeFirstMark(uint64_t Marks) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<size_t>(std::countr_zero(Marks)) / 8;
  } else {
    return static_cast<size_t>(std::countl_zero(Marks)) / 8;
  }
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence that starts at Text (whose
// first byte is 0x80 or more), or 0 when there is none: a stray continuation
// byte, an overlong form, a surrogate, a code point beyond U+10FFFF or a
// sequence cut short.
size_t SequenceLength(const unsigned char* Text, size_t Left) {
  const unsigned char lead = Text[0];
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // surrogates U+D800 to U+DFFF
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (Left < length || Text[1] < low || Text[1] > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!IsContinuation(Text[i])) return 0;
  }
  return length;
}

// The control characters XML 1.0 allows: tab, line feed, carriage return.
bool IsAllowedControl(unsigned char c) { return c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

size_t TStringManager::FirstUnstorableByte(std::string_view AText) const {
  const auto* text = reinterpret_cast<const unsigned char*>(AText.data());
  const size_t size = AText.size();
  size_t i = 0;
  while (i < size) {
    if (size - i >= 8) {
      const uint64_t marks = BytesToLookAt(AText.data() + i);
      if (marks == 0) {
        i += 8;
        continue;
      }
      i += BytesBeforeFirstMark(marks);
    }
    const unsigned char c = text[i];
    if (c < 0x80) {
      if (c < 0x20 && !IsAllowedControl(c)) return i + 1;
      ++i;
      continue;
    }
    const size_t length = SequenceLength(text + i, size - i);
    if (length == 0) return i + 1;
    // U+FFFE and U+FFFF are not characters.
    if (length == 3 && c == 0xEF && text[i + 1] == 0xBF && text[i + 2] >= 0xBE) return i + 1;
    i += length;
  }
  return 0;
}

}  // namespace vorelan
