// The real server on loopback, driven by the article editing and barcode
// commands: one path through each family, checked in the replies, the
// catalogue file (written by the checkpoint at the stop), the write-ahead
// log beside it, the barcode history and the trace.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/e2e/server_fixture.h"
#include "tests/support/catalogue_checks.h"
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
  // Written by the stop in the saved layout, and served again from there.
  ASSERT_NO_FATAL_FAILURE(StopServer());
  EXPECT_NE(ReadWholeFile(Dir / "Data/Articles.xml")
                .find("      <designation>EFFERALGAN 1G CPR</designation>\r\n"
                      "      <prix_achat>1,50</prix_achat>\r\n"),
            std::string::npos);
  ASSERT_NO_FATAL_FAILURE(StartServer(""));
  EXPECT_EQ(Request("INFOARTICLE", code), code + ";EFFERALGAN 1G CPR;1,50;3,00;2;;-");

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
  EXPECT_EQ(Request("UPDATEARTICLE", ";X;1;2;2;;"), "");
  // Refused, and answered so: nothing was written, not even to the log, and
  // the stop has nothing to write.
  EXPECT_TRUE(HoldsOnlyItsHeader(ReadWholeFile(Dir / "Data/Articles.wal")));
  EXPECT_NE(
      ReadWholeFile(Dir / "trace.txt")
          .find("---Warning---\r\nVorelan_Server.UpdateArticle : code CIP non conforme :\r\n"),
      std::string::npos);
  EXPECT_EQ(Request("GRILLEARTICLES"), std::string(kCode) + ";DOLIPRANE 500MG CPR 16;;");
  ASSERT_NO_FATAL_FAILURE(StopServer());
  EXPECT_EQ(ReadWholeFile(Dir / "Data/Articles.xml"), before);
}

TEST_F(ArticlesEditingServerTest, BarcodesAndCip13AreStoredAndTheHistoryKept) {
  const std::string code = kCode;
  EXPECT_EQ(Request("ADDBARCODE", code + ";3401111111111"), "ok");
  EXPECT_EQ(Request("ADDBARCODE", code + ";3402222222222"), "ok");
  EXPECT_EQ(Request("ADDCIP13", code + ";3400000000017"), "ok");
  // Refused (the article does not exist): reported, and answered "".
  EXPECT_EQ(Request("ADDBARCODE", std::string(kNewCode) + ";1"), "");
  EXPECT_EQ(Request("INFOARTICLE", code),
            code + ";DOLIPRANE 500MG CPR 16;;;;;3401111111111-3402222222222");
  // The history holds its lines when the replies come; the catalogue file
  // its fields once the stop wrote it.
  const std::string history = code + ";3401111111111\r\n" + code + ";3402222222222\r\n";
  EXPECT_EQ(ReadWholeFile(Dir / "Data/NewBarCodes.txt"), history);
  ASSERT_NO_FATAL_FAILURE(StopServer());
  EXPECT_EQ(ReadWholeFile(Dir / "Data/NewBarCodes.txt"), history);
  const std::string saved = ReadWholeFile(Dir / "Data/Articles.xml");
  EXPECT_NE(saved.find("      <code_barre>3401111111111-3402222222222</code_barre>\r\n"
                       "      <cip13>3400000000017</cip13>\r\n"),
            std::string::npos)
      << saved;
  EXPECT_EQ(saved.find(kNewCode), std::string::npos);
}

// Whether Python's own XML parser reads File: a second reader, which refuses
// bytes that are not UTF-8 and the characters XML 1.0 forbids. Error gets
// what it says.
bool PythonParses(const std::filesystem::path& File, std::string& Error) {
  const std::string command =
      "python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' '" +
      File.string() + "' 2>&1";
  FILE* python = ::popen(command.c_str(), "r");
  if (python == nullptr) return false;
  char buffer[512];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, python)) > 0;) {
    Error.append(buffer, got);
  }
  const int status = ::pclose(python);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Requests whose fields hold text XML cannot hold are answered "" and write
// nothing: the log takes no change, the catalogue stays byte for byte as it
// was, and what the server saves next still reads in another parser.
TEST_F(ArticlesEditingServerTest, TextXmlCannotHoldIsRefusedAndTheCatalogueStaysReadable) {
  using namespace std::string_literals;
  const std::filesystem::path file = Dir / "Data/Articles.xml";
  const std::string code = kCode;
  // Saved once in the server's own layout (by a stop), so the refusals
  // below meet a file the server wrote, and a log with no change in it.
  ASSERT_EQ(Request("UPDATEARTICLE", code + ";DOLIPRANE 500MG CPR 16;1,00;2,00;2,00;5;124"), "ok");
  ASSERT_NO_FATAL_FAILURE(StopServer());
  ASSERT_NO_FATAL_FAILURE(StartServer(""));
  const std::string before = ReadWholeFile(file);
  const std::string requests[][2] = {
      {"UPDATEARTICLE", "3400930099992;CR\xE8ME SOLAIRE 50ML;1,00;2,00;2,00;5;124"},
      {"UPDATEARTICLE", "3400930099992;CR\x01ME SOLAIRE 50ML;1,00;2,00;2,00;5;124"},
      {"UPDATEARTICLE", code + ";ABC\0DEF GHI;1,00;2,00;2,00;5;124"s},
      {"ADDBARCODE", code + ";3401\xFF"},
  };
  for (const auto& [keyword, message] : requests) {
    SCOPED_TRACE(keyword);
    EXPECT_EQ(Request(keyword, message), "");
  }
  EXPECT_TRUE(HoldsOnlyItsHeader(ReadWholeFile(Dir / "Data/Articles.wal")));
  EXPECT_EQ(ReadWholeFile(file), before);
  EXPECT_FALSE(std::filesystem::exists(Dir / "Data/NewBarCodes.txt"));
  EXPECT_EQ(Request("INFOARTICLE", code), code + ";DOLIPRANE 500MG CPR 16;1,00;2,00;2,00;5;124");
  EXPECT_EQ(Request("INFOARTICLE", "3400930099992"), ";;;;;;");
  std::string error;
  EXPECT_TRUE(PythonParses(file, error)) << error;
  // The reports place the bad bytes without copying them into the trace.
  const std::string trace = ReadWholeFile(Dir / "trace.txt");
  EXPECT_NE(trace.find("UPDATEARTICLE champ 2 (designation) position 3 octet 0xE8"),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("ADDBARCODE champ 2 (code_barre) position 5 octet 0xFF"), std::string::npos);
  EXPECT_EQ(trace.find('\xE8'), std::string::npos);

  // Accented UTF-8 is text like any other: stored, saved, readable.
  ASSERT_EQ(
      Request("UPDATEARTICLE", "3400930099992;CR\xC3\x88ME SOLAIRE 50ML;1,00;2,00;2,00;5;124"),
      "ok");
  ASSERT_NO_FATAL_FAILURE(StopServer());
  EXPECT_NE(ReadWholeFile(file).find("<designation>CR\xC3\x88ME SOLAIRE 50ML</designation>"),
            std::string::npos);
  error.clear();
  EXPECT_TRUE(PythonParses(file, error)) << error;
}

}  // namespace
}  // namespace vorelan::e2e
