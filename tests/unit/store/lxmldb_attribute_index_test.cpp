// The store's look-up of articles by code must answer exactly as a walk over
// every article would, however the catalogue changes between reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "store/lxmldbmanager_unit.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/store/store_paths.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

using testing::ByCode;

class AttributeIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // B twice; a comment and an element of another name sit among the
    // articles.
    testing::WriteWholeFile(
        fFile,
        "<catalogue><articles>"
        "<article code=\"A\"><code>A</code><designation>UN</designation></article>"
        "<article code=\"B\"><code>B</code><designation>DEUX</designation></article>"
        "<!-- note --><autre code=\"A\"><designation>AUTRE</designation></autre>"
        "<article code=\"C\"><code>C</code><designation>TROIS</designation></article>"
        "<article code=\"B\"><code>B</code><designation>QUATRE</designation></article>"
        "</articles></catalogue>");
    std::string reason;
    Store = TXMLDBManager::Create(fFile.string(), reason);
    ASSERT_TRUE(Store) << reason;
  }
  std::string Read(const std::string& Code, const std::string& Field) {
    return Store->Get(ByCode(Code) + "." + Field, -1);
  }

  testing::MessageCapture Messages;

 private:
  testing::TTempDir fDir;
  const fs::path fFile = fDir / "Articles.xml";

 protected:
  // Declared after the folder: the store saves when it goes.
  std::unique_ptr<TXMLDBManager> Store;
};

TEST_F(AttributeIndexTest, ReadsAndWritesFindTheSameArticlesAsAWalk) {
  EXPECT_EQ(Read("A", "designation"), "UN");  // not the other element
  EXPECT_EQ(Read("B", "designation"), "DEUX;QUATRE");
  EXPECT_EQ(Read("C", "designation"), "TROIS");
  EXPECT_EQ(Read("X", "designation"), "");
  // A write reaches every article with the code, in place.
  Store->Put(ByCode("B") + ".designation=NEUF");
  EXPECT_EQ(Store->Get("articles.article.designation", -1), "UN;NEUF;TROIS;NEUF");
}

TEST_F(AttributeIndexTest, ArticlesAddedOrRemovedAreSeenByTheNextRead) {
  Read("A", "code");  // the index now exists
  Store->Put(ByCode("D") + ".designation=CINQ");
  EXPECT_EQ(Read("D", "designation"), "CINQ");
  // A write under a found article that adds an element keeps later reads right.
  Store->Put(ByCode("C") + ".stats.nb_fact=3");
  EXPECT_EQ(Read("C", "stats.nb_fact"), "3");
  EXPECT_EQ(Read("B", "designation"), "DEUX;QUATRE");
  Store->Delete(ByCode("A"));
  EXPECT_EQ(Read("A", "designation"), "");
  EXPECT_EQ(Read("C", "designation"), "TROIS");
  EXPECT_EQ(Read("D", "designation"), "CINQ");
  EXPECT_EQ(Store->Get("articles.article.code", -1), "B;C;B");
}

// A removal inside an article leaves the index as it is; the removal of the
// whole list takes the indexed articles with it, and what is written after
// is found anew.
TEST_F(AttributeIndexTest, RemovalsAboveAndBelowTheArticlesKeepReadsRight) {
  Read("A", "code");  // the index now exists
  Store->Delete(ByCode("C") + ".designation");
  EXPECT_EQ(Read("C", "code"), "C");
  EXPECT_EQ(Read("C", "designation"), "");
  EXPECT_EQ(Read("B", "designation"), "DEUX;QUATRE");
  Store->Delete("articles");
  EXPECT_EQ(Read("A", "code"), "");
  Store->Put(ByCode("A") + ".designation=NOUVEAU");
  EXPECT_EQ(Read("A", "designation"), "NOUVEAU");
  EXPECT_EQ(Read("B", "code"), "");
  EXPECT_EQ(Store->Get("articles.article.designation", -1), "NOUVEAU");
}

}  // namespace
}  // namespace vorelan
