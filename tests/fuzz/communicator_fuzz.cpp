// Fuzzes the datagram communicator over the fake socket and clock, with a
// request handler whose replies the target knows in advance.
//
// Each input line is one event:
//   d<S><datagram>  sender S ("0" to "4") sends the rest of the line; sender
//                   4 is outside the allowed clients; senders 0 and 1 are
//                   two ports of one address
//   l<L>            the datagrams that follow are sent to the server's local
//                   address L ("0" to "2"; "0", the start, is not known)
//   t<N>            the clock moves on N ms
//   r<N>            the socket refuses the next N sends; "r-" refuses until "r0"
//   c               the socket says it can send again
//   x               the socket closes (the one-second timer opens it again)
//   w<N>            the changes up to N after the last released are durable
//   f<N>            the same, but they could not be made durable
// Other lines are skipped. The handler answers "R:" and the message, or,
// for a message "#N", N bytes (to send replies in parts). A request whose
// keyword starts with "MAJ" is a change: its reply is held until released.
//
// Invariants, after every event: the assemblies in progress stay within the
// limits set (count and bytes), and hold no bytes when there is none; the
// requests waiting stay within their limits; the queue holds no bytes when
// it holds no datagram, never more than twice the shared bound and one
// reply, and no address (all its ports together, its held replies counted) holds more than
// its limits and one reply; a host with requests waiting has no room in the
// send queue (a host with room is never left waiting). No datagram sent is
// longer than UDP allows; the handler is called only for a host with room,
// with keywords without ";" that are not the part keyword, never for a
// sender outside the allowed clients, and for each sender with its whole
// requests in the order it sent them. Each reply is queued whole, always
// when it fits in datagrams, a held one once released. At the end, with the
// socket accepting again and every change durable, the queue drains at one
// datagram per 20 ms step, no request is left waiting, and each sender
// received exactly the replies that were queued for it, whole and in order,
// each datagram from the local address its request was sent to, and one "ok"
// per probe it sent (unless the socket refused to send that "ok"), from that
// probe's local address; a sender outside the allowed clients received
// nothing and each of its datagrams was counted as refused.
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/lcommunicator_unit.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_platform.h"

