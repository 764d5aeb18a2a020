// The owning object list and the sorted key/value list.
#include "base/ltypes_unit.h"

#include <gtest/gtest.h>

#include "tests/support/message_capture.h"

namespace vorelan {
namespace {

using testing::MessageCapture;

// Counts live instances, to see that the list releases what it owns.
struct Tracked {
  // Only this constructor adds to the count, so the figures hold as long as items are handed over
  // by pointer and not copied.
  explicit Tracked(int v) : value(v) { ++alive; }
  virtual ~Tracked() { --alive; }
  int value;
  // Shared by all tests in the program. A test that compares it with a fixed number relies on the
  // earlier ones having released everything.
  static inline int alive = 0;
};

// Walks the list by index, so the result shows the stored order and would reveal a duplicate.
std::vector<std::string> Keys(const TListOfPairOfStrings& list) {
  std::vector<std::string> keys;
  for (int i = 0; i < list.GetCount(); ++i) keys.push_back(list.GetItem(i)->Key);
  return keys;
}

TEST(TMyList, OwnsItsItemsAndReleasesThemOnClearAndDestruction) {
  {
    TMyList<Tracked> list("owned");
    list.Add(std::make_unique<Tracked>(1));
    list.Add(std::make_unique<Tracked>(2));
    EXPECT_EQ(Tracked::alive, 2);
    list.ClearAndFreeEachObject();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(list.GetCount(), 0);
    // Added after the clear to show that the list is still usable, and left there so that its
    // release falls to the destructor.
    list.Add(std::make_unique<Tracked>(3));
  }
  EXPECT_EQ(Tracked::alive, 0);
}

TEST(TMyList, InsertPlacesItemsAndAppendsAtCount) {
  MessageCapture capture;
  TMyList<Tracked> list;
  EXPECT_EQ(list.Add(std::make_unique<Tracked>(1)), 0);
  EXPECT_EQ(list.Add(std::make_unique<Tracked>(3)), 1);
  EXPECT_TRUE(list.Insert(1, std::make_unique<Tracked>(2)));
  // An index equal to the count is the last one accepted: with three items, 3 appends.
  EXPECT_TRUE(list.Insert(3, std::make_unique<Tracked>(4)));  // at count: appended
  ASSERT_EQ(list.GetCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetItem(i)->value, i + 1);
  EXPECT_TRUE(capture.Errors().empty());
}

TEST(TMyList, MisuseIsReportedWithItsTextAndLeavesTheListUnchanged) {
  MessageCapture capture;
  TMyList<Tracked> list("fSectionList");
  list.Add(std::make_unique<Tracked>(1));
  // Refused inserts are compared with this figure. Insert takes the object over by value, so a
  // refused one must be destroyed, not leaked.
  const int before = Tracked::alive;

  struct Case {
    const char* what;
    std::function<void()> misuse;
    std::vector<std::string> errors;
  };
  // Each case works on the same one-item list, which makes 1 the first bad index for Delete and 2
  // the first for Insert. The lambdas hold the list by reference.
  const Case cases[] = {
      {"insert nothing",
       [&] { list.Insert(0, nullptr); },
       {"llTypes_Unit:TMyList.Insert:Non Assigned Item"}},
      {"insert before 0",
       [&] { list.Insert(-1, std::make_unique<Tracked>(9)); },
       {"llTypes_Unit:TMyList.Insert: index negatif  -1"}},
      {"insert past count",
       [&] { list.Insert(2, std::make_unique<Tracked>(9)); },
       {"llTypes_Unit:TMyList.Insert: index trop grand  2"}},
      {"delete past end",
       [&] { EXPECT_EQ(list.Delete(1), nullptr); },
       {"lTypes_Unit:TMyList.Delete : Bad index  1"}},
      {"delete before 0",
       [&] { EXPECT_EQ(list.Delete(-3), nullptr); },
       {"lTypes_Unit:TMyList.Delete : Bad index  -3"}},
      {"get past end",
       [&] { EXPECT_EQ(list.GetItem(5), nullptr); },
       {"TMyList.GetItem : Result est nil"}},
  };
  for (const Case& c : cases) {
    // Without this a case would also see the errors of the cases before it.
    capture.Clear();
    c.misuse();
    EXPECT_EQ(capture.Errors(), c.errors) << c.what;
    EXPECT_EQ(list.GetCount(), 1) << c.what;
    EXPECT_EQ(Tracked::alive, before) << c.what;
  }
}

TEST(TMyList, OutOfRangeGetItemTracesTheIndexAndTheListId) {
  MessageCapture capture;
  TMyList<Tracked> list("fSectionList");
  EXPECT_EQ(list.GetItem(7), nullptr);
  ASSERT_GE(capture.Trace().Count(), 1);
  EXPECT_EQ(capture.Trace().Line(0),
            "TMyList.GetItem[ 7 ] : index hors limites liste id :  fSectionList");
}

TEST(TMyList, EmptyEntriesAreAddedWithAWarningAndReadBackWithTwoErrors) {
  MessageCapture capture;
  TMyList<Tracked> list;
  // An empty entry takes a real place: Add returns its index 0 and the count rises to 1.
  EXPECT_EQ(list.Add(nullptr), 0);
  EXPECT_EQ(capture.Warnings(),
            std::vector<std::string>{"lTypes_Unit:TMyList.Add: Adding nil to list"});
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetItem(0), nullptr);
  // A valid index with an empty entry reports both texts, while an index out of range reports only
  // the second.
  EXPECT_EQ(capture.Errors(), (std::vector<std::string>{"TMyList.GetItem : resultat nil",
                                                        "TMyList.GetItem : Result est nil"}));
}

TEST(TMyList, DeleteHandsTheItemBackToTheCaller) {
  TMyList<Tracked> list;
  list.Add(std::make_unique<Tracked>(1));
  list.Add(std::make_unique<Tracked>(2));
  // Ownership moves to the caller, and the later items move down one place, so the former item 1
  // is then found at 0.
  std::unique_ptr<Tracked> taken = list.Delete(0);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->value, 1);
  EXPECT_EQ(Tracked::alive, 2);  // removed from the list, not released
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetItem(0)->value, 2);
  // Frees the item taken out; clearing the list then frees the one it still owns, which brings the
  // count to 0.
  taken.reset();
  list.ClearAndFreeEachObject();
  EXPECT_EQ(Tracked::alive, 0);
}

