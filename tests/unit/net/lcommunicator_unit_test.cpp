// The datagram communicator over a fake socket and a fake clock.
#include "net/lcommunicator_unit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/fake_platform.h"
#include "tests/support/message_capture.h"

namespace vorelan {
namespace {

using testing::FakeTimer;
using testing::FakeTimerFactory;
using testing::FakeUDPComponent;
using testing::MessageCapture;
using testing::SentDatagram;

struct Call {
  std::string id, msg, ip;
  bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.id << " | " << c.msg.substr(0, 40) << " | " << c.ip << "}";
}

// A client's view of the reply datagrams: joins parts back into "Id;reply".
std::string Reassemble(const std::vector<SentDatagram>& datagrams) {
  std::string result;
  for (const SentDatagram& d : datagrams) {
    if (d.Text.rfind("partiel;", 0) != 0) return d.Text;
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) pos = d.Text.find(';', pos) + 1;
    if (result.empty()) {
      result = d.Text.substr(pos);  // the first part keeps "Id;"
    } else {
      result += d.Text.substr(d.Text.find(';', pos) + 1);
    }
  }
  return result;
}

// What one client received, put back together reply by reply.
std::vector<std::string> RepliesTo(const std::vector<SentDatagram>& Sent,
                                   const std::string& Address, uint16_t Port) {
  std::vector<std::string> replies;
  std::vector<SentDatagram> parts;
  for (const SentDatagram& d : Sent) {
    if (d.Address != Address || d.Port != Port) continue;
    if (d.Text.rfind("partiel;", 0) != 0) {
      replies.push_back(d.Text);
      continue;
    }
    parts.push_back(d);
    // "partiel;i;P;...": the last part when i is P.
    const size_t i = d.Text.find(';') + 1;
    const size_t p = d.Text.find(';', i) + 1;
    if (d.Text.substr(i, p - 1 - i) == d.Text.substr(p, d.Text.find(';', p) - p)) {
      replies.push_back(Reassemble(parts));
      parts.clear();
    }
  }
  return replies;
}

std::vector<std::string> Ids(const std::vector<Call>& Calls) {
  std::vector<std::string> ids;
  for (const Call& c : Calls) ids.push_back(c.id + c.msg);
  return ids;
}

const std::string kBadPartPrefix = "vorelan-server :TServerCommunicator.OnRe: 2eme Champ : ";
const std::string kBadCountPrefix = "vorelan-server :TServerCommunicator.OnRe: 3eme Champ : ";

class CommunicatorTest : public ::testing::Test {
 protected:
  void SetUp() override { Create(7000); }

  void Create(int port, TListenSettings settings = {}) {
    comm.reset();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    comm = std::make_unique<TServerCommunicator>(
        &udp, timers, port,
        [this](const std::string& id, const std::string& msg, const std::string& ip, uint16_t) {
          calls.push_back({id, msg, ip});
          return reply ? reply(id, msg) : "R:" + msg;
        },
        std::move(settings));
    stdoutText = ::testing::internal::GetCapturedStdout();
    stderrText = ::testing::internal::GetCapturedStderr();
  }

  // Runs the send timer until everything queued has left (bounded).
  void Drain() {
    for (int i = 0;
         i < 10000 && (comm->QueuedDatagrams() > 0 || !comm->PendingDatagram().Text.empty()); ++i) {
      timers.Advance(20);
    }
  }

  std::vector<std::string> SentTexts() const {
    std::vector<std::string> texts;
    for (const SentDatagram& d : udp.Sent()) texts.push_back(d.Text);
    return texts;
  }