namespace vorelan::fuzz {
namespace {

using testing::FakeTimerFactory;
using testing::FakeUDPComponent;
using testing::SentDatagram;

constexpr size_t kMaxAssemblies = 3;
constexpr size_t kMaxAssemblyBytes = 50000;
// Low, so that inputs fill an address's share often; a reply of the largest
// size the handler gives is 8 datagrams and 150,000 bytes.
constexpr size_t kMaxDatagramsPerAddress = 24;
constexpr size_t kMaxBytesPerAddress = 100000;
constexpr size_t kSharedBytes = 200000;
// Low too, so that a host whose share is full has requests dropped.
constexpr size_t kMaxWaitingRequestsPerAddress = 6;
constexpr size_t kMaxWaitingBytesPerAddress = 60000;
constexpr size_t kSharedWaitingBytes = 100000;
// What all the replies of one input may hold together.
constexpr size_t kReplyBudget = 4u << 20;

struct TSender {
  const char* Address;
  uint16_t Port;
};
constexpr TSender kSenders[] = {{"10.0.0.1", 4000},
                                {"10.0.0.1", 4001},
                                {"10.0.0.2", 4000},
                                {"127.0.0.1", 5000},
                                {"192.168.7.9", 4000}};
constexpr const char* kAllowedClients = "10.0.0.0/24, 127.0.0.1";
constexpr size_t kRefusedSender = 4;
// The server's addresses the datagrams are sent to; "" when not known.
constexpr const char* kLocalAddresses[] = {"", "10.0.0.100", "127.0.0.5"};
// What a change that could not be made durable is answered.
constexpr const char* kFailureReply = "refuse";

bool IsChange(const std::string& Id) { return Id.rfind("MAJ", 0) == 0; }

std::string KeyOf(const std::string& Address, uint16_t Port) {
  return Address + ":" + std::to_string(Port);
}

size_t Digits(size_t n) { return std::to_string(n).size(); }

// The sizes of the datagrams of the reply envelope of ReplySize bytes to Id.
std::vector<size_t> DatagramSizes(const std::string& Id, size_t ReplySize) {
  const size_t part = CONST_MESSAGE_MAX_SIZE;
  if (ReplySize <= part) return {Id.size() + 1 + ReplySize};
  const size_t parts = (ReplySize + part - 1) / part;
  std::vector<size_t> sizes;
  for (size_t i = 1; i <= parts; ++i) {
    const size_t piece = std::min(part, ReplySize - (i - 1) * part);
    sizes.push_back(8 + Digits(i) + 1 + Digits(parts) + 1 + Id.size() + 1 + piece);
  }
  return sizes;
}

// Whether every datagram of the reply fits in one UDP datagram.
bool ReplyFits(const std::string& Id, size_t ReplySize) {
  for (size_t size : DatagramSizes(Id, ReplySize)) {
    if (size > CONST_UDP_MAX_PAYLOAD) return false;
  }
  return true;
}

// What the reply costs in the send queue's bytes.
size_t ReplyCost(const std::string& Id, size_t ReplySize, const std::string& Local) {
  size_t cost = 0;
  for (size_t size : DatagramSizes(Id, ReplySize)) cost += TSendQueue::QueuedSize("", Local) + size;
  return cost;
}

// What one sender receives, put back together as a client does.
struct TReceived {
  // Each whole reply, and the local address it came from.
  std::vector<std::string> Replies;
  std::vector<std::string> Locals;
  // The "ok" received, per local address.
  std::map<std::string, int> Probes;
  // A reply in parts being joined.
  std::string Joined;
  size_t NextPart = 0;
  size_t Parts = 0;
  std::string PartId;
  std::string PartLocal;
};

void Receive(TReceived& R, const std::string& Text, const std::string& Local) {
  if (Text == CONST_PROBE_REPLY) {
    ++R.Probes[Local];
    return;
  }
  FUZZ_CHECK(Text.find(';') != std::string::npos, "a reply datagram without ';': ", Text);
  if (Text.rfind("partiel;", 0) != 0) {
    FUZZ_CHECK(R.NextPart == 0, "a whole reply inside a reply in parts");
    R.Replies.push_back(Text);
    R.Locals.push_back(Local);
    return;
  }
  // partiel;i;P;Id;piece
  size_t p1 = Text.find(';', 8), p2 = p1 == std::string::npos ? p1 : Text.find(';', p1 + 1);
  const size_t p3 = p2 == std::string::npos ? p2 : Text.find(';', p2 + 1);
  FUZZ_CHECK(p3 != std::string::npos, "a part datagram without its four fields: ", Text);
  const size_t i = std::stoul(Text.substr(8, p1 - 8));
  const size_t parts = std::stoul(Text.substr(p1 + 1, p2 - p1 - 1));
  const std::string id = Text.substr(p2 + 1, p3 - p2 - 1);
  if (R.NextPart == 0) {
    FUZZ_CHECK(i == 1 && parts >= 2, "a reply in parts that does not start at part 1 of 2 or more");
    R.NextPart = 1;
    R.Parts = parts;
    R.PartId = id;
    R.PartLocal = Local;
    R.Joined = id + ";";
  }
  FUZZ_CHECK(i == R.NextPart && parts == R.Parts && id == R.PartId, "parts out of order: got ", i,
             "/", parts, " expected ", R.NextPart, "/", R.Parts);
  FUZZ_CHECK(Local == R.PartLocal, "part ", i, " from ", Local, ", part 1 from ", R.PartLocal);
  const std::string piece = Text.substr(p3 + 1);
  FUZZ_CHECK(!piece.empty() && piece.size() <= CONST_MESSAGE_MAX_SIZE, "a part of ", piece.size(),
             " bytes");
  R.Joined += piece;
  if (i == parts) {
    R.Replies.push_back(std::move(R.Joined));
    R.Locals.push_back(R.PartLocal);
    R.Joined.clear();
    R.NextPart = 0;
  } else {
    ++R.NextPart;
  }
}

// HeldCost: what the replies held count in the send queue.
void CheckBounds(const TServerCommunicator& Comm, size_t LargestReplyCost, size_t HeldCost) {
  FUZZ_CHECK(Comm.AssemblyCount() <= kMaxAssemblies, Comm.AssemblyCount(), " assemblies");
  FUZZ_CHECK(Comm.AssemblyBytes() <= kMaxAssemblyBytes, Comm.AssemblyBytes(), " bytes assembled");
  FUZZ_CHECK((Comm.AssemblyCount() == 0) == (Comm.AssemblyBytes() == 0), Comm.AssemblyCount(),
             " assemblies holding ", Comm.AssemblyBytes(), " bytes");
  FUZZ_CHECK(Comm.QueuedDatagrams() != 0 || Comm.QueuedBytes() == 0, Comm.QueuedBytes(),
             " bytes queued in no datagram");
  FUZZ_CHECK(Comm.QueuedBytes() + HeldCost < 2 * kSharedBytes + LargestReplyCost,
             Comm.QueuedBytes(), " bytes queued and ", HeldCost, " held");
  size_t datagrams = 0;
  for (const TSender& s : kSenders) {
    datagrams += Comm.QueuedDatagramsFor(s.Address, s.Port);
    // An address with room takes one more reply whatever its length; the
    // handler's longest is 8 datagrams.
    const size_t waiting =
        Comm.QueuedDatagramsForAddress(s.Address) + Comm.HeldDatagramsFor(s.Address);
    FUZZ_CHECK(waiting < kMaxDatagramsPerAddress + 8, waiting, " datagrams waiting for ",
               s.Address);
    const size_t bytes = Comm.QueuedBytesForAddress(s.Address);
    FUZZ_CHECK(bytes < kMaxBytesPerAddress + LargestReplyCost, bytes, " bytes waiting for ",
               s.Address);
    // Requests wait only for a host that may not be served now.
    const size_t requests = Comm.WaitingRequestsFor(s.Address);
    FUZZ_CHECK(requests == 0 || Comm.SendShareFull(s.Address), requests,
               " requests left waiting for ", s.Address, ", which has room");
    FUZZ_CHECK(requests <= kMaxWaitingRequestsPerAddress, requests, " requests waiting for ",
               s.Address);
  }
  FUZZ_CHECK(datagrams == Comm.QueuedDatagrams(), Comm.QueuedDatagrams(),
             " datagrams queued, the destinations hold ", datagrams);
  FUZZ_CHECK(Comm.WaitingRequestBytes() <= 2 * kSharedWaitingBytes, Comm.WaitingRequestBytes(),
             " bytes of requests waiting");
  FUZZ_CHECK((Comm.WaitingRequests() == 0) == (Comm.WaitingRequestBytes() == 0),
             Comm.WaitingRequests(), " requests waiting in ", Comm.WaitingRequestBytes(), " bytes");
}

// The communicator with its fake socket and clock, the events of one input,
// and what each sender should receive.
class THarness {
 public:
  THarness() {
    std::string bad;
    TListenSettings settings;
    settings.AllowedClients = *TAllowedClients::Parse(kAllowedClients, bad);
    // The port opens through the re-listen timer, so that "Server en ecoute"
    // is not printed for every input.
    fUdp.SetListenSucceeds(false);
    fComm = std::make_unique<TServerCommunicator>(
        &fUdp, fTimers, 7000,
        [this](const std::string& Id, const std::string& Msg, const std::string& SrcIP,
               uint16_t SrcPort) { return Handle(Id, Msg, SrcIP, SrcPort); },
        settings);
    fComm->SetAssemblyLimits(kMaxAssemblies, kMaxAssemblyBytes);
    fComm->SetSendQueueLimits({kMaxDatagramsPerAddress, kMaxBytesPerAddress, kSharedBytes});
    fComm->SetRequestQueueLimits(
        {kMaxWaitingRequestsPerAddress, kMaxWaitingBytesPerAddress, kSharedWaitingBytes});
    fComm->SetReplyCommit({IsChange, [this] { return fLastTicket; }, nullptr, kFailureReply, 0});
    fUdp.SetListenSucceeds(true);
    fTimers.Advance(1000);
    FUZZ_CHECK(fComm->IsConnected(), "the re-listen timer did not open the port");
  }

