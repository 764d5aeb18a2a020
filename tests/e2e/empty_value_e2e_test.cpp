// An article update that empties a designation, on the real server: the
// grids and the article record give the empty designation in its article's
// row, with no count difference reported, while the server runs, after it
// stopped and started again (the catalogue file read back), and after a kill
// and a start (the write-ahead log replayed).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_checks.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

// The beginning of every count difference a grid reports.
constexpr const char* kCountReport = "pb de décompte de champs";

std::vector<std::string> FieldsOf(const std::string& Text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t at = Text.find(';'); at != std::string::npos; at = Text.find(';', start)) {
    fields.push_back(Text.substr(start, at - start));
    start = at + 1;
  }
  fields.push_back(Text.substr(start));
  return fields;
}

class EmptyValueServerTest : public ServerTest {
 protected:
  static constexpr size_t kArticles = 40;

  void SetUp() override {
    codes = generator.Codes(static_cast<int>(kArticles));
    ASSERT_NO_FATAL_FAILURE(StartServer(generator.Text(static_cast<int>(kArticles))));
  }

  // Every grid that has a designation gives each article its own row, the
  // emptied ones without designation; so does the article record; and no
  // grid reports a count difference.
  void ExpectServedEmpty(const std::vector<std::string>& Emptied) {
    struct TGrid {
      const char* Keyword;
      size_t FieldsPerRow;
    };
    for (const TGrid grid : {TGrid{"GRILLEARTICLES", 4}, TGrid{"GRILLEARTICLESTELSUN", 3},
                             TGrid{"GRILLEARTICLESSITE", 3}}) {
      SCOPED_TRACE(grid.Keyword);
      const std::vector<std::string> fields = FieldsOf(Request(grid.Keyword));
      ASSERT_EQ(fields.size(), grid.FieldsPerRow * kArticles);
      for (size_t i = 0; i < kArticles; ++i) {
        const bool emptied = std::find(Emptied.begin(), Emptied.end(), codes[i]) != Emptied.end();
        EXPECT_EQ(fields[i * grid.FieldsPerRow], codes[i]);
        EXPECT_EQ(fields[i * grid.FieldsPerRow + 1].empty(), emptied) << codes[i];
      }
    }
    for (const std::string& code : Emptied) {
      const std::string info = Request("INFOARTICLE", code);
      EXPECT_EQ(info.rfind(code + ";", 0), 0u) << info;
      EXPECT_EQ(DesignationIn(info), "") << info;
    }
    const std::string trace = ReadWholeFile(Dir / "trace.txt");
    EXPECT_EQ(trace.find(kCountReport), std::string::npos) << trace;
  }

  std::string SavedArticle(const std::string& Code) const {
    return ArticleIn(ReadWholeFile(Dir / "Data/Articles.xml"), Code);
  }

  testing::TCatalogueGenerator generator;
  std::vector<std::string> codes;
};

TEST_F(EmptyValueServerTest, AnEmptiedDesignationIsServedEmptyAfterAStopAndAfterAKill) {
  ASSERT_EQ(Request("UPDATEARTICLE", UpdateMessage(codes[10], "")), "ok");
  {
    SCOPED_TRACE("while running");
    ASSERT_NO_FATAL_FAILURE(ExpectServedEmpty({codes[10]}));
  }
  ASSERT_NO_FATAL_FAILURE(StopServer());
  EXPECT_NE(SavedArticle(codes[10]).find("\r\n      <designation></designation>\r\n"),
            std::string::npos)
      << SavedArticle(codes[10]);

  ASSERT_NO_FATAL_FAILURE(StartServer(""));
  {
    SCOPED_TRACE("after a stop and a start");
    ASSERT_NO_FATAL_FAILURE(ExpectServedEmpty({codes[10]}));
  }
  ASSERT_EQ(Request("UPDATEARTICLE", UpdateMessage(codes[20], "")), "ok");
  Server.Kill();
  // Only the log holds the second change.
  EXPECT_EQ(SavedArticle(codes[20]).find("<designation></designation>"), std::string::npos);

  ASSERT_NO_FATAL_FAILURE(StartServer(""));
  {
    SCOPED_TRACE("after a kill and a start");
    ASSERT_NO_FATAL_FAILURE(ExpectServedEmpty({codes[10], codes[20]}));
  }
}

}  // namespace
}  // namespace vorelan::e2e
