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
// Other lines are skipped. The handler answers "R:" and the message, or,
// for a message "#N", N bytes (to send replies in parts).
//
// Invariants, after every event: the assemblies in progress stay within the
// limits set (count and bytes), and hold no bytes when there is none; the
// queue holds no bytes when it holds no datagram, never more than twice the
// shared bound, and no address (all its ports together) holds more than its
// limits, unless one reply taken while it had nothing waiting; no datagram
// sent is longer than UDP allows; the handler sees only keywords without ";"
// that are not the part keyword, and the sender's address, never a sender
// outside the allowed clients. Each reply is queued whole or not at all, and
// always when its address is within its own limits and the shared bound or
// its fair share of it. At the end, with the socket accepting again, the
// queue drains within one 20 ms step per datagram, and each sender received
// exactly the replies that were queued for it, whole and in order, each
// datagram from the local address its request was sent to, and one "ok" per
// probe it sent (unless the socket refused to send that "ok"), from that
// probe's local address; a sender outside the allowed clients received
// nothing and each of its datagrams was counted as refused.
#include <algorithm>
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

std::string KeyOf(const std::string& Address, uint16_t Port) {
  return Address + ":" + std::to_string(Port);
}

size_t Digits(size_t n) { return std::to_string(n).size(); }

// The datagrams a reply of ReplySize bytes leaves in.
size_t ReplyDatagrams(size_t ReplySize) {
  const size_t part = CONST_MESSAGE_MAX_SIZE;
  return ReplySize <= part ? 1 : (ReplySize + part - 1) / part;
}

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

