// The journal's lines read back: the fields unescaped, the request's message
// told from the article's fields an update or a deletion ends with (a
// message may hold ";" too), and the articles each kind of line changes.
#include "app/catalogue/journal_replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catalogue/change_journal.h"

namespace vorelan {
namespace {

// A line as the journal writes it, without its end.
std::string Written(std::string_view ASource, std::string_view AKeyword,
                    std::initializer_list<std::string_view> Fields,
                    const std::vector<std::string>& Before = {}) {
  std::string line = JournalLine("2024-03-11 10:00:00", ASource, AKeyword, Fields, Before);
  line.resize(line.size() - 2);
  return line;
}

TEST(JournalReplayLines, EachLineGivesBackTheRequestAndTheArticlesItChanged) {
  const std::vector<std::string> before = {"A", "OLD", "1,00", "2,00", "2,00", "10", "-"};
  const struct {
    std::string Line;
    std::string Message;
    std::vector<std::string> Articles;
  } cases[] = {
      {Written("10.0.0.5:4000", "UPDATEARTICLE", {"A;NEW;1,50;3,00;2,00;12;-"}, before),
       "A;NEW;1,50;3,00;2,00;12;-",
       {"A"}},
      // Fewer fields than seven: the article's seven still end the line.
      {Written("10.0.0.5:4000", "UPDATEARTICLE", {"A;NEW"}, before), "A;NEW", {"A"}},
      {Written("10.0.0.5:4000", "DELETEARTICLE", {"A"}, before), "A", {"A"}},
      // What the journal escapes comes back.
      {Written("10.0.0.5:4000", "ADDBARCODE", {"A;two\r\nlines\\"}), "A;two\r\nlines\\", {"A"}},
      {Written("10.0.0.5:4000", "UPDATESTATSARTICLES", {"A;1;2;3;4;B;5;6;7;8;C;1"}),
       "A;1;2;3;4;B;5;6;7;8;C;1",
       {"A", "B"}},
      {Written("operator", "correction", {"articles.article-code=A.poids", "1,5", "1"}),
       "articles.article-code=A.poids;1,5;1",
       {"A"}},
      {Written("maintenance", "undo", {"DELETE", "D"}), "DELETE;D", {"D"}},
      {Written("server", "stock-expiry", {"B"}), "B", {"B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    TJournalEntry entry;
    ASSERT_TRUE(ParseJournalLine(c.Line, entry));
    EXPECT_EQ(entry.Stamp, "2024-03-11 10:00:00");
    EXPECT_EQ(RequestMessage(entry), c.Message);
    EXPECT_EQ(ArticlesChangedBy(entry), c.Articles);
  }
}

TEST(JournalReplayLines, WhatIsNoJournalLineIsRefused) {
  TJournalEntry entry;
  for (const char* line :
       {"", "2024-03-11 10:00:00;operator", "11/03/2024 10:00:00;a;b", "2024-03-11T10:00:00;a;b"}) {
    EXPECT_FALSE(ParseJournalLine(line, entry)) << line;
  }
  TClock::TTimePoint at;
  EXPECT_TRUE(StampTime("2024-03-11 10:00:00", at));
  EXPECT_FALSE(StampTime("2024-03-11 10:00", at));
}

}  // namespace
}  // namespace vorelan
