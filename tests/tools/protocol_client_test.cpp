// The protocol client: request parts, reply assembly, and whole exchanges
// with a small loopback peer that speaks the server's envelopes.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>

#include "tests/support/udp_peer.h"
#include "tools/protocol_client.h"

namespace vorelan::client {
namespace {

// The server's assembly rule: part 1's piece follows the third ";", the
// others' the fourth; the request is the pieces in order.
std::string AssembleAsServer(const std::vector<std::string>& datagrams) {
  // A lone datagram without the part prefix is already the complete request.
  if (datagrams.size() == 1 && datagrams[0].rfind("partiel;", 0) != 0) return datagrams[0];
  std::string request;
  for (size_t k = 0; k < datagrams.size(); ++k) {
    size_t pos = 0;
    // The keyword stands in every part but must appear once in the result. "partiel;1;2;K;aa" cut
    // after the third ";" gives "K;aa", "partiel;2;2;K;b" cut after the fourth gives "b", and
    // together they make "K;aab".
    for (int seps = 0; seps < (k == 0 ? 3 : 4); ++seps) pos = datagrams[k].find(';', pos) + 1;
    request += datagrams[k].substr(pos);
  }
  return request;
}

TEST(BuildRequestDatagrams, WholeUpToOnePartThenNumberedParts) {
  struct Case {
    size_t messageSize;
    size_t parts;
  };
  const std::string keyword = "RECHERCHEARTICLE";
  // The keyword has 16 characters and its ";" makes 17, so a message of 20000 - 17 fills one part
  // of 20000 exactly and one more character needs a second. 40000 - 17 fills two parts exactly and
  // must not produce an empty third.
  for (const Case& c : {Case{0, 1}, Case{20000 - 17, 1}, Case{20000 - 16, 2}, Case{50000, 3},
                        Case{40000 - 17, 2}}) {
    SCOPED_TRACE(c.messageSize);
    std::string message(c.messageSize, 'a');
    // A digit at every seventh place gives a pattern that repeats only after 70 characters, so
    // pieces that are swapped or cut at the wrong place change the text, which a run of "a" would
    // hide.
    for (size_t i = 0; i < message.size(); i += 7) message[i] = static_cast<char>('0' + i % 10);
    const auto datagrams = BuildRequestDatagrams(keyword, message);
    ASSERT_EQ(datagrams.size(), c.parts);
    EXPECT_EQ(AssembleAsServer(datagrams), keyword + ";" + message);
    // A request that fits in one part travels without an envelope, and datagrams[1] below exists
    // only from two parts on.
    if (c.parts == 1) continue;
    const std::string n = std::to_string(c.parts);
    EXPECT_EQ(datagrams[0].rfind("partiel;1;" + n + ";" + keyword + ";", 0), 0u);
    EXPECT_EQ(datagrams[1].rfind("partiel;2;" + n + ";" + keyword + ";", 0), 0u);
    // The 64 spare characters cover the envelope; "partiel;1;2;RECHERCHEARTICLE;" takes 29.
    for (const auto& d : datagrams) EXPECT_LE(d.size(), kPartSize + 64);
  }
}

TEST(ReplyAssembler, WholePartsAndNoise) {
  TReplyAssembler whole("test", false);
  EXPECT_EQ(whole.Feed("ok"), TReplyAssembler::TFeed::Ignored);
  EXPECT_EQ(whole.Feed("other;x"), TReplyAssembler::TFeed::Ignored);
  EXPECT_EQ(whole.Feed("test;ok"), TReplyAssembler::TFeed::Complete);
  EXPECT_EQ(whole.Reply(), "ok");

  // With true the assembler expects a bare reply, so the two forms swap roles: the one with the
  // keyword is now noise and "ok" alone completes it.
  TReplyAssembler probe("test", true);
  EXPECT_EQ(probe.Feed("test;ok"), TReplyAssembler::TFeed::Ignored);
  EXPECT_EQ(probe.Feed("ok"), TReplyAssembler::TFeed::Complete);

  // Parts out of order, one repeated, noise between; pieces may hold ";".
  TReplyAssembler parts("K", false);
  using F = TReplyAssembler::TFeed;
  // Only the first four ";" are structure; the piece here is "c;c".
  EXPECT_EQ(parts.Feed("partiel;3;3;K;c;c"), F::Partial);
  EXPECT_EQ(parts.Feed("partiel;1;3;K;aa"), F::Partial);
  EXPECT_EQ(parts.Feed("partiel;1;3;K;aa"), F::Partial);
  // In turn: another keyword, a different total, part 0, a part beyond the total, a leading zero,
  // a negative number, missing fields and a total too large for 32 bits. None may disturb the
  // parts already held, since part 2 must still complete the reply afterwards.
  for (const char* noise :
       {"partiel;2;3;OTHER;x", "partiel;2;4;K;x", "partiel;0;3;K;x", "partiel;4;3;K;x",
        "partiel;02;3;K;x", "partiel;-1;3;K;x", "partiel;2;3", "partiel;1;99999999999;K;x"})
    EXPECT_EQ(parts.Feed(noise), F::Ignored) << noise;
  EXPECT_EQ(parts.Feed("partiel;2;3;K;b"), F::Complete);
  EXPECT_EQ(parts.Reply(), "aabc;c");

  // An absurd announced count allocates nothing.
  TReplyAssembler huge("K", false);
  EXPECT_EQ(huge.Feed("partiel;1;" + std::to_string(kMaxReplyParts + 1) + ";K;x"), F::Ignored);
  // Still 0: the refused datagram must not leave its count behind.
  EXPECT_EQ(huge.PartsAnnounced(), 0u);
}

// A ";" inside the keyword would shift the fields of the envelope, and "partiel" as a keyword
// would make a whole request look like a part.
TEST(IsUsableKeyword, RefusesWhatTheEnvelopeCannotCarry) {
  EXPECT_TRUE(IsUsableKeyword("GRILLESTOCK"));
  EXPECT_FALSE(IsUsableKeyword(""));
  EXPECT_FALSE(IsUsableKeyword("A;B"));
  EXPECT_FALSE(IsUsableKeyword("partiel"));
}

// A loopback peer on its own thread: collects one request (whole or in parts)
// and answers through `respond` with the datagrams it returns.
class FakeServer {
 public:
  using Respond = std::function<std::vector<std::string>(const std::string& request)>;
  explicit FakeServer(Respond respond) : fRespond(std::move(respond)) {
    // Started in the body, when every member is already constructed: the thread uses fPeer and
    // fRequest, and the port is known before a client asks for it.
    fThread = std::thread([this] { Run(); });
  }
  // Joining first keeps the members alive while Run uses them. The receive timeout lets the thread
  // end even when no client ever writes.
  ~FakeServer() { fThread.join(); }
  uint16_t Port() const { return fPeer.Port(); }
  std::string Request() const { return fRequest; }