  MessageCapture capture;
  FakeUDPComponent udp;
  FakeTimerFactory timers;
  std::vector<Call> calls;
  std::function<std::string(const std::string&, const std::string&)> reply;
  std::unique_ptr<TServerCommunicator> comm;
  std::string stdoutText;
  std::string stderrText;
};

TEST_F(CommunicatorTest, CreationListensOnEveryInterfaceAndSaysSo) {
  EXPECT_EQ(udp.ListenCalls(), std::vector<uint16_t>{7000});
  EXPECT_EQ(udp.ListenAddresses(), std::vector<std::string>{"0.0.0.0"});
  EXPECT_EQ(stdoutText, "Server en ecoute\n");
  EXPECT_EQ(stderrText, "vorelan-server: listening on 0.0.0.0:7000\n");
  // The operator's trace is for what goes wrong: a start that listens at
  // once leaves it alone (the status line shows where it listens).
  EXPECT_EQ(capture.Trace().Count(), 0);
  EXPECT_TRUE(comm->IsConnected());
  ASSERT_NE(timers.TimerWithInterval(1000), nullptr);
  ASSERT_NE(timers.TimerWithInterval(20), nullptr);
  EXPECT_TRUE(timers.TimerWithInterval(1000)->Enabled());
  // Nothing to send yet: the send timer sleeps.
  EXPECT_FALSE(timers.TimerWithInterval(20)->Enabled());
}

// The listener's retries run on the one-second timer, and each change of
// its state is told to whoever shows it.
TEST_F(CommunicatorTest, AFailedListenIsTriedAgainEachSecondAndEachChangeTold) {
  udp.SetListenSucceeds(false);
  Create(7001);
  int changes = 0;
  comm->OnListenChanged = [&changes] { ++changes; };
  const size_t afterCreate = udp.ListenCalls().size();
  timers.Advance(999);
  EXPECT_EQ(udp.ListenCalls().size(), afterCreate);
  timers.Advance(1);
  EXPECT_EQ(udp.ListenCalls().size(), afterCreate + 1);
  EXPECT_EQ(changes, 0);  // still failing: the retries are silent
  EXPECT_EQ(comm->ListenStatus().LastFailure, "Address already in use");
  udp.SetListenSucceeds(true);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  timers.Advance(1000);
  ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(comm->IsConnected());
  EXPECT_EQ(comm->ListenStatus().Port, 7001);
  EXPECT_EQ(changes, 1);
  timers.Advance(5000);  // listening: no more attempts
  EXPECT_EQ(udp.ListenCalls().size(), afterCreate + 2);
}

// The socket's can-send event is a send step outside the timer.
TEST_F(CommunicatorTest, TheSocketsCanSendEventMovesTheQueue) {
  udp.RefuseSends(1);
  udp.Deliver("A;", "10.0.0.1", 1);
  udp.Deliver("B;", "10.0.0.1", 1);
  EXPECT_EQ(comm->PendingDatagram().Text, "A;R:");
  udp.SignalCanSend();
  EXPECT_EQ(SentTexts(), std::vector<std::string>{"A;R:"});
  udp.SignalCanSend();
  EXPECT_EQ(SentTexts(), (std::vector<std::string>{"A;R:", "B;R:"}));
}

TEST_F(CommunicatorTest, TheProbeIsAnsweredAtOnceToItsSender) {
  udp.Deliver("test", "10.0.0.7", 4321, "192.168.1.10");
  ASSERT_EQ(udp.Sent().size(), 1u);
  EXPECT_EQ(udp.Sent()[0].Text, "ok");
  EXPECT_EQ(udp.Sent()[0].Address, "10.0.0.7");
  EXPECT_EQ(udp.Sent()[0].Port, 4321);
  EXPECT_EQ(udp.Sent()[0].LocalAddress, "192.168.1.10");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(comm->QueuedDatagrams(), 0u);
}

// A server on every interface answers each request from the address it was
// sent to (a client whose socket is connected hears no other), the probe's
// "ok", a reply and every part of a long one alike, whichever address the
// same client used before.
TEST_F(CommunicatorTest, RepliesLeaveFromTheAddressTheRequestWasSentTo) {
  const std::string longReply(45000, 'l');
  reply = [&](const std::string& id, const std::string&) { return id == "LONG" ? longReply : id; };
  udp.Deliver("test", "10.0.0.1", 1, "127.0.0.5");
  udp.Deliver("LONG;", "10.0.0.1", 1, "192.168.1.10");
  udp.Deliver("A;", "10.0.0.1", 1, "127.0.0.5");
  udp.Deliver("partiel;1;2;B;x", "10.0.0.2", 2, "10.1.1.1");
  udp.Deliver("partiel;2;2;B;y", "10.0.0.2", 2, "10.1.1.1");
  udp.Deliver("C;", "10.0.0.2", 2, "");  // the system did not say: its own choice
  Drain();
  std::vector<std::string> sent;
  for (const SentDatagram& d : udp.Sent()) {
    sent.push_back(d.Text.substr(0, 14) + "@" + d.Address + "<" + d.LocalAddress);
  }
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "ok@10.0.0.1<127.0.0.5", "partiel;1;3;LO@10.0.0.1<192.168.1.10",
                      "partiel;2;3;LO@10.0.0.1<192.168.1.10", "B;B@10.0.0.2<10.1.1.1",
                      "partiel;3;3;LO@10.0.0.1<192.168.1.10", "C;C@10.0.0.2<",
                      "A;A@10.0.0.1<127.0.0.5"}));
}

TEST_F(CommunicatorTest, RequestEnvelopes) {
  struct Case {
    std::string datagram;
    std::vector<Call> expectedCalls;
    std::vector<std::string> expectedSent;
  };
  const Case cases[] = {
      {"test;", {{"test", "", "10.1.1.1"}}, {"test;R:"}},
      {"GRILLESTOCK", {}, {}},
      {"GRILLESTOCK;", {{"GRILLESTOCK", "", "10.1.1.1"}}, {"GRILLESTOCK;R:"}},
      {"UPDATEARTICLE;a;b;c", {{"UPDATEARTICLE", "a;b;c", "10.1.1.1"}}, {"UPDATEARTICLE;R:a;b;c"}},
      {";", {{"", "", "10.1.1.1"}}, {";R:"}},
      {"", {}, {}},
      {"partiel", {}, {}},
  };
  for (const Case& c : cases) {
    calls.clear();
    udp.ClearSent();
    udp.Deliver(c.datagram, "10.1.1.1", 5000);
    EXPECT_EQ(calls, c.expectedCalls) << c.datagram;
    Drain();
    EXPECT_EQ(SentTexts(), c.expectedSent) << c.datagram;
  }
}

TEST_F(CommunicatorTest, LongRepliesAreCutIntoNumberedPartsOf20000) {
  struct Case {
    size_t length;
    std::vector<size_t> pieces;
  };
  const Case cases[] = {
      {20000, {}},  // one plain datagram
      {20001, {20000, 1}},
      {40000, {20000, 20000}},
      {45000, {20000, 20000, 5000}},
  };
  for (const Case& c : cases) {
    std::string body;
    for (size_t i = 0; i < c.length; ++i) body += static_cast<char>('a' + i % 26);
    reply = [&](const std::string&, const std::string&) { return body; };
    udp.ClearSent();
    udp.Deliver("GRILLEARTICLES;", "10.0.0.2", 6000);
    Drain();
    if (c.pieces.empty()) {
      EXPECT_EQ(SentTexts(), std::vector<std::string>{"GRILLEARTICLES;" + body});
      continue;
    }
    ASSERT_EQ(udp.Sent().size(), c.pieces.size()) << c.length;
    const std::string total = std::to_string(c.pieces.size());
    size_t offset = 0;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(udp.Sent()[i].Text, "partiel;" + std::to_string(i + 1) + ";" + total +
                                        ";GRILLEARTICLES;" + body.substr(offset, c.pieces[i]))
          << c.length << " part " << i + 1;
      offset += c.pieces[i];
    }
    EXPECT_EQ(Reassemble(udp.Sent()), "GRILLEARTICLES;" + body);
  }
}

