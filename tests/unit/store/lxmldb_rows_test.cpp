// The store's table read: each row holds its own article's values, and the
// counts it gives are exactly those of the column reads, whatever the shape
// of the catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "store/lxmldbmanager_unit.h"
#include "tests/support/message_capture.h"
#include "tests/support/temp_dir.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {
namespace {

namespace fs = std::filesystem;

// A store loaded from Text in a file of its own, removed at the end.
class TStoreOnText {
 public:
  explicit TStoreOnText(const std::string& Text) {
    const fs::path file = fDir / "Articles.xml";
    testing::WriteWholeFile(file, Text);
    std::string reason;
    Store = TXMLDBManager::Create(file.string(), reason);
    EXPECT_TRUE(Store) << reason;
  }

 private:
  testing::TTempDir fDir;

 public:
  // Declared after the folder: the store saves when it goes.
  std::unique_ptr<TXMLDBManager> Store;
};

std::vector<std::vector<std::string>> AsTable(const TElementRows& Rows) {
  std::vector<std::vector<std::string>> table;
  for (size_t r = 0; r < Rows.RowCount(); ++r) {
    std::vector<std::string> row;
    for (size_t f = 0; f < Rows.FieldCount; ++f) row.emplace_back(Rows.Value(r, f));
    table.push_back(row);
  }
  return table;
}

using TTable = std::vector<std::vector<std::string>>;

TEST(ArticleRowsTest, EachRowHoldsItsOwnArticlesValuesInDocumentOrder) {
  testing::MessageCapture capture;
  TStoreOnText db(
      "<c><articles>"
      "<article code=\"A\"><code>A</code><designation>ALPHA</designation>"
      "<stats><depuis_un_an>4</depuis_un_an></stats></article>"
      "<article code=\"B\"><code>B</code><designation></designation></article>"
      "<!-- a comment between articles --><other/>"
      "<article code=\"C\"><code>C</code><designation>GAMMA</designation>"
      "<designation>SECOND</designation><stats><depuis_un_an>7</depuis_un_an></stats></article>"
      "</articles></c>");
  const TElementRows rows = db.Store->GetRows(
      "articles.article", {"code", "designation", "stats.depuis_un_an", "absent"});
  // B has an empty designation and no stats: empty values in B's own row;
  // C's first designation is its value.
  EXPECT_EQ(AsTable(rows),
            (TTable{{"A", "ALPHA", "4", ""}, {"B", "", "", ""}, {"C", "GAMMA", "7", ""}}));
  EXPECT_TRUE(capture.Errors().empty());
  EXPECT_TRUE(capture.Warnings().empty());
}

TEST(ArticleRowsTest, NoArticleGivesNoRow) {
  for (const std::string text :
       {"<c/>", "<c><articles/></c>", "<c><articles><x/></articles></c>"}) {
    TStoreOnText db(text);
    const TElementRows rows = db.Store->GetRows("articles.article", {"code", "designation"});
    EXPECT_EQ(rows.RowCount(), 0u) << text;
    EXPECT_EQ(rows.ColumnCounts, (std::vector<int>{0, 0})) << text;
  }
}

// The counts must be those of Get("articles.article." + field, -1): empty
// values kept in the middle, lost at either end, ";" inside a value counted
// as a separator, several leaves and several articles blocks all counted.
TEST(ArticleRowsTest, CountsAreThoseOfTheColumnReads) {
  const std::vector<std::string> catalogues = {
      "<c><articles>"
      "<article><code>A</code><designation>X;Y</designation></article>"
      "<article><code>B</code><designation>;</designation></article>"
      "<article><code>C</code></article>"
      "</articles></c>",
      "<c><articles><article><code>A</code><designation><![CDATA[]]></designation></article>"
      "<article><code>B</code><designation>Z</designation><designation>W</designation>"
      "</article><article><designation>;;V;</designation></article></articles>"
      "<articles><article><code>D</code><designation><b/></designation></article>"
      "</articles></c>",
      "<c><articles><article><code>;</code><stats><depuis_un_an>1</depuis_un_an>"
      "</stats><stats><depuis_un_an>2</depuis_un_an></stats></article>"
      "<article><code>;;</code><stats/></article></articles></c>",
  };
  const std::vector<std::string> fields = {"code", "designation", "stats.depuis_un_an"};
  for (const std::string& text : catalogues) {
    TStoreOnText db(text);
    const TElementRows rows = db.Store->GetRows("articles.article", fields);
    ASSERT_EQ(rows.ColumnCounts.size(), fields.size());
    for (size_t f = 0; f < fields.size(); ++f) {
      const std::string column = db.Store->Get("articles.article." + fields[f], -1);
      EXPECT_EQ(rows.ColumnCounts[f], SM->FieldCount(column, ';'))
          << text << " field " << fields[f] << " column \"" << column << "\"";
    }
  }
}

TEST(ArticleRowsTest, ReadingChangesNothing) {
  TStoreOnText db("<c><articles><article code=\"A\"><code>A</code></article></articles></c>");
  db.Store->GetRows("articles.article", {"designation", "stats.nb_fact"});
  EXPECT_EQ(db.Store->Get("articles.article-code=A.designation", -1), "");
  EXPECT_EQ(db.Store->Get("articles.article.stats", -1), "");
  const TElementRows rows = db.Store->GetRows("articles.article", {"code"});
  EXPECT_EQ(AsTable(rows), (TTable{{"A"}}));
}

}  // namespace
}  // namespace vorelan