  void Event(std::string_view Line) {
    if (Line.empty()) return;
    switch (Line[0]) {
      case 'd':
        if (Line.size() >= 2 && Line[1] >= '0' && Line[1] <= '4') {
          Deliver(static_cast<size_t>(Line[1] - '0'), std::string(Line.substr(2)));
        }
        break;
      case 't': fTimers.Advance(LeadingNumber(Line.substr(1), 100000)); break;
      case 'r':
        fUdp.RefuseSends(
            Line.substr(1) == "-" ? -1 : static_cast<int>(LeadingNumber(Line.substr(1), 50)));
        break;
      case 'l':
        if (Line.size() >= 2 && Line[1] >= '0' && Line[1] <= '2') {
          fLocal = kLocalAddresses[Line[1] - '0'];
        }
        break;
      case 'c': fUdp.SignalCanSend(); break;
      case 'x': fUdp.SetConnected(false); break;
      case 'w':
      case 'f':
        Release(fReleasedUpTo + static_cast<uint64_t>(LeadingNumber(Line.substr(1), 1000)),
                Line[0] == 'w');
        break;
      default: break;
    }
    CheckBounds(*fComm, fLargestReplyCost, fHeldCost);
  }

  // With the socket accepting and every change durable, each 20 ms step
  // with a datagram queued sends one, and the requests left waiting are
  // handled as their hosts' replies leave.
  void Drain() {
    fUdp.RefuseSends(0);
    size_t steps = 0;
    for (; steps < 100000; ++steps) {
      Release(fLastTicket, true);
      const bool queued = fComm->QueuedDatagrams() > 0 || !fComm->PendingDatagram().Text.empty();
      if (!queued && fComm->WaitingRequests() == 0 && fComm->HeldReplies() == 0) break;
      const size_t sentBefore = fUdp.Sent().size();
      fTimers.Advance(20);
      FUZZ_CHECK(!queued || fUdp.Sent().size() > sentBefore, "a step sent nothing while ",
                 fComm->QueuedDatagrams(), " datagrams were queued");
      CheckBounds(*fComm, fLargestReplyCost, fHeldCost);
    }
    FUZZ_CHECK(fComm->QueuedDatagrams() == 0 && fComm->PendingDatagram().Text.empty(),
               fComm->QueuedDatagrams(), " datagrams still queued after ", steps, " steps");
    FUZZ_CHECK(fComm->WaitingRequests() == 0, fComm->WaitingRequests(),
               " requests still waiting after ", steps, " steps");
    FUZZ_CHECK(fComm->HeldReplies() == 0, fComm->HeldReplies(), " replies still held");
    FUZZ_CHECK(fComm->QueuedBytes() == 0, fComm->QueuedBytes(), " bytes queued in an empty queue");
    fTimers.Advance(1000);
    FUZZ_CHECK(fComm->IsConnected(), "the socket closed and was not opened again within a second");
  }