// One datagram per 20 ms step for the whole server (the first at once); the
// client addresses with something waiting take the steps in turn, and the
// ports of one address take that address's steps in turn, each keeping its
// own order.
TEST_F(CommunicatorTest, OneDatagramLeavesPerStepTheAddressesThenTheirPortsTakingTurns) {
  const std::string longReply(45000, 'x');
  reply = [&](const std::string& id, const std::string&) { return id == "LONG" ? longReply : id; };
  // The first part leaves at once, while its host is alone: that host is
  // next again.
  udp.Deliver("LONG;", "10.0.0.1", 1111);
  udp.Deliver("A;", "10.0.0.2", 2222);
  udp.Deliver("B;", "10.0.0.2", 2222);
  udp.Deliver("C;", "10.0.0.2", 2223);  // another port of the same host
  EXPECT_EQ(comm->QueuedDatagrams(), 5u);
  EXPECT_EQ(comm->QueuedDatagramsForAddress("10.0.0.2"), 3u);

  EXPECT_EQ(udp.Sent().size(), 1u);
  timers.Advance(19);
  EXPECT_EQ(udp.Sent().size(), 1u);
  for (size_t step = 2; step <= 6; ++step) {
    timers.Advance(20);
    ASSERT_EQ(udp.Sent().size(), step);
  }
  timers.Advance(200);
  std::vector<std::string> sent;
  for (const SentDatagram& d : udp.Sent()) {
    sent.push_back(d.Text.substr(0, 16) + "@" + d.Address + ":" + std::to_string(d.Port));
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"partiel;1;3;LONG@10.0.0.1:1111",
                                            "partiel;2;3;LONG@10.0.0.1:1111", "A;A@10.0.0.2:2222",
                                            "partiel;3;3;LONG@10.0.0.1:1111", "C;C@10.0.0.2:2223",
                                            "B;B@10.0.0.2:2222"}));
  // An address that drained and asks again joins the turns at the back.
  udp.ClearSent();
  udp.Deliver("LONG;", "10.0.0.1", 1111);
  udp.Deliver("D;", "10.0.0.2", 2222);
  Drain();
  EXPECT_EQ(udp.Sent()[2].Text, "D;D");
  EXPECT_EQ(Reassemble({udp.Sent()[0], udp.Sent()[1], udp.Sent()[3]}), "LONG;" + longReply);
}

// One host using many source ports gets one turn in two against another
// host, not one turn per port: the other host's small reply leaves second.
TEST_F(CommunicatorTest, AHostOnManyPortsDoesNotDelayAnotherHost) {
  for (uint16_t port = 1000; port < 1100; ++port)
    udp.Deliver("RECHERCHEARTICLE;x", "10.0.0.1", port);
  udp.Deliver("INFOARTICLE;y", "10.0.0.2", 5000);
  // The first host's first reply left at once, alone; its second turn was
  // taken before the other host came.
  timers.Advance(40);
  ASSERT_EQ(udp.Sent().size(), 3u);
  EXPECT_EQ(udp.Sent()[2].Text, "INFOARTICLE;R:y");
}

// A host that asks faster than it reads, from however many ports, fills
// only its own share: its next requests wait, unhandled, until its replies
// have left, and the other hosts' are handled and leave meanwhile. Nothing
// is dropped, and each port gets its replies in the order it asked.
TEST_F(CommunicatorTest, EachAddressIsBoundedOverItsPortsWithoutHarmToTheOthers) {
  TSendQueueLimits limits = comm->SendQueueLimits();
  limits.MaxDatagramsPerAddress = 4;
  comm->SetSendQueueLimits(limits);
  const std::string threeParts(45000, 'g');
  reply = [&](const std::string& id, const std::string&) { return id == "G" ? threeParts : id; };
  udp.Deliver("G;", "10.0.0.1", 1);  // its first part leaves at once
  udp.Deliver("G;", "10.0.0.1", 2);  // 2 waiting, under 4: taken whole
  EXPECT_TRUE(comm->SendShareFull("10.0.0.1"));
  udp.Deliver("S;", "10.0.0.1", 3);  // 5 waiting: not handled, another port or not
  udp.Deliver("S;", "10.0.0.1", 1);
  udp.Deliver("G;", "10.0.0.1", 4);
  EXPECT_EQ(Ids(calls), (std::vector<std::string>{"G", "G"}));
  EXPECT_EQ(comm->QueuedDatagramsForAddress("10.0.0.1"), 5u);
  EXPECT_EQ(comm->WaitingRequestsFor("10.0.0.1"), 3u);
  udp.Deliver("OTHER;", "10.0.0.2", 2);
  EXPECT_EQ(calls.back().id, "OTHER");
  EXPECT_FALSE(comm->SendShareFull("10.0.0.2"));
  timers.Advance(40);
  EXPECT_EQ(udp.Sent().back().Text, "OTHER;OTHER");
  Drain();
  // Its ports took its turns in the order they asked.
  EXPECT_EQ(Ids(calls), (std::vector<std::string>{"G", "G", "OTHER", "S", "S", "G"}));
  EXPECT_EQ(udp.Sent().size(), 12u);
  EXPECT_EQ(RepliesTo(udp.Sent(), "10.0.0.1", 1),
            (std::vector<std::string>{"G;" + threeParts, "S;S"}));
  EXPECT_EQ(RepliesTo(udp.Sent(), "10.0.0.1", 2), std::vector<std::string>{"G;" + threeParts});
  EXPECT_EQ(RepliesTo(udp.Sent(), "10.0.0.1", 3), std::vector<std::string>{"S;S"});
  EXPECT_EQ(RepliesTo(udp.Sent(), "10.0.0.1", 4), std::vector<std::string>{"G;" + threeParts});
  EXPECT_EQ(comm->WaitingRequests(), 0u);
  EXPECT_EQ(comm->DroppedRequests(), 0u);
  EXPECT_TRUE(capture.Warnings().empty());

  // A reply longer than the bound is still taken by an address with nothing
  // waiting.
  limits.MaxDatagramsPerAddress = 2;
  comm->SetSendQueueLimits(limits);
  udp.Deliver("G;", "10.0.0.3", 3);
  EXPECT_EQ(comm->QueuedDatagramsFor("10.0.0.3", 3), 3u);
}