TEST(TListOfPairOfStrings, KeepsKeysSortedByBytesAndUnique) {
  MessageCapture capture;
  TListOfPairOfStrings list;
  // Byte order puts capitals before small letters, so "Port" comes first and "port" last. The
  // repeated "a" must not create a second entry.
  for (const char* key : {"b", "a", "c", "port", "Port", "a"}) list.AddKeyValue(key, key);
  list.AddKeyValue("a", "second");
  EXPECT_EQ(Keys(list), (std::vector<std::string>{"Port", "a", "b", "c", "port"}));
  // Adding an existing key replaces its value, so the last one given is read back.
  EXPECT_EQ(list.GetValue("a"), "second");
  EXPECT_EQ(list.GetValue("Port"), "Port");
  EXPECT_EQ(list.GetValue("port"), "port");
  EXPECT_TRUE(capture.Errors().empty());
  EXPECT_TRUE(capture.Warnings().empty());
}

TEST(TListOfPairOfStrings, GetIndexGivesThePositionOrTheInsertionPoint) {
  TListOfPairOfStrings list;
  // Seven keys at positions 0 to 6 with gaps between them. "h" is found at 3, "i" falls just after
  // it and gives 4, and "z" lies past the end and gives 7, the count.
  for (const char* key : {"b", "d", "f", "h", "j", "l", "n"}) list.AddKeyValue(key, "v");
  struct Case {
    std::string key;
    int expected;
  };
  const Case cases[] = {
      {"a", 0}, {"b", 0}, {"bb", 1}, {"c", 1}, {"d", 1}, {"e", 2}, {"h", 3},
      {"i", 4}, {"k", 5}, {"m", 6},  {"n", 6}, {"z", 7}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(list.GetIndex(c.key), c.expected) << c.key;

  TListOfPairOfStrings abc;
  for (const char* key : {"b", "a", "c"}) abc.AddKeyValue(key, "v");
  EXPECT_EQ(abc.GetIndex("bb"), 2);
  // An empty list also gives 0, the same answer as a key found in first place; the index alone
  // does not tell whether the key exists.
  EXPECT_EQ(TListOfPairOfStrings().GetIndex("x"), 0);
}

TEST(TListOfPairOfStrings, FindsEveryKeyOfALargeList) {
  TListOfPairOfStrings list;
  // Fills in the 500 odd keys from "k1999" down to "k1001", so each new key goes to the front.
  // Adding 1000 keeps every number at four digits, which makes byte order agree with numeric
  // order.
  for (int i = 999; i >= 0; i -= 2) list.AddKeyValue("k" + std::to_string(1000 + i), "v");
  ASSERT_EQ(list.GetCount(), 500);
  for (int i = 0; i < 1000; ++i) {
    const std::string key = "k" + std::to_string(1000 + i);
    const int index = list.GetIndex(key);
    ASSERT_GE(index, 0);
    ASSERT_LE(index, list.GetCount());
    if (i % 2 == 1) {
      EXPECT_EQ(list.GetItem(index)->Key, key);
    } else {
      // Even keys are absent. The index is the right insertion point when the key before it is
      // smaller and the key at it is larger, as "k1998" between "k1997" and "k1999". The two
      // guards keep the neighbour reads inside the list.
      if (index > 0) {
        EXPECT_LT(list.GetItem(index - 1)->Key, key);
      }
      if (index < list.GetCount()) {
        EXPECT_GT(list.GetItem(index)->Key, key);
      }
    }
  }
}

TEST(TListOfPairOfStrings, EmptyKeysAreRefusedEmptyValuesWarnedAndMissingKeysWarned) {
  MessageCapture capture;
  TListOfPairOfStrings list;
  list.AddKeyValue("", "x");
  EXPECT_EQ(capture.Errors(),
            std::vector<std::string>{"LTypes_Unit:TListOfPairOfStrings.add: cle vide"});
  EXPECT_EQ(list.GetCount(), 0);

  // Unlike an empty key, an empty value is stored; it only draws a warning.
  list.AddKeyValue("k", "");
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetValue("k"), "");

  // A missing key also reads as "", so the returned text cannot tell it from a stored empty value;
  // the warning does.
  EXPECT_EQ(list.GetValue("missing"), "");
  EXPECT_EQ(TListOfPairOfStrings().GetValue("x"), "");
  EXPECT_EQ(
      capture.Warnings(),
      (std::vector<std::string>{"LTypes_Unit:TListOfPairOfStrings.add: data vide",
                                "TListOfPairOfStrings.getValue: parametre n'existe pas :  missing",
                                "TListOfPairOfStrings.getValue: parametre n'existe pas :  x"}));
}

}  // namespace
}  // namespace vorelan
