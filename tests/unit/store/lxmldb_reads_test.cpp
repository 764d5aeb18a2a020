// Reads under one prefix answer what the whole paths answer, and a leaf reads
// and writes the same whether its text is kept in the element (as the loader
// keeps it) or in a text node of its own (as a write makes it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

class StoreOnText {
 public:
  explicit StoreOnText(const std::string& Text) : fFile(fDir / "Articles.xml") {
    testing::WriteWholeFile(fFile, Text);
    std::string reason;
    Store = TXMLDBManager::Create(fFile.string(), reason);
    EXPECT_TRUE(Store) << reason;
  }
  ~StoreOnText() { Store.reset(); }
  std::string Saved() {
    EXPECT_TRUE(Store->Save());
    return testing::ReadWholeFile(fFile);
  }
  std::unique_ptr<TXMLDBManager> Store;

 private:
  testing::TTempDir fDir;
  fs::path fFile;
};

TEST(GetBelowTest, AnswersWhatEachWholePathAnswers) {
  testing::MessageCapture messages;
  StoreOnText db(
      "<c><articles>"
      "<article code=\"A\"><code>A</code><d>un</d><stats><n>1</n></stats></article>"
      "<article code=\"B\"><code>B</code><d>deux</d><d>bis</d></article>"
      "<article code=\"X\\\"><code>X\\</code><d>fin</d></article>"
      "<article code=\"B\"><code>B</code><d></d><e>x<f/></e></article>"
      "</articles><other code=\"A\"><d>ailleurs</d></other></c>");
  const std::vector<std::string> prefixes = {
      ByCode("A"),
      ByCode("B"),
      ByCode("X\\"),
      ByCode("absent"),
      ByCode(""),
      "articles.article",
      "articles.article.d=deux.",   // a prefix that climbs
      "articles.article-code=X\\",  // a lone backslash joins the next pattern
      "",
      ".c",
  };
  const std::vector<const char*> rests = {"code", "d",     "stats.n",         "e",    "absent",
                                          "",     ".code", "..other.d",       "d=un", "d.",
                                          "n",    "code.", "article-code=B.d"};
  for (const std::string& prefix : prefixes) {
    const std::vector<std::string> answers = db.Store->GetBelow(prefix, rests);
    ASSERT_EQ(answers.size(), rests.size());
    for (size_t i = 0; i < rests.size(); ++i) {
      EXPECT_EQ(answers[i], db.Store->Get(prefix + "." + std::string(rests[i]), -1))
          << "prefix \"" << prefix << "\" rest \"" << rests[i] << "\"";
    }
  }
  const char* const codeAndD[] = {"code", "d"};
  EXPECT_EQ(db.Store->GetBelow(ByCode("B"), codeAndD),
            (std::vector<std::string>{"B;B", "deux;bis"}));
  EXPECT_TRUE(messages.Warnings().empty());
}

TEST(LeafTextTest, ALeafReadsTheSameWhereverItsTextIsKept) {
  testing::MessageCapture messages;
  StoreOnText db(
      "<c><l><a>1</a><b>e</b><m>x<f/></m><n><!--c-->t</n><o><f/></o><p/><q>3</q></l>"
      "<k><b>1</b></k><k i=\"2\"><b>2</b></k><k><b>3</b></k></c>");
  // A leaf holding one empty text node, as a write makes one (a file holds
  // it as a start and an end tag with nothing between).
  db.Store->Put("l.b=");
  db.Store->Put("k-i=2.b=");
  struct TCase {
    const char* Leaf;
    std::string Read;
  };
  const TCase cases[] = {
      {"a", "1"}, {"b", ""}, {"m", ""}, {"n", ""}, {"o", ""}, {"p", ""}, {"q", "3"},
  };
  for (const TCase& c : cases) EXPECT_EQ(db.Store->Get(std::string("l.") + c.Leaf, -1), c.Read);
  // The empty text is a value: it keeps its place in a column.
  EXPECT_EQ(db.Store->Get("k.b", -1), "1;;3");
  EXPECT_EQ(db.Store->Get("l.a=1..q", -1), "3");
  EXPECT_EQ(db.Store->Get("l.b=\\=..q", -1), "");

  std::ostringstream out;
  std::streambuf* old = std::cout.rdbuf(out.rdbuf());
  for (const char* leaf : {"a", "b", "m", "o", "p"}) db.Store->Put(std::string("l.") + leaf + "=v");
  db.Store->Put("l.q=");
  std::cout.rdbuf(old);
  // Two nodes are not written; one node that is not text keeps its content.
  EXPECT_EQ(out.str(), "Quarnet_Unit:TQuarnet_Form.PUT: multichamp texte\n");
  for (const char* leaf : {"a", "b", "p"})
    EXPECT_EQ(db.Store->Get(std::string("l.") + leaf, -1), "v");
  EXPECT_EQ(db.Store->Get("l.m", -1), "");
  EXPECT_EQ(db.Store->Get("l.o.f", -1), "");
  EXPECT_EQ(db.Store->Get("l.q", -1), "");
  EXPECT_EQ(db.Saved(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<c>\r\n  <l>\r\n    <a>v</a>\r\n"
            "    <b>v</b>\r\n    <m>x<f/></m>\r\n    <n><!--c-->t</n>\r\n    <o>\r\n"
            "      <f/>\r\n    </o>\r\n    <p>v</p>\r\n    <q></q>\r\n  </l>\r\n  <k>\r\n"
            "    <b>1</b>\r\n  </k>\r\n  <k i=\"2\">\r\n    <b></b>\r\n  </k>\r\n  <k>\r\n"
            "    <b>3</b>\r\n  </k>\r\n</c>\r\n");
}

TEST(AttributeIndexStepTest, RemovedAndAddedArticlesOfOneCodeStayInDocumentOrder) {
  StoreOnText db(
      "<c><articles><article code=\"B\"><d>1</d></article><article code=\"B\"><d>2</d></article>"
      "<article code=\"B\"><d>3</d></article></articles></c>");
  const std::string b = ByCode("B") + ".d";
  EXPECT_EQ(db.Store->Get(b, -1), "1;2;3");
  db.Store->Delete(ByCode("B"));
  EXPECT_EQ(db.Store->Get(b, -1), "2;3");
  // A new article of the same code comes last, wherever its node was taken.
  db.Store->Put("articles.article-code=Z.d=9");
  db.Store->Delete(ByCode("Z"));
  db.Store->Put(ByCode("B") + ".d=4");
  EXPECT_EQ(db.Store->Get(b, -1), "4;4");
  db.Store->Delete("articles.article-code=B");
  db.Store->Put("articles.article-code=B.e=5");
  EXPECT_EQ(db.Store->Get(ByCode("B") + ".e", -1), "5");
  EXPECT_EQ(db.Store->Get(b, -1), "4");
}

}  // namespace
}  // namespace vorelan