  void CheckReceived() {
    std::map<std::string, TReceived> received;
    for (const SentDatagram& d : fUdp.Sent()) {
      FUZZ_CHECK(d.Text.size() <= CONST_UDP_MAX_PAYLOAD, "a datagram of ", d.Text.size(), " bytes");
      const std::string key = KeyOf(d.Address, d.Port);
      FUZZ_CHECK(fDatagramsSent.count(key) == 1, "a datagram to ", key, ", who sent nothing");
      FUZZ_CHECK(key != RefusedKey(), "a datagram to ", key, ", outside the allowed clients");
      Receive(received[key], d.Text, d.LocalAddress);
    }
    FUZZ_CHECK(fComm->RefusedDatagrams() == static_cast<uint64_t>(fDatagramsSent[RefusedKey()]),
               fComm->RefusedDatagrams(), " datagrams counted as refused, ",
               fDatagramsSent[RefusedKey()], " sent from outside the allowed clients");
    for (const auto& [key, sent] : fDatagramsSent) {
      TReceived& r = received[key];
      FUZZ_CHECK(r.NextPart == 0, key, " left with a reply in parts not finished");
      int probes = 0;
      for (const auto& [local, count] : r.Probes) {
        FUZZ_CHECK(count >= fProbesSent[key][local], key, " sent ", fProbesSent[key][local],
                   " probes to '", local, "', got ", count, " ok from it");
        probes += count;
      }
      FUZZ_CHECK(probes <= sent, key, " sent ", sent, " datagrams, got ", probes, " ok");
      const std::vector<TReply>& want = fExpected[key];
      FUZZ_CHECK(r.Replies.size() == want.size(), key, " got ", r.Replies.size(), " replies, ",
                 want.size(), " were queued");
      for (size_t i = 0; i < want.size(); ++i) {
        FUZZ_CHECK(r.Replies[i] == want[i].Text, key, " reply ", i, " differs: got ",
                   r.Replies[i].substr(0, 80), " expected ", want[i].Text.substr(0, 80));
        FUZZ_CHECK(r.Locals[i] == want[i].Local, key, " reply ", i, " from '", r.Locals[i],
                   "' instead of '", want[i].Local, "'");
      }
    }
  }

