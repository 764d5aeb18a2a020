// Field lists, escaping and string primitives of the toolkit.
#include <gtest/gtest.h>

#include "tests/support/message_capture.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {
namespace {

// An empty line has no field, yet a lone separator has two empty ones. A backslash does not
// protect a separator here, so "a\;b" counts as 2, in step with GetField.
TEST(FieldCount, CountsSeparatorsPlusOneAndNothingForEmpty) {
  struct Case {
    std::string line;
    char sep;
    int expected;
  };
  const Case cases[] = {
      {"", ';', 0},       {"a", ';', 1},     {";", ';', 2},
      {";a;;b;", ';', 5}, {"a\\;b", ';', 2}, {"a.b-c", '.', 2},
  };
  for (const Case& c : cases) EXPECT_EQ(SM->FieldCount(c.line, c.sep), c.expected) << c.line;
}

// Positions start at 1. A position outside the line gives the same empty text as an empty field:
// in ";a;;b;" field 5 exists and is empty, while field 6 does not exist. A caller that must tell
// them apart needs FieldCount.
TEST(GetField, SelectsOneFieldWithoutSeparators) {
  struct Case {
    std::string line;
    int pos;
    std::string expected;
  };
  const Case cases[] = {
      {";a;;b;", 1, ""}, {";a;;b;", 2, "a"}, {";a;;b;", 3, ""}, {";a;;b;", 4, "b"},
      {";a;;b;", 5, ""}, {";a;;b;", 6, ""},  {"abc", 0, ""},    {"abc", -3, ""},
      {"abc", 1, "abc"}, {"", 1, ""},        {"x;é;z", 2, "é"}, {"a\\;b;c", 2, "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SM->GetField(c.line, c.pos, ';'), c.expected) << c.line << " #" << c.pos;
  }
}

// The field comes back with its backslashes still in place, so the caller has to pass it through
// UnescapeChars to get the plain value. In "x\=1=2" the first "=" is protected, which makes field
// 1 "x\=1" and field 2 "2".
TEST(GetFieldWithEscapeChars, BackslashBeforeSeparatorKeepsItInTheField) {
  struct Case {
    std::string line;
    int pos;
    char sep;
    std::string expected;
  };
  const Case cases[] = {
      {"a\\.b.c", 1, '.', "a\\.b"},
      {"a\\.b.c", 2, '.', "c"},
      {".a", 1, '.', ""},              // a leading separator always separates
      {"a\\\\.b", 1, '.', "a\\\\.b"},  // only the one preceding byte is looked at
      {"x\\=1=2", 2, '=', "2"},
      {"art-code=A\\-B", 2, '=', "A\\-B"},
      {"", 1, '.', ""},
      {"abc", 0, '.', ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SM->GetFieldWithEscapeChars(c.line, c.pos, c.sep), c.expected)
        << c.line << " #" << c.pos;
  }
}

// The separator is kept between fields of one line but dropped between lines, and the last line
// may be shorter. A count per line below 1 works as 1. Empty fields survive, so "a;b;" ends with
// an empty line, while an empty text gives no line at all.
TEST(FieldsToStringList, RegroupsFieldsIntoLines) {
  struct Case {
    std::string text;
    int perLine;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a;b;c;d;e", 2, {"a;b", "c;d", "e"}},
      {"a;b;", 1, {"a", "b", ""}},
      {"a;b", 0, {"a", "b"}},
      {"a;b", -4, {"a", "b"}},
      {"", 1, {}},
      {";", 1, {"", ""}},
  };
  for (const Case& c : cases) {
    // The list starts with an old entry to prove that the call replaces the content rather than
    // adding to it, even when the text is empty.
    std::vector<std::string> lines{"stale"};
    SM->FieldsToStringList(c.text, ';', &lines, c.perLine);
    EXPECT_EQ(lines, c.expected) << c.text;
  }
}

// A null list is reported and the call returns normally, so the caller learns of it from the error
// messages alone.
TEST(FieldsToStringList, NoListIsReportedAsAnError) {
  testing::MessageCapture capture;
  SM->FieldsToStringList("a;b", ';', nullptr, 1);
  EXPECT_EQ(
      capture.Errors(),
      std::vector<std::string>{"TStringManager.FieldsToStringList:CREE LE STRINGLIST ABRUTI !! "});
}

TEST(Escaping, EscapeAndUnescapeRoundTrip) {
  EXPECT_EQ(SM->EscapeChars("A.B-C=D", ".-="), "A\\.B\\-C\\=D");
  EXPECT_EQ(SM->EscapeChars("", ".-="), "");
  // The backslash itself is never escaped unless asked for.
  EXPECT_EQ(SM->EscapeChars("X\\", ".-="), "X\\");
  // With the backslash in the list, the one in the text is doubled and the point then gets its
  // own, which makes three in a row.
  EXPECT_EQ(SM->EscapeChars("X\\.", "\\.-="), "X\\\\\\.");
  const std::string samples[] = {"A.B-C=D", "..", "a=b=c", "plain", "-"};
  // None of these samples holds a backslash. The round trip is checked for such texts with the
  // same list on both sides.
  for (const std::string& s : samples) {
    EXPECT_EQ(SM->UnescapeChars(SM->EscapeChars(s, ".-="), ".-="), s) << s;
  }
  // Only a backslash standing before a listed character is removed, so the one before "x" stays.
  EXPECT_EQ(SM->UnescapeChars("a\\xb\\.c", ".-="), "a\\xb.c");
}

// The last two rows name the backslash 24 times. Doubling the text once per mention would multiply
// its length by 2 to the power 24; escaping backslashes a single time turns 1000 bytes into 2000.
TEST(Escaping, EscapeCharsStaysLinearWhateverItsList) {
  struct Case {
    std::string text, chars, expected;
  };
  const Case cases[] = {
      // A character named twice gets a backslash for each time.
      {"a.b", "..", "a\\\\.b"},
      {"-.", ".-", "\\-\\."},
      // The text's backslashes are escaped once, wherever the list names them.
      {"X\\.", "\\.-=", "X\\\\\\."},
      {"X\\.", ".-=\\", "X\\\\\\."},
      {"\\", std::string(24, '\\'), "\\\\"},
      {std::string(1000, '\\'), std::string(24, '\\') + ".", std::string(2000, '\\')},
  };
  for (const Case& c : cases) EXPECT_EQ(SM->EscapeChars(c.text, c.chars), c.expected) << c.chars;
}

// Only a backslash followed by a lower-case "n" is converted; other backslash pairs pass through
// untouched.
TEST(SlashNToCR, TurnsBackslashNIntoCRLF) {
  EXPECT_EQ(SM->SlashNToCR("a\\nb\\n"), "a\r\nb\r\n");
  EXPECT_EQ(SM->SlashNToCR("a\\b\\N"), "a\\b\\N");
}

// The search resumes after the replaced part. In "aaa" the first two letters become "b" and the
// third is left alone, and replacing "ab" by "abab" ends instead of feeding on its own output. An
// empty search text changes nothing.
TEST(MyReplace, ReplacesLeftToRightWithoutRescanning) {
  struct Case {
    std::string source, what, with, expected;
  };
  const Case cases[] = {
      {"aaa", "aa", "b", "ba"},           {"abc", "", "x", "abc"},
      {"abab", "ab", "abab", "abababab"}, {"", "a", "b", ""},
      {"x.y.z", ".", "\\.", "x\\.y\\.z"},
  };
  for (const Case& c : cases) EXPECT_EQ(SM->MyReplace(c.source, c.what, c.with), c.expected);
}

// The result is a position counted from 1, with 0 for not found. An empty search text also counts
// as not found.
TEST(MyStrPos, SearchedForComesFirst) {
  EXPECT_EQ(SM->MyStrPos("b", "abc"), 2);
  EXPECT_EQ(SM->MyStrPos("abc", "b"), 0);
  EXPECT_EQ(SM->MyStrPos("", "abc"), 0);
  EXPECT_EQ(SM->MyStrPos("a", ""), 0);
  EXPECT_EQ(SM->MyStrPos("c", "abcc"), 3);
}

// Both bounds are inclusive and counted from 1. They are clipped to the text first, so -5..2 reads
// as 1..2 and 5..99 as 5..6; bounds that end up crossed give an empty text.
TEST(MyStrCopy, ClipsToTheText) {
  struct Case {
    std::string source;
    int from, to;
    std::string expected;
  };
  const Case cases[] = {
      {"abcdef", 2, 4, "bcd"}, {"abcdef", -5, 2, "ab"}, {"abcdef", 5, 99, "ef"},
      {"abcdef", 4, 3, ""},    {"", 1, 3, ""},          {"abc", 7, 9, ""},
      {"abc", 0, 0, ""},       {"abc", 3, 3, "c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SM->MyStrCopy(c.source, c.from, c.to), c.expected) << c.from << ".." << c.to;
  }
}

// Here the text comes first and the part looked for second, the reverse of MyStrPos.
TEST(BeginsAndEndsBy, FalseWheneverEitherTextIsEmpty) {
  EXPECT_TRUE(SM->BeginsBy("FRANCE", "FRAN"));
  EXPECT_FALSE(SM->BeginsBy("FRAN", "FRANCE"));
  EXPECT_FALSE(SM->BeginsBy("", ""));
  EXPECT_FALSE(SM->BeginsBy("abc", ""));
  EXPECT_TRUE(SM->EndsBy("trace.txt", ".txt"));
  EXPECT_FALSE(SM->EndsBy("txt", ".txt"));
  EXPECT_FALSE(SM->EndsBy("abc", ""));
  EXPECT_EQ(SM->InvertString("abc"), "cba");
}

TEST(TrimTruncateFilter, CutsAtByteCounts) {
  EXPECT_EQ(SM->MonTrim(";;a;b;;", ';'), "a;b");
  EXPECT_EQ(SM->MonTrim(";;;", ';'), "");
  EXPECT_EQ(SM->MonTrim("", ';'), "");
  EXPECT_EQ(SM->MonTrim("  x  ", ' '), "x");

  // The limit covers the kept text only, and the suffix comes on top: cutting at 3 gives five
  // bytes. The suffix appears only when something was cut, which is why an empty text stays empty
  // at limit 0.
  EXPECT_EQ(SM->TruncateString("abcdef", 3, ".."), "abc..");
  EXPECT_EQ(SM->TruncateString("abc", 3, ".."), "abc");
  EXPECT_EQ(SM->TruncateString("abc", 0, ".."), "..");
  EXPECT_EQ(SM->TruncateString("abc", -1, ".."), "..");
  EXPECT_EQ(SM->TruncateString("", 0, ".."), "");
  EXPECT_EQ(SM->TruncateString(std::string(54, 'A'), 53, ".."), std::string(53, 'A') + "..");

  // The second argument lists the characters to keep, so an empty list leaves nothing.
  EXPECT_EQ(SM->FilterOutCharacters("a1b2c3", "0123456789"), "123");
  EXPECT_EQ(SM->FilterOutCharacters("abc", ""), "");

  // The count is bounded at both ends: a negative one removes nothing, one beyond the length
  // empties the text.
  EXPECT_EQ(SM->RemoveCharsFromEnd("abc;", 1), "abc");
  EXPECT_EQ(SM->RemoveCharsFromEnd("abc", 3), "");
  EXPECT_EQ(SM->RemoveCharsFromEnd("abc", 10), "");
  EXPECT_EQ(SM->RemoveCharsFromEnd("abc", -2), "abc");
}

}  // namespace
}  // namespace vorelan