 private:
  void Run() {
    std::vector<std::string> received;
    std::string d;
    uint16_t from = 0;
    for (;;) {
      if (!fPeer.Receive(d, 3000, &from)) return;
      received.push_back(d);
      if (d.rfind("partiel;", 0) == 0) {
        // The search starts at 8, just past "partiel;", so a and b enclose the announced total. In
        // "partiel;1;3;K;aa" they are 9 and 11, which gives "3": the loop goes on until three
        // datagrams have arrived, and they are joined in the order of arrival.
        const size_t a = d.find(';', 8), b = d.find(';', a + 1);
        if (std::stoul(d.substr(a + 1, b - a - 1)) != received.size()) continue;
      }
      fRequest = AssembleAsServer(received);
      break;
    }
    // Replies go to the port the last datagram came from, so the client has to listen on the
    // socket it sends with.
    for (const std::string& reply : fRespond(fRequest)) fPeer.SendTo(from, reply);
  }

  Respond fRespond;
  testing::TUdpPeer fPeer;
  std::thread fThread;
  std::string fRequest;
};

TEST(SendRequest, LongRequestAndReplyInParts) {
  const std::string message(50000, 'm');
  const std::string replyText(45000, 'r');
  FakeServer server([&](const std::string&) {
    const std::string p1 = replyText.substr(0, 20000), p2 = replyText.substr(20000, 20000),
                      p3 = replyText.substr(40000);
    // Part 2 leaves first, so the reply is right only if the client orders the pieces by number.
    // The sizes are 20000, 20000 and 5000.
    return std::vector<std::string>{"partiel;2;3;RECHERCHEARTICLE;" + p2,
                                    "partiel;1;3;RECHERCHEARTICLE;" + p1,
                                    "partiel;3;3;RECHERCHEARTICLE;" + p3};
  });
  TRequestOptions options;
  options.Port = server.Port();
  const TRequestResult result = SendRequest(options, "RECHERCHEARTICLE", message);
  ASSERT_TRUE(result.Ok) << result.Error;
  EXPECT_EQ(result.Reply, replyText);
  EXPECT_EQ(server.Request(), "RECHERCHEARTICLE;" + message);
}

TEST(SendRequest, BareProbeAndEmptyMessage) {
  {
    // The probe must arrive as "test" without a ";"; another form gets "wrong" and fails the
    // comparison of the reply.
    FakeServer server([](const std::string& request) {
      return std::vector<std::string>{request == "test" ? "ok" : "wrong"};
    });
    TRequestOptions options;
    options.Port = server.Port();
    const TRequestResult result = SendRequest(options, "test", std::nullopt);
    EXPECT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(result.Reply, "ok");
  }
  {
    // Echoing the request as the prefix of the reply checks its form: "GRILLESTOCK;" gives
    // "GRILLESTOCK;ok", which the client accepts, while a request without the ";" would give a
    // reply that matches no keyword.
    FakeServer server(
        [](const std::string& request) { return std::vector<std::string>{request + "ok"}; });
    TRequestOptions options;
    options.Port = server.Port();
    const TRequestResult result = SendRequest(options, "GRILLESTOCK", std::nullopt);
    EXPECT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(result.Reply, "ok");  // the request was "GRILLESTOCK;"
  }
}

TEST(SendRequest, SilenceTimesOut) {
  // An answer does come, but under another keyword; it must not count as the reply, so the request
  // still runs out of time.
  FakeServer server([](const std::string&) { return std::vector<std::string>{"SOMETHING;else"}; });
  TRequestOptions options;
  options.Port = server.Port();
  options.TimeoutMs = 300;
  const TRequestResult result = SendRequest(options, "INFOARTICLE", "1");
  EXPECT_FALSE(result.Ok);
  EXPECT_NE(result.Error.find("no reply"), std::string::npos) << result.Error;
}

// The program itself: output, exit status and stderr.
TEST(VorelanClientProgram, PrintsTheReplyOrFailsClearly) {
  const std::string client = std::string(VORELAN_BUILD_DIR) + "/vorelan-client";
  {
    FakeServer server([](const std::string&) { return std::vector<std::string>{"ok"}; });
    FILE* out = popen((client + " --port " + std::to_string(server.Port()) + " test").c_str(), "r");
    ASSERT_NE(out, nullptr);
    char buf[64] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, out);
    EXPECT_EQ(std::string(buf, n), "ok\n");
    // pclose gives the wait status, which is 0 only for a normal exit with status 0.
    EXPECT_EQ(pclose(out), 0);
  }
  {
    FakeServer server([](const std::string&) { return std::vector<std::string>{}; });
    // 2>&1 sends the error text into the pipe, since popen reads standard output alone.
    const std::string cmd =
        client + " --timeout 0.2 --port " + std::to_string(server.Port()) + " INFOARTICLE 1 2>&1";
    FILE* out = popen(cmd.c_str(), "r");
    char buf[256] = {};
    const size_t n = fread(buf, 1, sizeof buf - 1, out);
    EXPECT_NE(std::string(buf, n).find("no reply"), std::string::npos) << std::string(buf, n);
    const int status = pclose(out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  }
  // 70000 is above the largest port, 65535. Status 2 for a bad argument stays distinct from the 1
  // of a request without a reply.
  EXPECT_EQ(WEXITSTATUS(std::system((client + " --port 70000 test 2>/dev/null").c_str())), 2);
}

}  // namespace
}  // namespace vorelan::client
