// The real server's journal of changes: edits from three client addresses
// give one line each in the day's file, under the address and port they came
// from, an update with the article as it was, and nothing for reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

// Each test starts the server on a one-article catalogue, sends it requests over loopback, then
// looks at what is on disk under Data/Changes. The first test sends its requests in a fixed order,
// because the expected lines follow that order and the old article state in one line comes from
// the changes before it. JournalLines cuts the day's file into stamp, source and rest, and
// IsSourceFrom checks a source whose port the test does not know.
const std::string kCode = "3400930000001";
const std::string kCatalogue = testing::CatalogueText({testing::ArticleText(
    kCode,
    "<designation>DOLIPRANE 500MG CPR 16</designation><prix_achat>1,00</prix_achat>"
    "<prix_vente>2,00</prix_vente><coeff>2,00</coeff><poids>10</poids>"
    "<code_barre>-</code_barre>")});

// Rest keeps its own semicolons, so a whole command with its fields compares as one string.
struct TLine {
  std::string Stamp, Source, Rest;
};

// The day's lines, each cut after its source.
std::vector<TLine> JournalLines(const std::string& Text) {
  std::vector<TLine> lines;
  size_t start = 0;
  for (size_t end = Text.find("\r\n"); end != std::string::npos; end = Text.find("\r\n", start)) {
    const std::string line = Text.substr(start, end - start);
    start = end + 2;
    const size_t first = line.find(';');
    // With no semicolon at all, first + 1 wraps to 0 and this search fails too, so the test below
    // catches both cases.
    const size_t second = line.find(';', first + 1);
    // A malformed line is kept whole in Stamp, so it still counts and shows up in the failure
    // message.
    if (first == std::string::npos || second == std::string::npos) {
      lines.push_back({line, "", ""});
      continue;
    }
    lines.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1),
                     line.substr(second + 1)});
  }
  // start sits just past the last CRLF, so it equals the size only when the text ends with one or
  // is empty.
  EXPECT_EQ(start, Text.size()) << "an unfinished line";
  return lines;
}

// "127.0.0.2:51234" for the address 127.0.0.2.
bool IsSourceFrom(const std::string& Source, const std::string& Address) {
  if (Source.rfind(Address + ":", 0) != 0) return false;
  const std::string port = Source.substr(Address.size() + 1);
  return !port.empty() && port.size() <= 5 &&
         port.find_first_not_of("0123456789") == std::string::npos;
}

class ChangeJournalServerTest : public ServerTest {};

TEST_F(ChangeJournalServerTest, EachChangeIsOneLineUnderTheAddressItCameFrom) {
  StartServer(kCatalogue);
  EXPECT_EQ(
      Request("UPDATEARTICLE", kCode + ";DOLIPRANE 1000MG CPR 8;1,50;3,00;2,00;12;-", "127.0.0.2"),
      "ok");
  EXPECT_EQ(Request("INFOARTICLE", kCode, "127.0.0.3"),
            kCode + ";DOLIPRANE 1000MG CPR 8;1,50;3,00;2,00;12;-");
  EXPECT_EQ(Request("ARTICLESCANSTOCK", kCode, "127.0.0.3"), "ok");
  // This barcode replaces the "-", which is why the deletion's line below ends in 3401234567890.
  EXPECT_EQ(Request("ADDBARCODE", kCode + ";3401234567890", "127.0.0.3"), "ok");
  EXPECT_EQ(Request("GRILLEARTICLES", "", "127.0.0.2").empty(), false);
  EXPECT_EQ(Request("DELETEARTICLE", kCode, "127.0.0.2"), "ok");
  // A client whose port is known: the source is its address and that port.
  testing::TUdpPeer till("127.0.0.4");
  ASSERT_TRUE(till.Bound());
  // The article was deleted just before, so its old state is seven empty fields: the last seven
  // semicolons of the expected line.
  ASSERT_TRUE(till.SendTo(Port, "UPDATEARTICLE;" + kCode + ";EFFERALGAN 1G CPR;1,00;2,00;2,00;;-"));
  std::string reply;
  ASSERT_TRUE(till.Receive(reply, kReplyTimeoutMs));
  EXPECT_EQ(reply, "UPDATEARTICLE;ok");

  // Written when each change was made, before any later save.
  const std::string today = LocalToday("%Y-%m-%d");
  const std::vector<TLine> lines =
      JournalLines(ReadWholeFile(Dir / ("Data/Changes/" + today + ".log")));
  const struct {
    std::string From, Rest;
  } expected[] = {
      {"127.0.0.2", "UPDATEARTICLE;" + kCode + ";DOLIPRANE 1000MG CPR 8;1,50;3,00;2,00;12;-;" +
                        kCode + ";DOLIPRANE 500MG CPR 16;1,00;2,00;2,00;10;-"},
      {"127.0.0.3", "ARTICLESCANSTOCK;" + kCode},
      {"127.0.0.3", "ADDBARCODE;" + kCode + ";3401234567890"},
      {"127.0.0.2", "DELETEARTICLE;" + kCode + ";" + kCode +
                        ";DOLIPRANE 1000MG CPR 8;1,50;3,00;2,00;12;3401234567890"},
  };
  // The exact count also proves that INFOARTICLE and GRILLEARTICLES left no line. It must stop the
  // test on failure, since back() and lines[i] need those elements.
  ASSERT_EQ(lines.size(), std::size(expected) + 1);
  EXPECT_EQ(lines.back().Source, "127.0.0.4:" + std::to_string(till.Port()));
  EXPECT_EQ(lines.back().Rest,
            "UPDATEARTICLE;" + kCode + ";EFFERALGAN 1G CPR;1,00;2,00;2,00;;-;;;;;;;");
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].Stamp.rfind(today + " ", 0), 0u) << lines[i].Stamp;
    // Ten characters of date, a space and eight more.
    EXPECT_EQ(lines[i].Stamp.size(), 19u) << lines[i].Stamp;
    EXPECT_TRUE(IsSourceFrom(lines[i].Source, expected[i].From)) << lines[i].Source;
    EXPECT_EQ(lines[i].Rest, expected[i].Rest);
  }
}

TEST_F(ChangeJournalServerTest, NoDaysMeansNoJournal) {
  StartServer(kCatalogue, "ChangesDays=0\r\n");
  EXPECT_EQ(Request("DELETEARTICLE", kCode), "ok");
  // Stopping the server first means the check below also covers anything written on the way out.
  ASSERT_TRUE(Server.Terminate());
  EXPECT_EQ(Server.ExitStatus(), 0);
  EXPECT_FALSE(std::filesystem::exists(Dir / "Data/Changes"));
}

}  // namespace
}  // namespace vorelan::e2e
