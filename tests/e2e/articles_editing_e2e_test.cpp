// The real server on loopback, driven by the article editing and barcode
// commands: one path through each family, checked in the replies, the saved
// catalogue, the barcode history and the trace.
#include <gtest/gtest.h>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_generator.h"

namespace vorelan::e2e {
namespace {

constexpr const char* kCode = "3400930000001";
constexpr const char* kNewCode = "3400930000002";

class ArticlesEditingServerTest : public ServerTest {
 protected:
  void SetUp() override {
    StartServer(testing::CatalogueText({testing::ArticleText(
        kCode, "<designation>DOLIPRANE 500MG CPR 16</designation><code_barre>-</code_barre>")}));
  }
};

TEST_F(ArticlesEditingServerTest, UpdateInfoAndDeleteAnArticle) {
  const std::string code = kNewCode;
  EXPECT_EQ(Request("UPDATEARTICLE", code + ";EFFERALGAN 1G CPR;1.5;3;2;;"), "ok");
  EXPECT_EQ(Request("INFOARTICLE", code), code + ";EFFERALGAN 1G CPR;1,50;3,00;2;;-");
  // Saved at once, without waiting for the periodic save.
  EXPECT_NE(ReadWholeFile(Dir / "Data/Articles.xml")
                .find("      <designation>EFFERALGAN 1G CPR</designation>\r\n"
                      "      <prix_achat>1,50</prix_achat>\r\n"),
            std::string::npos);

  // A bad weight is reported, headless on stderr and in the trace, and the
  // server goes on.
  EXPECT_EQ(Request("UPDATEARTICLE", code + ";EFFERALGAN 1G CPR;1.5;3;2;lourd;"), "ok");
  EXPECT_TRUE(Server.WaitForStderr("mauvais poids : lourd", 3000)) << Server.Stderr();
  EXPECT_NE(ReadWholeFile(Dir / "trace.txt")
                .find("----------ERROR----------\r\nVorelan_Server.UpdateArticle : mauvais poids : "
                      "lourd\r\n"),
            std::string::npos);

  EXPECT_EQ(Request("DELETEARTICLE", code), "ok");
  EXPECT_EQ(Request("INFOARTICLE", code), ";;;;;;");
  EXPECT_EQ(Request("RECHERCHEARTICLE", "DOLI"), "DOLI");
}

TEST_F(ArticlesEditingServerTest, AnUpdateWithAnEmptyCodeLeavesTheSavedFileUnchanged) {
  const std::string before = ReadWholeFile(Dir / "Data/Articles.xml");
  EXPECT_EQ(Request("UPDATEARTICLE", ";X;1;2;2;;"), "ok");
  // Answered after the save an update makes: nothing was written.
  EXPECT_EQ(ReadWholeFile(Dir / "Data/Articles.xml"), before);
  EXPECT_NE(
      ReadWholeFile(Dir / "trace.txt")
          .find("---Warning---\r\nVorelan_Server.UpdateArticle : code CIP non conforme :\r\n"),
      std::string::npos);
  EXPECT_EQ(Request("GRILLEARTICLES"), std::string(kCode) + ";DOLIPRANE 500MG CPR 16;;");
}

TEST_F(ArticlesEditingServerTest, BarcodesAndCip13AreStoredAndTheHistoryKept) {
  const std::string code = kCode;
  EXPECT_EQ(Request("ADDBARCODE", code + ";3401111111111"), "ok");
  EXPECT_EQ(Request("ADDBARCODE", code + ";3402222222222"), "ok");
  EXPECT_EQ(Request("ADDCIP13", code + ";3400000000017"), "ok");
  // Refused (the article does not exist): reported, still answered ok.
  EXPECT_EQ(Request("ADDBARCODE", std::string(kNewCode) + ";1"), "ok");
  EXPECT_EQ(Request("INFOARTICLE", code),
            code + ";DOLIPRANE 500MG CPR 16;;;;;3401111111111-3402222222222");
  EXPECT_EQ(ReadWholeFile(Dir / "Data/NewBarCodes.txt"),
            code + ";3401111111111\r\n" + code + ";3402222222222\r\n");
  const std::string saved = ReadWholeFile(Dir / "Data/Articles.xml");
  EXPECT_NE(saved.find("      <code_barre>3401111111111-3402222222222</code_barre>\r\n"
                       "      <cip13>3400000000017</cip13>\r\n"),
            std::string::npos)
      << saved;
  EXPECT_EQ(saved.find(kNewCode), std::string::npos);
}

}  // namespace
}  // namespace vorelan::e2e
