// The app tests' fixture: a main window started on a small catalogue in a
// working directory of its own, with its messages captured: ./trace.txt is
// written in that directory and error boxes are recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue/larticle_record.h"
#include "app/server/vorelan_server_dispatcher.h"
#include "app/server/vorelan_server_unit.h"
#include "tests/support/form_harness.h"
#include "tests/support/message_capture.h"
#include "text/lstring_manager_unit.h"

namespace vorelan::testing {

// A moment of local time, for setting the window's clock.
inline TClock::TTimePoint LocalTime(int year, int month, int day, int hour, int minute,
                                    int second = 0) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// The first CIP13 code starting with the twelve digits given (the check digit
// is found by trying the ten candidates).
inline std::string ValidCip13(const std::string& TwelveDigits) {
  for (char last = '0'; last <= '9'; ++last) {
    const std::string code = TwelveDigits + last;
    if (SM->IsACip(code)) return code;
  }
  return TwelveDigits + "?";
}

class ArticleFormTest : public ::testing::Test {
 protected:
  // ACatalogue is written as ./Data/Articles.xml; a non-empty ABarCodesFile
  // as ./Data/NewBarCodes.txt before start-up. What start-up reports is
  // cleared, so a test sees only its own messages.
  void Start(const std::string& ACatalogue, const std::string& ABarCodesFile = "") {
    Harness.WriteData("Articles.xml", ACatalogue);
    if (!ABarCodesFile.empty()) Harness.WriteData("NewBarCodes.txt", ABarCodesFile);
    std::string reason;
    ASSERT_TRUE(Harness.Start(reason, std::chrono::system_clock::from_time_t(1717200000)))
        << reason;
    Form = Harness.Form.get();
    Messages.Clear();
  }

  // Runs the command table's handler for Keyword, as Dispatch does, without
  // the request log's lines around it.
  std::string Handle(const std::string& Keyword, const std::string& Msg = "",
                     const std::string& SrcIP = "10.0.0.1") {
    const TCommand* command = FindCommand(Keyword);
    EXPECT_NE(command, nullptr) << Keyword;
    return command ? command->Handler(Form->Catalogue(), {Keyword, Msg, SrcIP}) : "";
  }

  // Registers a client of the general or production grid by address.
  void AddClient(TGrilleUpdatesList& Lists, const std::string& Address) {
    Lists.Register(Address, Form->Clock().Now());
  }

  std::string Get(const std::string& Path) { return Form->Catalogue().Store().Get(Path, -1); }
  // The catalogue file once a checkpoint has written every change made.
  std::string SavedCatalogue() {
    EXPECT_TRUE(Form->SaveCatalogue());
    return ReadWholeFile("Data/Articles.xml");
  }
  std::string TraceFile() const { return ReadWholeFile("trace.txt"); }
  // The saved form of one article, from its start tag to its end tag, both
  // lines included; "" when the file has no such article.
  std::string SavedArticle(const std::string& ACode) {
    const std::string saved = SavedCatalogue();
    const size_t start = saved.find("    <article code=\"" + ACode + "\">");
    if (start == std::string::npos) return "";
    const std::string end = "    </article>\r\n";
    const size_t stop = saved.find(end, start);
    return stop == std::string::npos ? "" : saved.substr(start, stop + end.size() - start);
  }

  // Declared first, so it outlives the window (its close may report) and
  // writes ./trace.txt in the window's directory.
  MessageCapture Messages{"./trace.txt"};
  TFormHarness Harness;
  // The started window, owned by the harness; null before Start.
  TArticles_Form* Form = nullptr;
};

}  // namespace vorelan::testing