 private:
  static std::string RefusedKey() {
    return KeyOf(kSenders[kRefusedSender].Address, kSenders[kRefusedSender].Port);
  }

  void Deliver(size_t Sender, const std::string& Datagram) {
    fCurrent = &kSenders[Sender];
    const std::string key = KeyOf(fCurrent->Address, fCurrent->Port);
    ++fDatagramsSent[key];
    const int refusedBefore = fUdp.RefusedSends();
    const size_t waitingBefore = fComm->WaitingRequests();
    const uint64_t droppedBefore = fComm->DroppedRequests();
    fHandledInDelivery = 0;
    fCurrentHandled = false;
    fUdp.Deliver(Datagram, fCurrent->Address, fCurrent->Port, fLocal);
    // The probe's answer is sent at once, not queued: a socket that refuses
    // it then loses it, as a full socket buffer would. A sender outside the
    // allowed clients gets no answer at all.
    if (Datagram == CONST_PROBE && fUdp.RefusedSends() == refusedBefore &&
        Sender != kRefusedSender) {
      ++fProbesSent[key][fLocal];
    }
    // One datagram brings one complete request at most: handled already,
    // waiting for its turn, or dropped.
    const size_t arrived = fComm->WaitingRequests() + fHandledInDelivery - waitingBefore +
                           static_cast<size_t>(fComm->DroppedRequests() - droppedBefore);
    FUZZ_CHECK(arrived <= 1, "one datagram brought ", arrived, " requests");
    if (arrived == 1 && !fCurrentHandled && fComm->DroppedRequests() == droppedBefore) {
      fArrived[key].push_back({WholeRequest(Datagram), fLocal});
    }
    fCurrent = nullptr;
  }

  // The text of a datagram that is a whole request on its own; nothing for a
  // part, whose request is the assembly's.
  static std::optional<std::string> WholeRequest(const std::string& Datagram) {
    if (Datagram.rfind(std::string(CONST_PART_KEYWORD) + ";", 0) == 0 ||
        Datagram == CONST_PART_KEYWORD) {
      return std::nullopt;
    }
    return Datagram;
  }