// A reply queued for an address without room is dropped, and reported once
// until that address has drained.
TEST_F(CommunicatorTest, AReplyQueuedForAnAddressWithoutRoomIsDroppedAndReportedOnce) {
  TSendQueueLimits limits = comm->SendQueueLimits();
  limits.MaxDatagramsPerAddress = 2;
  comm->SetSendQueueLimits(limits);
  const std::string threeParts(45000, 'g');
  comm->SendWithLengthManagement(threeParts, "G", "10.0.0.1", 1);  // its first part leaves
  comm->SendWithLengthManagement("small", "S", "10.0.0.1", 2);
  comm->SendWithLengthManagement("small", "S", "10.0.0.1", 2);
  ASSERT_EQ(capture.Warnings().size(), 1u);
  EXPECT_EQ(capture.Warnings()[0],
            "TServerCommunicator.SendWithLengthManagement: file d'envoi pleine pour 10.0.0.1:2, "
            "reponses abandonnees pour : S");
  Drain();
  EXPECT_EQ(RepliesTo(udp.Sent(), "10.0.0.1", 1), std::vector<std::string>{"G;" + threeParts});
  EXPECT_TRUE(RepliesTo(udp.Sent(), "10.0.0.1", 2).empty());
}

// By topping up the shared bound from many ports, one host cannot keep
// another host's requests from being handled: at its fair share it waits.
TEST_F(CommunicatorTest, AHostAtTheSharedBoundDoesNotCrowdOutAnother) {
  const std::string body(900, 'b');
  reply = [&](const std::string&, const std::string&) { return body; };
  const size_t one = TSendQueue::QueuedSize("R;" + body, "");
  comm->SetSendQueueLimits({512, 100 * one, 20 * one});
  for (uint16_t port = 1; port <= 40; ++port) udp.Deliver("R;", "10.0.0.1", port);
  EXPECT_EQ(comm->QueuedBytesForAddress("10.0.0.1"), 20 * one);
  // The first reply left at once; twenty fill the bound.
  EXPECT_EQ(calls.size(), 21u);
  EXPECT_EQ(comm->WaitingRequestsFor("10.0.0.1"), 19u);
  for (int i = 0; i < 5; ++i) udp.Deliver("R;", "10.0.0.2", 7);
  EXPECT_EQ(comm->QueuedDatagramsFor("10.0.0.2", 7), 5u);
  EXPECT_EQ(comm->QueuedBytes(), 25 * one);
  EXPECT_TRUE(capture.Warnings().empty());
  Drain();
  EXPECT_EQ(udp.Sent().size(), 45u);
  for (uint16_t port = 1; port <= 40; ++port) {
    EXPECT_EQ(RepliesTo(udp.Sent(), "10.0.0.1", port).size(), 1u) << port;
  }
  EXPECT_EQ(comm->WaitingRequests(), 0u);
}

// A host that floods the server with requests for long replies has only as
// many handled as its share of the send queue holds, and one more each time
// its replies leave: what it costs the server follows what the server can
// send it. A quiet host's request is handled in the turn its own datagram
// brings, and its reply is next but one to leave.
TEST_F(CommunicatorTest, AFloodingHostWaitsForItsRepliesAndAQuietHostIsHeardAtOnce) {
  TSendQueueLimits limits = comm->SendQueueLimits();
  limits.MaxDatagramsPerAddress = 8;
  comm->SetSendQueueLimits(limits);
  const std::string grid(45000, 'g');  // three parts
  reply = [&](const std::string& id, const std::string& msg) {
    return id == "GRILLEARTICLES" ? grid : "R:" + msg;
  };
  // The flood keeps the socket's buffer full: each datagram read brings one
  // turn, and the turns stop while more wait to be read.
  udp.SetMoreWaiting(true);
  for (int i = 0; i < 200; ++i) udp.Deliver("GRILLEARTICLES;", "10.0.0.1", 1000);
  // Its first part left at once; 2, 5 and 8 then waited.
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(comm->WaitingRequestsFor("10.0.0.1"), 197u);
  udp.Deliver("INFOARTICLE;x", "10.0.0.2", 2000);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls.back(), (Call{"INFOARTICLE", "x", "10.0.0.2"}));
  timers.Advance(40);
  EXPECT_EQ(udp.Sent().back().Text, "INFOARTICLE;R:x");

  // From then on, as each of its datagrams leaves: never fewer than its
  // bound waiting for it while it has requests waiting, never more than its
  // bound and one grid.
  for (int step = 0; step < 300; ++step) {
    timers.Advance(20);
    const size_t sent = static_cast<size_t>(
        std::count_if(udp.Sent().begin(), udp.Sent().end(),
                      [](const SentDatagram& d) { return d.Address == "10.0.0.1"; }));
    const size_t grids = calls.size() - 1;
    ASSERT_GE(3 * grids, sent + 8) << step;
    ASSERT_LE(3 * grids, sent + 8 + 2) << step;
  }
  EXPECT_EQ(comm->DroppedRequests(), 0u);
}

// Hosts whose shares were full all get room at once: their waiting requests
// are handled one host after the other, each host's in the order it asked.
TEST_F(CommunicatorTest, HostsWithRoomAgainTakeTurns) {
  TSendQueueLimits limits = comm->SendQueueLimits();
  limits.MaxDatagramsPerAddress = 1;
  comm->SetSendQueueLimits(limits);
  udp.RefuseSends(-1);  // nothing leaves: every host's share fills
  for (int i = 1; i <= 4; ++i) udp.Deliver("A;" + std::to_string(i), "10.0.0.1", 1);
  for (int i = 1; i <= 4; ++i) udp.Deliver("B;" + std::to_string(i), "10.0.0.2", 1);
  udp.Deliver("C;1", "10.0.0.3", 1);
  // A's first reply, refused by the socket, waits outside the queue: A's
  // second fills its share.
  EXPECT_EQ(Ids(calls), (std::vector<std::string>{"A1", "A2", "B1", "C1"}));
  limits.MaxDatagramsPerAddress = 512;
  comm->SetSendQueueLimits(limits);
  EXPECT_EQ(Ids(calls),
            (std::vector<std::string>{"A1", "A2", "B1", "C1", "A3", "B2", "A4", "B3", "B4"}));
  udp.RefuseSends(0);
  Drain();
  EXPECT_EQ(RepliesTo(udp.Sent(), "10.0.0.2", 1),
            (std::vector<std::string>{"B;R:1", "B;R:2", "B;R:3", "B;R:4"}));
}

