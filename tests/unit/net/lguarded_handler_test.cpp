// The guarded handler: what the handler is given, and what becomes of a
// missing handler or one that throws.
#include "net/lguarded_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/message_capture.h"

namespace vorelan {
namespace {

using testing::MessageCapture;

const TWaitingRequest kRequest{"X", "msg", {"10.0.0.1", 4321, "192.168.1.10"}};

TEST(GuardedHandler, TheHandlerGetsTheKeywordMessageAndSender) {
  MessageCapture capture;
  TReportLimits reports;
  std::string seen;
  TGuardedHandler handler(
      [&](const std::string& id, const std::string& msg, const std::string& ip, uint16_t port) {
        seen = id + "|" + msg + "|" + ip + ":" + std::to_string(port);
        return "R:" + msg;
      },
      reports);
  EXPECT_EQ(handler.Call(kRequest), "R:msg");
  EXPECT_EQ(seen, "X|msg|10.0.0.1:4321");
  EXPECT_TRUE(capture.Errors().empty());
}

// Whatever goes wrong, the reply is empty and one report says why.
TEST(GuardedHandler, AMissingOrThrowingHandlerIsReportedAndGivesAnEmptyReply) {
  struct TCase {
    const char* Name;
    TServerReceiveCallback Handler;
    std::string Error;
  };
  const std::vector<TCase> cases{
      {"none", nullptr, "TServerCommunicator.OnRe:fOnReceiveCallback est necessaire"},
      {"exception",
       [](const std::string&, const std::string&, const std::string&, uint16_t) -> std::string {
         throw std::runtime_error("boom");
       },
       "Vorelan_Server :TServerCommunicator.OnRe: echec du traitement de X : boom"},
      {"other throw",
       [](const std::string&, const std::string&, const std::string&, uint16_t) -> std::string {
         throw 42;
       },
       "Vorelan_Server :TServerCommunicator.OnRe: echec du traitement de X"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MessageCapture capture;
    TReportLimits reports;
    TGuardedHandler handler(c.Handler, reports);
    handler.SetTitle("Vorelan_Server");
    EXPECT_EQ(handler.Call(kRequest), "");
    EXPECT_EQ(capture.Errors(), std::vector<std::string>{c.Error});
  }
}

// A client that makes the handler fail at will cannot flood the trace.
TEST(GuardedHandler, FailureReportsAreLimited) {
  MessageCapture capture;
  TReportLimits reports;
  TGuardedHandler handler([](const std::string&, const std::string&, const std::string&,
                             uint16_t) -> std::string { throw std::runtime_error("boom"); },
                          reports);
  for (int i = 0; i < CONST_REPORT_BURST + 5; ++i) EXPECT_EQ(handler.Call(kRequest), "");
  EXPECT_EQ(capture.Errors().size(), size_t(CONST_REPORT_BURST));
}

}  // namespace
}  // namespace vorelan
