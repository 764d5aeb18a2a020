// Writes under one prefix do what the whole paths do: the same document, the
// same saved file, the same warnings and printed lines, whether the prefix
// names one element, several, none yet, or is one a write cannot follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "store/lxmldbmanager_unit.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/store/store_paths.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::ByCode;

// A catalogue with duplicated codes, a code ending with a backslash, a second
// list of the same name and a record with no code leaf.
constexpr const char* kCatalogue =
    "<c><articles>"
    "<article code=\"A\"><code>A</code><d>un</d><stats><n>1</n></stats></article>"
    "<article code=\"B\"><code>B</code><d>deux</d><d>bis</d></article>"
    "<article code=\"X\\\"><code>X\\</code><d>fin</d></article>"
    "<article code=\"B\"><code>B</code><d></d><e>x<f/></e></article>"
    "</articles><articles><article code=\"A\"><d>autre</d></article></articles>"
    "<other code=\"A\"><d>ailleurs</d></other><solo><d>s</d></solo></c>";

// The store on a file of its own, and what it printed and warned of.
struct TWrittenStore {
  std::string Saved;
  std::string Printed;
  std::vector<std::string> Warnings;
};

template <class TWrite>
TWrittenStore WriteOn(const std::string& AText, const TWrite& Write) {
  testing::MessageCapture messages;
  const testing::TTempDir dir;
  const fs::path file = dir / "Articles.xml";
  testing::WriteWholeFile(file, AText);
  std::string reason;
  std::unique_ptr<TXMLDBManager> store = TXMLDBManager::Create(file.string(), reason);
  EXPECT_TRUE(store) << reason;
  TWrittenStore written;
  if (!store) return written;
  // The index is built first, as a start builds it.
  store->PrepareFilter("articles", "article", "code");
  std::ostringstream out;
  std::streambuf* old = std::cout.rdbuf(out.rdbuf());
  Write(*store);
  std::cout.rdbuf(old);
  EXPECT_TRUE(store->Save());
  written.Saved = testing::ReadWholeFile(file);
  written.Printed = out.str();
  written.Warnings = messages.Warnings();
  return written;
}

TEST(PutBelowTest, WritesWhatEachWholePathWrites) {
  struct TCase {
    std::string Prefix;
    std::vector<std::string> Rests;
  };
  const TCase cases[] = {
      // One article, its leaves rewritten and new ones created below it.
      {ByCode("A"), {"code=A", "d=nouveau", "stats.n=2", "stats.m=0", "g.h=deep"}},
      // Two articles of one code: each write reaches both, rest after rest.
      {ByCode("B"), {"d=tous", "e=texte", "code=B2"}},
      // No article of that code: the first write creates it (in each list).
      {ByCode("N"), {"code=N", "d=neuf", "stats.n=0"}},
      // A code ending with a backslash, escaped in the prefix.
      {ByCode("X\\"), {"d=\\\\.\\-\\=", "code=X\\\\"}},
      // A lone backslash at the end joins the next pattern.
      {"articles.article-code=X\\", {"d=joint"}},
      // A filter the index does not answer, met or not.
      {"other-code=A", {"d=vu"}},
      {"other-code=Z", {"d=neuf"}},
      // Bare names: every element of those names.
      {"articles.article", {"d=partout"}},
      {"solo", {"d=seul", "new=1"}},
      {"absent.deeper", {"d=cree"}},
      // Patterns a write cannot follow: a value filter, a climb, nothing.
      {"articles.article.d=deux", {"x=1"}},
      {"articles.", {"x=1"}},
      {"", {"x=1"}},
      // Rests that climb, hold a value before their end, or write a value
      // or a name XML cannot hold.
      {ByCode("A"), {"..other.d=non", "d=un.x=1", "d=bad\x01", "ba d=1", "d=apres"}},
      {ByCode("A"), {}},
  };
  for (const TCase& c : cases) {
    const TWrittenStore whole = WriteOn(kCatalogue, [&](TXMLDBManager& AStore) {
      for (const std::string& rest : c.Rests) AStore.Put(c.Prefix + "." + rest);
    });
    const TWrittenStore below =
        WriteOn(kCatalogue, [&](TXMLDBManager& AStore) { AStore.PutBelow(c.Prefix, c.Rests); });
    EXPECT_EQ(below.Saved, whole.Saved) << "prefix \"" << c.Prefix << "\"";
    EXPECT_EQ(below.Printed, whole.Printed) << "prefix \"" << c.Prefix << "\"";
    EXPECT_EQ(below.Warnings, whole.Warnings) << "prefix \"" << c.Prefix << "\"";
  }
}

TEST(PutBelowTest, ANewArticleIsFoundByTheNextWrites) {
  const TWrittenStore written = WriteOn(kCatalogue, [](TXMLDBManager& AStore) {
    const std::vector<std::string> first = {"code=N", "d=neuf"};
    AStore.PutBelow(ByCode("N"), first);
    const std::vector<std::string> second = {"d=revu"};
    AStore.PutBelow(ByCode("N"), second);
    EXPECT_EQ(AStore.Get(ByCode("N") + ".d", -1), "revu;revu");
    EXPECT_EQ(AStore.Count(ByCode("N")), 2U);
  });
  EXPECT_TRUE(written.Warnings.empty());
}

}  // namespace
}  // namespace vorelan