// While more datagrams wait to be read, each turn is followed by a read: a
// quiet host's request among them is handled after one turn of each host
// ahead of it, however many requests those have waiting.
TEST_F(CommunicatorTest, WhileDatagramsWaitEachOneReadBringsOneTurn) {
  TSendQueueLimits limits = comm->SendQueueLimits();
  limits.MaxDatagramsPerAddress = 1;
  comm->SetSendQueueLimits(limits);
  udp.RefuseSends(-1);
  for (int i = 1; i <= 50; ++i) udp.Deliver("A;" + std::to_string(i), "10.0.0.1", 1);
  EXPECT_EQ(calls.size(), 2u);
  udp.SetMoreWaiting(true);
  limits.MaxDatagramsPerAddress = 512;
  comm->SetSendQueueLimits(limits);  // room for all 48: one turn, then a read
  EXPECT_EQ(calls.size(), 3u);
  udp.Deliver("INFO;q", "10.0.0.2", 2);  // behind 10.0.0.1 in the turns
  EXPECT_EQ(Ids(calls).back(), "A4");
  udp.Deliver("test", "10.0.0.3", 3);  // any datagram read brings a turn
  EXPECT_EQ(Ids(calls).back(), "INFOq");
  EXPECT_EQ(calls.size(), 5u);
  // The burst is over: the turns go on until nothing may be handled.
  udp.SetMoreWaiting(false);
  udp.Deliver("test", "10.0.0.3", 3);
  EXPECT_EQ(calls.size(), 51u);
  EXPECT_EQ(Ids(calls).back(), "A50");
}

// A client that waits for its replies, or asks a little ahead of them, is
// heard as it asks: each request is handled while its datagram is read, and
// its replies leave in the order it asked.
TEST_F(CommunicatorTest, AWellBehavedClientIsHandledAsItAsksAndAnsweredInOrder) {
  const std::string longReply(45000, 'l');
  reply = [&](const std::string& id, const std::string& msg) {
    return id == "LONG" ? longReply : "R:" + msg;
  };
  const struct {
    std::string datagram;
    size_t handled;  // requests handled once it is read
  } steps[] = {{"test", 0},
               {"A;1", 1},
               {"LONG;", 2},
               {"B;2", 3},
               {"partiel;1;2;C;", 3},
               {"partiel;2;2;C;x", 4},
               {"D;;", 5}};
  for (const auto& step : steps) {
    udp.Deliver(step.datagram, "10.0.0.5", 4000);
    EXPECT_EQ(calls.size(), step.handled) << step.datagram;
  }
  timers.Advance(30);
  udp.Deliver("E;3", "10.0.0.5", 4000);
  EXPECT_EQ(calls.size(), 6u);
  Drain();
  EXPECT_EQ(RepliesTo(udp.Sent(), "10.0.0.5", 4000),
            (std::vector<std::string>{"ok", "A;R:1", "LONG;" + longReply, "B;R:2", "C;R:x", "D;R:;",
                                      "E;R:3"}));
  EXPECT_EQ(udp.Sent().size(), 9u);
  EXPECT_EQ(comm->WaitingRequests(), 0u);
  EXPECT_TRUE(capture.Warnings().empty());
}

// A handler that runs the event loop (an error box) lets the send steps go
// on, but no other request is handled inside it: the turns go on once it has
// returned.
TEST_F(CommunicatorTest, NoRequestIsHandledInsideAnotherOnesHandler) {
  TSendQueueLimits limits = comm->SendQueueLimits();
  limits.MaxDatagramsPerAddress = 1;
  comm->SetSendQueueLimits(limits);
  int depth = 0;
  int deepest = 0;
  reply = [&](const std::string& id, const std::string& msg) {
    deepest = std::max(deepest, ++depth);
    if (id == "BOX") timers.Advance(100);
    --depth;
    return "R:" + msg;
  };
  udp.Deliver("A;1", "10.0.0.1", 1);  // leaves at once
  udp.Deliver("A;2", "10.0.0.1", 1);  // queued: the host's share is full
  udp.Deliver("A;3", "10.0.0.1", 1);  // waits
  EXPECT_EQ(calls.size(), 2u);
  // Inside BOX's handler A;2 leaves and 10.0.0.1 has room again.
  udp.Deliver("BOX;", "10.0.0.2", 1);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(Ids(calls), (std::vector<std::string>{"A1", "A2", "BOX", "A3"}));
}

// A host that goes on asking while its share is full has only so many
// requests wait; the rest are dropped unhandled, counted, and reported
// within the limit of their kind; the other hosts are not affected.
TEST_F(CommunicatorTest, RequestsPastWhatMayWaitAreDroppedCountedAndReportedWithinALimit) {
  std::chrono::steady_clock::time_point now{};
  comm->SetReportClock([&now] { return now; });
  TSendQueueLimits limits = comm->SendQueueLimits();
  limits.MaxDatagramsPerAddress = 1;
  comm->SetSendQueueLimits(limits);
  comm->SetRequestQueueLimits({3, size_t{1} << 20, size_t{1} << 30});
  for (int i = 0; i < 32; ++i) udp.Deliver("A;" + std::to_string(i), "10.0.0.1", 1);
  // A;0 left at once and A;1 fills the share; 2, 3 and 4 wait.
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(comm->WaitingRequestsFor("10.0.0.1"), 3u);
  EXPECT_EQ(comm->DroppedRequests(), 27u);
  ASSERT_EQ(capture.Warnings().size(), size_t(CONST_REPORT_BURST));
  EXPECT_EQ(capture.Warnings()[0],
            "TServerCommunicator.OnRe: file des requetes pleine pour 10.0.0.1:1, requete "
            "abandonnee : A");
  udp.Deliver("B;x", "10.0.0.2", 1);
  EXPECT_EQ(calls.back(), (Call{"B", "x", "10.0.0.2"}));

  const int lines = capture.Trace().Count();
  now += CONST_REPORT_SUMMARY_PERIOD;
  timers.Advance(1000);
  ASSERT_EQ(capture.Trace().Count(), lines + 1);
  EXPECT_EQ(capture.Trace().LastLine(),
            "TServerCommunicator.OnRe: file des requetes pleine pour <adresse>, requete abandonnee "
            ": 17 rapports de ce genre non écrits");
  Drain();
  EXPECT_EQ(RepliesTo(udp.Sent(), "10.0.0.1", 1),
            (std::vector<std::string>{"A;R:0", "A;R:1", "A;R:2", "A;R:3", "A;R:4"}));
  EXPECT_EQ(comm->WaitingRequests(), 0u);
}