void CheckBounds(const TServerCommunicator& Comm, size_t LargestReplyCost) {
  FUZZ_CHECK(Comm.AssemblyCount() <= kMaxAssemblies, Comm.AssemblyCount(), " assemblies");
  FUZZ_CHECK(Comm.AssemblyBytes() <= kMaxAssemblyBytes, Comm.AssemblyBytes(), " bytes assembled");
  FUZZ_CHECK((Comm.AssemblyCount() == 0) == (Comm.AssemblyBytes() == 0), Comm.AssemblyCount(),
             " assemblies holding ", Comm.AssemblyBytes(), " bytes");
  FUZZ_CHECK(Comm.QueuedDatagrams() != 0 || Comm.QueuedBytes() == 0, Comm.QueuedBytes(),
             " bytes queued in no datagram");
  FUZZ_CHECK(Comm.QueuedBytes() <= 2 * kSharedBytes, Comm.QueuedBytes(), " bytes queued");
  size_t datagrams = 0;
  for (const TSender& s : kSenders) {
    datagrams += Comm.QueuedDatagramsFor(s.Address, s.Port);
    // A reply to an address with nothing waiting is taken whatever its
    // length; the handler's longest is 8 datagrams.
    const size_t waiting = Comm.QueuedDatagramsForAddress(s.Address);
    FUZZ_CHECK(waiting <= std::max<size_t>(kMaxDatagramsPerAddress, 8), waiting,
               " datagrams waiting for ", s.Address);
    const size_t bytes = Comm.QueuedBytesForAddress(s.Address);
    FUZZ_CHECK(bytes <= std::max(kMaxBytesPerAddress, LargestReplyCost), bytes,
               " bytes waiting for ", s.Address);
  }
  FUZZ_CHECK(datagrams == Comm.QueuedDatagrams(), Comm.QueuedDatagrams(),
             " datagrams queued, the destinations hold ", datagrams);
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
        [this](const std::string& Id, const std::string& Msg, const std::string& SrcIP, uint16_t) {
          return Handle(Id, Msg, SrcIP);
        },
        settings);
    fComm->SetAssemblyLimits(kMaxAssemblies, kMaxAssemblyBytes);
    fComm->SetSendQueueLimits({kMaxDatagramsPerAddress, kMaxBytesPerAddress, kSharedBytes});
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
      default: break;
    }
    CheckBounds(*fComm, fLargestReplyCost);
  }

  // With the socket accepting, each 20 ms step sends one datagram.
  void Drain() {
    fUdp.RefuseSends(0);
    const size_t steps = fComm->QueuedDatagrams() + 1;
    for (size_t i = 0; i < steps; ++i) fTimers.Advance(20);
    FUZZ_CHECK(fComm->QueuedDatagrams() == 0 && fComm->PendingDatagram().Text.empty(),
               fComm->QueuedDatagrams(), " datagrams still queued after ", steps, " steps");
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
    const size_t queuedBefore = fComm->QueuedDatagrams();
    const size_t sentBefore = fUdp.Sent().size();
    const bool pendingBefore = !fComm->PendingDatagram().Text.empty();
    fReply.reset();
    fUdp.Deliver(Datagram, fCurrent->Address, fCurrent->Port, fLocal);
    // The probe's answer is sent at once, not queued: a socket that refuses
    // it then loses it, as a full socket buffer would. A sender outside the
    // allowed clients gets no answer at all.
    if (Datagram == CONST_PROBE && fUdp.RefusedSends() == refusedBefore &&
        Sender != kRefusedSender) {
      ++fProbesSent[key][fLocal];
    }
    // What a delivery adds is its reply: queued, or its first datagram
    // already handed to the socket (after a quiet step it leaves at once;
    // refused, it waits as the pending datagram). Nothing queued before
    // leaves meanwhile.
    if (fReply) {
      const bool pendingNow = !fComm->PendingDatagram().Text.empty();
      const size_t gained = fComm->QueuedDatagrams() - queuedBefore +
                            (fUdp.Sent().size() - sentBefore) +
                            (pendingNow && !pendingBefore ? 1 : 0);
      FUZZ_CHECK(gained == 0 || gained == fReply->Datagrams, "a reply of ", fReply->Datagrams,
                 " datagrams queued as ", gained);
      FUZZ_CHECK(gained > 0 || !fReply->MustBeTaken, "a reply to ", key,
                 " within its address's limits and fair share was dropped");
      if (gained > 0) fExpected[key].push_back({std::move(fReply->Text), fLocal});
    }
    fCurrent = nullptr;
  }

  std::string Handle(const std::string& TheId, const std::string& TheMsg,
                     const std::string& TheSrcIP) {
    FUZZ_CHECK(fCurrent != nullptr, "the handler called outside a datagram's delivery");
    FUZZ_CHECK(fCurrent != &kSenders[kRefusedSender], "a request from ", TheSrcIP,
               ", outside the allowed clients, was read");
    FUZZ_CHECK(TheId.find(';') == std::string::npos, "a keyword holding ';': ", TheId);
    FUZZ_CHECK(TheId != CONST_PART_KEYWORD, "the part keyword handed over as a request");
    FUZZ_CHECK(TheSrcIP == fCurrent->Address, "sender ", TheSrcIP, " instead of ",
               fCurrent->Address);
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
    // A reply that fits in datagrams must be queued when its address has
    // nothing waiting or stays within its own limits, and either the shared
    // bound or the address's fair share of it holds it.
    const std::string& address = fCurrent->Address;
    const size_t datagrams = ReplyDatagrams(reply.size());
    const size_t cost = ReplyCost(TheId, reply.size(), fLocal);
    fLargestReplyCost = std::max(fLargestReplyCost, cost);
    const size_t heldDatagrams = fComm->QueuedDatagramsForAddress(address);
    const size_t heldBytes = fComm->QueuedBytesForAddress(address);
    const size_t total = fComm->QueuedBytes();
    const size_t addresses = fComm->QueuedAddresses() + (heldDatagrams == 0 ? 1 : 0);
    const bool withinOwn =
        heldDatagrams == 0 || (heldDatagrams + datagrams <= kMaxDatagramsPerAddress &&
                               heldBytes + cost <= kMaxBytesPerAddress);
    const bool withinShared =
        total + cost <= kSharedBytes ||
        (total + cost <= 2 * kSharedBytes && heldBytes + cost <= kSharedBytes / addresses);
    fReply = TPendingReply{TheId + ";" + reply, datagrams,
                           ReplyFits(TheId, reply.size()) && withinOwn && withinShared};
    return reply;
  }

  FakeUDPComponent fUdp;
  FakeTimerFactory fTimers;
  std::unique_ptr<TServerCommunicator> fComm;
  struct TReply {
    std::string Text;  // "Id;reply"
    std::string Local;
  };
  // The reply the handler gave for the datagram being delivered.
  struct TPendingReply {
    std::string Text;
    size_t Datagrams = 0;
    bool MustBeTaken = false;
  };
  std::map<std::string, std::vector<TReply>> fExpected;  // per sender, those queued
  // Per sender and local address, the probes answered at once.
  std::map<std::string, std::map<std::string, int>> fProbesSent;
  std::map<std::string, int> fDatagramsSent;
  const TSender* fCurrent = nullptr;
  std::string fLocal;
  std::optional<TPendingReply> fReply;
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
