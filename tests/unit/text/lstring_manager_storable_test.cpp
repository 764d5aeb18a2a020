// The check of text the catalogue can hold: well-formed UTF-8 of characters
// an XML 1.0 document may hold.
#include <gtest/gtest.h>

#include <string>

#include "text/lstring_manager_unit.h"

namespace vorelan {
namespace {

TEST(FirstUnstorableByte, FindsTheFirstCharacterXmlCannotHold) {
  struct Case {
    const char* name;
    std::string text;
    size_t expected;  // 0: storable
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"empty", "", 0},
      {"ASCII", "DOLIPRANE 500MG CPR B/16", 0},
      {"tab, line feed, carriage return", "a\tb\nc\r\nd", 0},
      {"delete, allowed by XML 1.0", "a\x7F", 0},
      {"two-byte accents", "CR\xC3\x88ME \xC3\xA9t\xC3\xA9", 0},
      {"C1 control U+0085", "a\xC2\x85", 0},
      {"three-byte euro sign", "5 \xE2\x82\xAC", 0},
      {"four-byte emoji", "\xF0\x9F\x98\x80!", 0},
      {"U+FFFD", "\xEF\xBF\xBD", 0},
      {"U+FFFE", "ab\xEF\xBF\xBE", 3},
      {"U+FFFF", "ab\xEF\xBF\xBF", 3},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", 0},
      {"U+110000", "x\xF4\x90\x80\x80", 2},
      {"lead byte beyond F4", "x\xF5\x80\x80\x80", 2},
      {"Latin-1 byte", "CR\xE8ME SOLAIRE", 3},
      {"Latin-1 byte at the end", "CAF\xE9", 4},
      {"NUL", "ABC\0DEF GHI"s, 4},
      {"control U+0001", "\x01", 1},
      {"escape", "a\x1B[0m", 2},
      {"vertical tab", "a\vb", 2},
      {"stray continuation byte", "a\x80", 2},
      {"overlong slash C0 AF", "/\xC0\xAF", 2},
      {"overlong C1 BF", "\xC1\xBF", 1},
      {"overlong three bytes", "\xE0\x80\xAF", 1},
      {"overlong four bytes", "\xF0\x80\x80\xAF", 1},
      {"surrogate U+D800", "a\xED\xA0\x80", 2},
      {"surrogate U+DFFF", "\xED\xBF\xBF", 1},
      {"just below the surrogates U+D7FF", "\xED\x9F\xBF", 0},
      {"sequence cut at the end", "ab\xC3", 3},
      {"sequence cut by ASCII",
       "\xE2\x82"
       "A",
       1},
      {"four-byte sequence cut", "\xF0\x9F\x98", 1},
      {"bad byte after good accents", "\xC3\xA9\xC3\xA9\xFF", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(SM->FirstUnstorableByte(c.text), c.expected) << c.name;
}

// Long texts are skipped through in blocks: a bad byte is found at every place of
// a run, and good characters (multi-byte ones, DEL, space, tab and line
// ends) at every place are not taken for bad ones.
TEST(FirstUnstorableByte, FindsABadByteAtEveryPlaceOfALongText) {
  for (const char bad : {'\x01', '\x1F', '\0', '\x80', '\xFF'}) {
    for (size_t at = 0; at < 40; ++at) {
      std::string text(40, 'x');
      text[at] = bad;
      EXPECT_EQ(SM->FirstUnstorableByte(text), at + 1) << int(bad) << " at " << at;
    }
  }
  for (size_t at = 0; at < 40; ++at) {
    const std::string text = std::string(at, 'x') +
                             "\xC3\xA9\t\x7F \r\n\xE2\x82\xAC\xF0\x9F\x98\x80" +
                             std::string(9, 'x');
    EXPECT_EQ(SM->FirstUnstorableByte(text), 0u) << at;
  }
}

}  // namespace
}  // namespace vorelan