TEST_F(CommunicatorTest, BadPartNumbersAreReportedAndChangeNoSlot) {
  udp.Deliver("partiel;1;3;X;aa");
  for (const std::string number : {"0", "4", "-1", "02", "x", ""}) {
    capture.Clear();
    udp.Deliver("partiel;" + number + ";3;X;zz");
    ASSERT_EQ(capture.Errors().size(), 1u) << number;
    EXPECT_EQ(capture.Errors()[0],
              number.empty()
                  ? "vorelan-server :TServerCommunicator.OnRe: 2eme Champ : doit etre "
                    "un entier compris entre 0 et 2"
                  : kBadPartPrefix + number + " doit etre un entier compris entre 0 et 2");
  }
  udp.Deliver("partiel;2;3;X;bb");
  udp.Deliver("partiel;3;3;X;cc");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].msg, "aabbcc");

  comm->SetApplicationTitle("Vorelan_Server");
  capture.Clear();
  udp.Deliver("partiel;1;2;X;a");
  udp.Deliver("partiel;9;2;X;a");
  ASSERT_EQ(capture.Errors().size(), 1u);
  EXPECT_EQ(
      capture.Errors()[0].rfind("Vorelan_Server :TServerCommunicator.OnRe: 2eme Champ : 9", 0), 0u);
}

TEST_F(CommunicatorTest, AWholeRequestDropsItsSendersAssemblyOnly) {
  udp.Deliver("partiel;1;2;A;aa", "10.0.0.1", 1);
  udp.Deliver("partiel;1;2;B;bb", "10.0.0.2", 2);
  udp.Deliver("OTHER;x", "10.0.0.1", 1);           // drops A's assembly
  udp.Deliver("partiel;2;2;A;AA", "10.0.0.1", 1);  // starts a new one that never completes
  udp.Deliver("partiel;2;2;B;BB", "10.0.0.2", 2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (Call{"OTHER", "x", "10.0.0.1"}));
  EXPECT_EQ(calls[1], (Call{"B", "bbBB", "10.0.0.2"}));
  EXPECT_EQ(comm->AssemblyCount(), 1u);
}

TEST_F(CommunicatorTest, TwoSendersAssembleAtOnceAndEachGetsItsOwnReply) {
  const std::string a(30000, 'a');
  const std::string b(25000, 'b');
  reply = [](const std::string&, const std::string& msg) { return msg; };
  udp.Deliver("partiel;1;2;RECHERCHEARTICLE;" + a.substr(0, 20000), "127.0.0.2", 7001);
  udp.Deliver("partiel;1;2;RECHERCHEARTICLE;" + b.substr(0, 20000), "127.0.0.3", 7002);
  udp.Deliver("partiel;2;2;RECHERCHEARTICLE;" + a.substr(20000), "127.0.0.2", 7001);
  udp.Deliver("partiel;2;2;RECHERCHEARTICLE;" + b.substr(20000), "127.0.0.3", 7002);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].ip, "127.0.0.2");
  EXPECT_EQ(calls[1].ip, "127.0.0.3");
  Drain();
  std::vector<SentDatagram> toA, toB;
  for (const SentDatagram& d : udp.Sent()) {
    (d.Address == "127.0.0.2" && d.Port == 7001 ? toA : toB).push_back(d);
    if (d.Address == "127.0.0.3") {
      EXPECT_EQ(d.Port, 7002);
    }
  }
  EXPECT_TRUE(calls[0].msg == a);
  EXPECT_TRUE(calls[1].msg == b);
  EXPECT_EQ(toA.size(), 2u);
  EXPECT_EQ(toB.size(), 2u);
  EXPECT_TRUE(Reassemble(toA) == "RECHERCHEARTICLE;" + a);
  EXPECT_TRUE(Reassemble(toB) == "RECHERCHEARTICLE;" + b);
}

TEST_F(CommunicatorTest, AFloodOfGarbageAndPartsStaysBoundedAndTheProbeStillAnswers) {
  const std::string piece(60000, 'g');
  for (int i = 0; i < 3000; ++i) {
    const uint16_t port = static_cast<uint16_t>(1000 + i);
    switch (i % 4) {
      case 0: udp.Deliver("partiel;1;1000;X;" + piece, "10.9.9.9", port); break;
      case 1:
        udp.Deliver("partiel;" + std::to_string(i) + ";1000;X;x;" + piece, "10.9.9.8", port);
        break;
      case 2: udp.Deliver(piece, "10.9.9.7", port); break;
      case 3:
        udp.Deliver("partiel;1;" + std::to_string(1000000 + i) + ";X;", "10.9.9.6", port);
        break;
    }
    ASSERT_LE(comm->AssemblyBytes(), size_t{64} << 20);
    ASSERT_LE(comm->AssemblyCount(), 256u);
  }
  EXPECT_TRUE(calls.empty());
  udp.ClearSent();
  udp.Deliver("test", "127.0.0.1", 5555);
  EXPECT_EQ(SentTexts(), std::vector<std::string>{"ok"});
}