  std::string Handle(const std::string& TheId, const std::string& TheMsg,
                     const std::string& TheSrcIP, uint16_t TheSrcPort) {
    const std::string key = KeyOf(TheSrcIP, TheSrcPort);
    FUZZ_CHECK(key != RefusedKey(), "a request from ", key,
               ", outside the allowed clients, was read");
    FUZZ_CHECK(fDatagramsSent.count(key) == 1, "a request from ", key, ", who sent nothing");
    FUZZ_CHECK(!fComm->SendShareFull(TheSrcIP), "a request of ", TheSrcIP,
               " handled while its share of the send queue is full");
    FUZZ_CHECK(TheId.find(';') == std::string::npos, "a keyword holding ';': ", TheId);
    FUZZ_CHECK(TheId != CONST_PART_KEYWORD, "the part keyword handed over as a request");
    ++fHandledInDelivery;
    // Each sender's requests are handled in the order they came: the
    // earliest one still waiting, or the one its datagram being read brings.
    TArrived request;
    std::deque<TArrived>& arrived = fArrived[key];
    if (!arrived.empty()) {
      request = std::move(arrived.front());
      arrived.pop_front();
    } else {
      FUZZ_CHECK(fCurrent != nullptr && KeyOf(fCurrent->Address, fCurrent->Port) == key,
                 "a request of ", key, " handled that never came");
      FUZZ_CHECK(!fCurrentHandled, "one datagram's request handled twice");
      fCurrentHandled = true;
      request.Local = fLocal;
    }
    if (request.Text) {
      FUZZ_CHECK(*request.Text == TheId + ";" + TheMsg, key, " handled ",
                 (TheId + ";" + TheMsg).substr(0, 80), " instead of ", request.Text->substr(0, 80));
    }

    std::string reply;
    if (TheMsg.size() > 1 && TheMsg[0] == '#' && TheMsg[1] >= '0' && TheMsg[1] <= '9') {
      const size_t n =
          static_cast<size_t>(LeadingNumber(std::string_view(TheMsg).substr(1), 150000));
      if (fReplyBytes + n <= kReplyBudget) {
        reply.resize(n);
        for (size_t i = 0; i < n; ++i) reply[i] = static_cast<char>('a' + i % 26);
      }
    } else {
      reply = "R:" + TheMsg;
    }
    fReplyBytes += reply.size();
    const size_t cost = ReplyCost(TheId, reply.size(), request.Local);
    fLargestReplyCost = std::max(fLargestReplyCost, cost);
    TReply expected{TheId + ";" + reply, request.Local, TheId, ReplyFits(TheId, reply.size())};
    // A change takes the next ticket; its reply waits until that is durable.
    if (IsChange(TheId)) {
      fHeldCost += cost;
      fHeld.push_back({++fLastTicket, key, std::move(expected), cost});
      return reply;
    }
    // The host has room: its reply is taken whole when it fits in datagrams.
    if (expected.Fits) fExpected[key].push_back(std::move(expected));
    return reply;
  }

  // Mirrors the communicator: the replies held up to UpTo leave, in order,
  // each as it is or as the refusal; a held one is always taken.
  void Release(uint64_t UpTo, bool Durable) {
    UpTo = std::min(UpTo, fLastTicket);
    fReleasedUpTo = std::max(fReleasedUpTo, UpTo);
    while (!fHeld.empty() && fHeld.front().Ticket <= UpTo) {
      THeld held = std::move(fHeld.front());
      fHeld.pop_front();
      fHeldCost -= held.Cost;
      if (!Durable) {
        held.Reply.Text = held.Reply.Id + ";" + kFailureReply;
        held.Reply.Fits = true;
      }
      if (held.Reply.Fits) fExpected[held.Key].push_back(std::move(held.Reply));
    }
    fComm->ReleaseHeldReplies(UpTo, Durable);
  }

  FakeUDPComponent fUdp;
  FakeTimerFactory fTimers;
  std::unique_ptr<TServerCommunicator> fComm;
  struct TReply {
    std::string Text;  // "Id;reply"
    std::string Local;
    std::string Id;
    bool Fits = true;  // every datagram fits in UDP
  };
  // A request that came and waits for its turn: its text when it came whole,
  // and the local address it was sent to.
  struct TArrived {
    std::optional<std::string> Text;
    std::string Local;
  };
  // A change's reply, held until its ticket is released.
  struct THeld {
    uint64_t Ticket = 0;
    std::string Key;
    TReply Reply;
    size_t Cost = 0;  // what it counts in the send queue
  };
  std::map<std::string, std::vector<TReply>> fExpected;  // per sender, those queued
  std::map<std::string, std::deque<TArrived>> fArrived;  // per sender, in order
  std::deque<THeld> fHeld;
  uint64_t fLastTicket = 0;
  uint64_t fReleasedUpTo = 0;
  // What the held replies count in the send queue's shared bound.
  size_t fHeldCost = 0;
  size_t fHandledInDelivery = 0;
  bool fCurrentHandled = false;
  // Per sender and local address, the probes answered at once.
  std::map<std::string, std::map<std::string, int>> fProbesSent;
  std::map<std::string, int> fDatagramsSent;
  const TSender* fCurrent = nullptr;
  std::string fLocal;
  size_t fReplyBytes = 0;
  size_t fLargestReplyCost = 0;
};

}  // namespace
}  // namespace vorelan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace vorelan::fuzz;
  TQuietLog::Get().Clear();
  THarness harness;
  for (std::string_view line : SplitLines(AsText(Data, Size))) harness.Event(line);
  harness.Drain();
  harness.CheckReceived();
  return 0;
}
