// Whether a text can go into the catalogue as it is: well-formed UTF-8 made
// of characters an XML 1.0 document may hold.
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// Printable ASCII and line ends, nearly all of any catalogue, are skipped 16
// bytes at a time where the processor offers it (SSE2 on every x86-64);
// elsewhere each byte takes the character-by-character path below.
#if defined(__SSE2__)
constexpr size_t kBlock = 16;

// Of the 16 bytes at Text, those that need a closer look, one bit each: 0x80
// and above (not ASCII), and the control characters below 0x20 other than
// tab, line feed and carriage return.
uint32_t BytesToLookAt(const char* Text) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text));
  // Signed: 0x80 and above are negative, so they are below 0x20 too.
  const __m128i below = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
  const __m128i allowed = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                                       _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_andnot_si128(allowed, below)));
}
#else
constexpr size_t kBlock = 0;
uint32_t BytesToLookAt(const char*) { return 1; }
#endif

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
    if (kBlock > 0 && size - i >= kBlock) {
      const uint32_t marks = BytesToLookAt(AText.data() + i);
      if (marks == 0) {
        i += kBlock;
        continue;
      }
      i += static_cast<size_t>(std::countr_zero(marks));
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