// Any sender can send bad parts at any rate: a burst of each kind is reported
// in full, the rest counted and summarised once a period, by the next report
// of the kind or by the one-second timer.
TEST_F(CommunicatorTest, BadPartReportsAreLimitedPerKindAndSummarised) {
  std::chrono::steady_clock::time_point now{};
  comm->SetReportClock([&now] { return now; });
  for (int i = 0; i < 25; ++i) udp.Deliver("partiel;1;0;x", "10.0.0.1", 1);
  for (int i = 0; i < 3; ++i) udp.Deliver("partiel;5;2;x", "10.0.0.1", 1);
  EXPECT_EQ(capture.Errors().size(), size_t(CONST_REPORT_BURST) + 3);
  EXPECT_EQ(capture.Errors().back().rfind(kBadPartPrefix + "5", 0), 0u);
  timers.Advance(1000);  // the period is not over: nothing more
  const int lines = capture.Trace().Count();

  now += CONST_REPORT_SUMMARY_PERIOD;
  timers.Advance(1000);
  ASSERT_EQ(capture.Trace().Count(), lines + 1);
  EXPECT_EQ(capture.Trace().LastLine(),
            "TServerCommunicator.OnRe: 3eme Champ : 15 rapports de ce genre non écrits");
  timers.Advance(1000);  // summarised once
  EXPECT_EQ(capture.Trace().Count(), lines + 1);
  // A new period: a new burst.
  udp.Deliver("partiel;1;0;x", "10.0.0.1", 1);
  EXPECT_EQ(capture.Errors().size(), size_t(CONST_REPORT_BURST) + 4);
}

TEST_F(CommunicatorTest, SendersOutsideTheAllowedClientsAreDroppedUnreadAndOnlyCounted) {
  std::string bad;
  const auto allowed = TAllowedClients::Parse("10.0.0.1, 192.168.1.0/24", bad);
  ASSERT_TRUE(allowed);
  Create(7000, {"0.0.0.0", *allowed});
  capture.Clear();  // the listening notice
  std::chrono::steady_clock::time_point now{};
  comm->SetReportClock([&now] { return now; });
  for (const char* datagram : {"test", "test;", "X;y", "partiel;1;0;x", "partiel;1;2;X;a"}) {
    udp.Deliver(datagram, "10.0.0.2", 1);
    udp.Deliver(datagram, "192.168.2.1", 1);
  }
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(udp.Sent().empty());
  EXPECT_EQ(comm->QueuedDatagrams(), 0u);
  EXPECT_EQ(comm->AssemblyCount(), 0u);
  EXPECT_TRUE(capture.Errors().empty());
  EXPECT_EQ(capture.Trace().Count(), 0);
  EXPECT_EQ(comm->RefusedDatagrams(), 10u);

  udp.Deliver("test", "10.0.0.1", 1);
  udp.Deliver("X;y", "192.168.1.77", 2);
  EXPECT_EQ(SentTexts(), (std::vector<std::string>{"ok", "X;R:y"}));
  EXPECT_EQ(calls, (std::vector<Call>{{"X", "y", "192.168.1.77"}}));

  now += CONST_REPORT_SUMMARY_PERIOD;
  timers.Advance(1000);
  EXPECT_EQ(capture.Trace().Count(), 1);
  EXPECT_EQ(capture.Trace().LastLine(),
            "TServerCommunicator.OnRe: expediteurs hors AllowedClients : 10 datagrams dropped, "
            "from 10.0.0.2 (5), 192.168.2.1 (5)");
}

TEST_F(CommunicatorTest, AThrowingHandlerIsReportedAndTheClientStillGetsAReply) {
  reply = [](const std::string&, const std::string&) -> std::string {
    throw std::runtime_error("boom");
  };
  udp.Deliver("X;msg", "10.0.0.1", 1);
  ASSERT_EQ(capture.Errors().size(), 1u);
  EXPECT_NE(capture.Errors()[0].find("boom"), std::string::npos);
  Drain();
  EXPECT_EQ(SentTexts(), std::vector<std::string>{"X;"});
}

// The port holds a datagram back while a handler runs; the communicator then
// queues the replies in the order the requests were handled.
TEST_F(CommunicatorTest, ADatagramArrivingDuringAHandlerWaitsForItToFinish) {
  bool nested = false;
  reply = [&](const std::string& id, const std::string&) {
    // As when an error box runs the event loop inside the handler.
    if (id == "FIRST") {
      udp.Deliver("SECOND;", "10.0.0.2", 2);
      nested = calls.size() > 1;
    }
    return id;
  };
  udp.Deliver("FIRST;", "10.0.0.1", 1);
  EXPECT_FALSE(nested);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].id, "SECOND");
  Drain();
  EXPECT_EQ(SentTexts(), (std::vector<std::string>{"FIRST;FIRST", "SECOND;SECOND"}));
}

// Past the shared bound a lone host waits for its replies to leave: the
// queue holds the bound and one reply at most, none is dropped, and each
// leaves in the order asked.
TEST_F(CommunicatorTest, TheSendQueueIsBoundedAndAHostPastItWaits) {
  TSendQueueLimits limits = comm->SendQueueLimits();
  limits.MaxBytes = 3000;
  comm->SetSendQueueLimits(limits);
  const std::string body(900, 'b');
  reply = [&](const std::string&, const std::string& msg) { return body + msg; };
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) {
    udp.Deliver("R;" + std::to_string(i), "10.0.0.1", 1);
    expected.push_back("R;" + body + std::to_string(i));
    EXPECT_LE(comm->QueuedBytes(), 3000u + TSendQueue::QueuedSize(expected.back(), ""));
  }
  EXPECT_LT(calls.size(), 10u);
  EXPECT_EQ(comm->WaitingRequests(), 10u - calls.size());
  EXPECT_TRUE(capture.Warnings().empty());
  Drain();
  EXPECT_EQ(RepliesTo(udp.Sent(), "10.0.0.1", 1), expected);
}

TEST_F(CommunicatorTest, AReplyTooLongForUdpIsDroppedAndDoesNotBlockTheQueue) {
  const std::string hugeId(70000, 'I');
  udp.Deliver("partiel;1;4;" + hugeId.substr(0, 20000), "10.0.0.1", 1);
  udp.Deliver("partiel;2;4;-;" + hugeId.substr(20000, 20000), "10.0.0.1", 1);
  udp.Deliver("partiel;3;4;-;" + hugeId.substr(40000, 20000), "10.0.0.1", 1);
  udp.Deliver("partiel;4;4;-;" + hugeId.substr(60000) + ";m", "10.0.0.1", 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].id.size(), hugeId.size());
  EXPECT_EQ(capture.Warnings().size(), 1u);
  udp.Deliver("NEXT;", "10.0.0.2", 2);
  Drain();
  EXPECT_EQ(SentTexts(), std::vector<std::string>{"NEXT;R:"});
}

TEST_F(CommunicatorTest, DestructionReleasesTheSocketEvents) {
  comm.reset();
  EXPECT_FALSE(udp.OnReceive);
  EXPECT_FALSE(udp.OnCanSend);
  udp.Deliver("X;", "10.0.0.1", 1);  // no communicator: nothing happens
  EXPECT_TRUE(udp.Sent().empty());
}

// In the commit tests, the requests whose keyword starts with EDIT change
// something.
bool IsEdit(const std::string& Id) { return Id.rfind("EDIT", 0) == 0; }

// Replies to changes: held until the log says their changes are durable.
// Here a "change" is a request whose keyword starts with EDIT, and each one
// takes the next ticket.
class ReplyCommitTest : public CommunicatorTest {
 protected:
  void SetUp() override {
    CommunicatorTest::SetUp();
    reply = [this](const std::string& id, const std::string& msg) {
      if (IsEdit(id)) ++lastTicket;
      return "R:" + msg;
    };
    comm->SetReplyCommit(
        {IsEdit, [this] { return lastTicket; }, [this] { ++flushes; }, "refused", lastTicket});
  }

  uint64_t lastTicket = 10;
  int flushes = 0;
};

TEST_F(ReplyCommitTest, HeldRepliesLeaveOnceDurableOrAsTheRefusalWhenNot) {
  for (const bool durable : {true, false}) {
    SCOPED_TRACE(durable);
    udp.ClearSent();
    udp.Deliver("EDIT1;a", "10.0.0.1", 1);
    udp.Deliver("READ;b", "10.0.0.2", 2);  // a read does not wait
    udp.Deliver("EDIT2;c", "10.0.0.3", 3);
    EXPECT_EQ(comm->HeldReplies(), 2u);
    Drain();
    EXPECT_EQ(SentTexts(), std::vector<std::string>{"READ;R:b"});
    // The first change's frame alone: only its reply goes.
    comm->ReleaseHeldReplies(lastTicket - 1, durable);
    EXPECT_EQ(comm->HeldReplies(), 1u);
    comm->ReleaseHeldReplies(lastTicket, durable);
    EXPECT_EQ(comm->HeldReplies(), 0u);
    Drain();
    const std::string a = durable ? "R:a" : "refused";
    const std::string c = durable ? "R:c" : "refused";
    EXPECT_EQ(SentTexts(), (std::vector<std::string>{"READ;R:b", "EDIT1;" + a, "EDIT2;" + c}));
  }
}

// A reply held until its change is durable counts in its host's share: a
// host whose changes wait for the disk waits with them; the others do not.
TEST_F(ReplyCommitTest, HeldRepliesCountInTheirHostsShare) {
  TSendQueueLimits limits = comm->SendQueueLimits();
  limits.MaxDatagramsPerAddress = 2;
  comm->SetSendQueueLimits(limits);
  udp.Deliver("EDIT;a", "10.0.0.1", 1);
  udp.Deliver("EDIT;b", "10.0.0.1", 2);
  EXPECT_EQ(comm->HeldReplies(), 2u);
  EXPECT_EQ(comm->HeldDatagramsFor("10.0.0.1"), 2u);
  EXPECT_EQ(comm->QueuedDatagrams(), 0u);
  EXPECT_TRUE(comm->SendShareFull("10.0.0.1"));
  udp.Deliver("READ;c", "10.0.0.1", 1);
  EXPECT_EQ(calls.size(), 2u);
  udp.Deliver("READ;d", "10.0.0.2", 1);
  EXPECT_EQ(calls.size(), 3u);
  Drain();
  EXPECT_EQ(SentTexts(), std::vector<std::string>{"READ;R:d"});
  EXPECT_EQ(comm->WaitingRequestsFor("10.0.0.1"), 1u);

  comm->ReleaseHeldReplies(lastTicket, true);
  EXPECT_EQ(comm->HeldDatagramsFor("10.0.0.1"), 0u);
  Drain();
  EXPECT_EQ(calls.back(), (Call{"READ", "c", "10.0.0.1"}));
  EXPECT_EQ(RepliesTo(udp.Sent(), "10.0.0.1", 1),
            (std::vector<std::string>{"EDIT;R:a", "READ;R:c"}));
  EXPECT_EQ(RepliesTo(udp.Sent(), "10.0.0.1", 2), std::vector<std::string>{"EDIT;R:b"});
}

TEST_F(ReplyCommitTest, TheChangesGoToTheDiskOnceNoDatagramWaitsAndNowAndThenInABurst) {
  udp.SetMoreWaiting(true);
  for (int i = 1; i < CONST_REQUESTS_BEFORE_COMMIT; ++i) udp.Deliver("EDIT;", "10.0.0.1", 1);
  EXPECT_EQ(flushes, 0);
  udp.Deliver("EDIT;", "10.0.0.1", 1);
  EXPECT_EQ(flushes, 1);
  udp.SetMoreWaiting(false);
  udp.Deliver("READ;", "10.0.0.2", 1);
  EXPECT_EQ(flushes, 2);
}

}  // namespace
}  // namespace vorelan
