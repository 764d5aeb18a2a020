// The datagram communicator: binds the server's UDP port, drops datagrams
// from senders that are not allowed, reassembles requests sent in parts,
// answers the liveness probe, hands the complete requests to one handler, and
// sends the replies (cut into parts when long) at most one datagram per 20 ms
// step (the first after a quiet step at once), each to the address and port
// of the request it answers and from the local address that request was sent
// to. The client addresses take turns, and within one address's turns its
// ports: to have their requests handled, and for the send steps. A host whose
// share of the send queue is full (its replies held for durability count)
// waits for its replies to leave before its next request is handled, so a
// host that asks faster than the server can answer costs the server no more
// than it can send, and never takes another host's turn. Replies to changes
// wait until they are told their changes are durable (net/lreply_commit.h).
// It says when it listens, and once why it cannot.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "log/lreport_limiter.h"
#include "net/lallowed_clients.h"
#include "net/lprotocol.h"
#include "net/lrefused_senders.h"
#include "net/lreply_commit.h"
#include "net/lrequest_turns.h"
#include "net/lsend_queue.h"
#include "platform/timer.h"
#include "platform/udp.h"

namespace vorelan {

// The most parts one request may announce; real requests use a handful.
inline constexpr int CONST_MAX_REQUEST_PARTS = 1000;
// The protocol's pace: at most one datagram per step for the whole server.
inline constexpr int CONST_SEND_STEP_MS = 20;
// During a burst, the changes of this many requests go to the disk together
// at most, so that a burst never keeps its replies waiting for its end.
inline constexpr int CONST_REQUESTS_BEFORE_COMMIT = 64;

// The request handler: keyword, message, sender address and port in, reply
// out.
using TServerReceiveCallback =
    std::function<std::string(const std::string& TheId, const std::string& TheMsg,
                              const std::string& TheSrcIP, uint16_t TheSrcPort)>;

// Where the communicator listens and whom it hears.
struct TListenSettings {
  // The local IPv4 address bound; "0.0.0.0" is every interface.
  std::string Address = "0.0.0.0";
  // The senders whose datagrams are read; the others are dropped unread.
  TAllowedClients AllowedClients;
};

// What the communicator's port is doing, for a status line.
struct TListenStatus {
  bool Listening = false;
  // The local address bound ("0.0.0.0": every interface).
  std::string Address;
  // While listening, the port bound (the real one when the system chose it);
  // otherwise the configured one (0: the system's choice).
  uint16_t Port = 0;
  bool PortChosenBySystem = false;
  // The system's reason for the last attempt that failed; "" when none has.
  std::string LastFailure;
};

class TServerCommunicator {
 public:
  // Takes over AComponent's receive and can-send events (the component is not
  // owned and must outlive the communicator), creates the 1000 ms re-listen
  // timer and the 20 ms send timer (which runs only while replies wait), and
  // listens on APort of ASettings.Address. Each time it starts listening it
  // says so on stderr ("vorelan-server: listening on 0.0.0.0:7000"), and in
  // the trace too when it follows a failure the trace has; the first time it
  // writes "Server en ecoute" on standard output. A failure is said once
  // with the system's reason (a notice of the message log: stderr and the
  // trace), then retried silently every second until it listens; a new
  // failure after that is said again.
  // REQUIRES: 0 <= APort <= 65535; ASettings.Address is dotted IPv4.
  TServerCommunicator(TLUDPComponent* AComponent, TTimerFactory& ATimers, int APort,
                      TServerReceiveCallback OnReceiveCallback, TListenSettings ASettings = {});
  ~TServerCommunicator();
  TServerCommunicator(const TServerCommunicator&) = delete;
  TServerCommunicator& operator=(const TServerCommunicator&) = delete;

  // The socket is listening.
  bool IsConnected() const;
  TListenStatus ListenStatus() const;
  // Called when the server starts listening, and when a listen fails after
  // it listened (not at each silent retry); ListenStatus() then says how it
  // stands. Not called for the first attempt, made while the communicator is
  // built. May be empty.
  std::function<void()> OnListenChanged;

  // Queues the reply AMsg to request AnId for ADestAddress:ADestPort, to
  // leave from ALocalAddress (the address the request came to; "": the
  // system's choice): one datagram "AnId;AMsg" when it fits in
  // CONST_MESSAGE_MAX_SIZE, otherwise the numbered parts
  // "partiel;i;P;AnId;piece". A reply's datagrams are queued together behind
  // that destination's earlier ones. An address without room (at its bounds,
  // all its ports together, or past its fair share of a full queue; see
  // TSendQueue::HasRoom) gets no more until it drains (reported once); the
  // other addresses are not affected. A request's reply always finds room:
  // a request is only handled while its address has room.
  void SendWithLengthManagement(const std::string& AMsg, const std::string& AnId,
                                const std::string& ADestAddress, uint16_t ADestPort,
                                const std::string& ALocalAddress = "");
  // Removes and returns the next datagram to send: the first of the next
  // port of the address whose turn it is. Empty Text when none.
  TOutgoingDatagram GetNewChunk();

  // Whether ADestAddress's share of the send queue is full: its requests
  // wait, unhandled, until its replies have left.
  bool SendShareFull(const std::string& ADestAddress) const {
    return !fSendBuffer.HasRoom(ADestAddress);
  }

  // From now on the reply to each request ACommit.MustWait names is held
  // until ReleaseHeldReplies covers its ticket; other replies leave without
  // waiting.
  void SetReplyCommit(TReplyCommit ACommit);
  // The changes up to UpTo are durable (Durable), or could not be made so:
  // the replies held for them leave, in the order they were held, each as it
  // is or as ACommit.FailureReply. Until then each counts in its host's
  // share of the send queue.
  void ReleaseHeldReplies(uint64_t UpTo, bool Durable);
  size_t HeldReplies() const { return fHeld.size(); }

  // Socket events: one datagram has arrived from SenderAddress:SenderPort,
  // sent to this machine's LocalAddress; the socket can send again.
  void OnRe(const std::string& Datagram, const std::string& SenderAddress, uint16_t SenderPort,
            const std::string& LocalAddress);
  void OnCanS();
  // Timer events: one send step (20 ms, while replies wait), after which the
  // requests of hosts that have room again are handled; listen again when
  // closed and summarise the reports held back (1000 ms).
  void ServerOnTimer();
  void CheckConnexion();

  // The program name that starts the part-number errors.
  void SetApplicationTitle(std::string ATitle) { fApplicationTitle = std::move(ATitle); }

  // Bounds on what unfinished requests, requests not yet handled and waiting
  // replies may hold. When the assemblies are full, the one that has waited
  // longest for a part goes; a request the waiting requests cannot take is
  // dropped, counted and reported within a limit; when the send queue
  // refuses a reply, it is dropped with a warning.
  void SetAssemblyLimits(size_t MaxAssemblies, size_t MaxBytes);
  void SetRequestQueueLimits(const TRequestQueueLimits& Limits) { fRequests.SetLimits(Limits); }
  const TRequestQueueLimits& RequestQueueLimits() const { return fRequests.Limits(); }
  // Hosts that have room under new limits are served at once.
  void SetSendQueueLimits(const TSendQueueLimits& Limits);
  const TSendQueueLimits& SendQueueLimits() const { return fSendBuffer.Limits(); }
  // The clock of the report limits (tests set their own).
  void SetReportClock(const TReportLimiter::TClockFn& Clock);

  // For tests and diagnostics.
  size_t AssemblyCount() const { return fIncomingBuffer.size(); }
  size_t AssemblyBytes() const { return fAssemblyBytes; }
  size_t QueuedDatagrams() const { return fSendBuffer.Datagrams(); }
  size_t QueuedBytes() const { return fSendBuffer.Bytes(); }
  // Client addresses with something waiting.
  size_t QueuedAddresses() const { return fSendBuffer.Addresses(); }
  size_t QueuedDatagramsFor(const std::string& Address, uint16_t Port) const {
    return fSendBuffer.DatagramsFor(Address, Port);
  }
  size_t QueuedDatagramsForAddress(const std::string& Address) const {
    return fSendBuffer.DatagramsForAddress(Address);
  }
  size_t QueuedBytesForAddress(const std::string& Address) const {
    return fSendBuffer.BytesForAddress(Address);
  }
  const TOutgoingDatagram& PendingDatagram() const { return TempBuffer; }
  // The requests read and not yet handled (their hosts' shares are full).
  size_t WaitingRequests() const { return fRequests.Requests(); }
  size_t WaitingRequestBytes() const { return fRequests.Bytes(); }
  size_t WaitingRequestsFor(const std::string& Address) const {
    return fRequests.RequestsForAddress(Address);
  }
  // Complete requests dropped unhandled because too many of their host's
  // waited.
  uint64_t DroppedRequests() const { return fDroppedRequests; }
  // What the replies held for durability count in their hosts' shares.
  size_t HeldDatagramsFor(const std::string& Address) const {
    return fSendBuffer.HeldDatagramsForAddress(Address);
  }
  // Datagrams dropped unread because their sender is not allowed.
  uint64_t RefusedDatagrams() const { return fRefusedSenders.Total(); }

 private:
  // One sender's request in parts: a slot per announced part, "" until
  // received.
  struct TAssembly {
    std::vector<std::string> Slots;
    int Filled = 0;
    size_t Bytes = 0;  // what this assembly accounts for in fAssemblyBytes
    uint64_t LastUse = 0;
  };

  // Takes one whole text: answers the probe at once, and queues a request
  // for its sender's turn.
  void ReceiveText(std::string T, const std::string& SenderKey, const std::string& SrcIP,
                   uint16_t SrcPort, const std::string& LocalAddress);
  // Handles the waiting requests in turns, each host's only while it has
  // room in the send queue: one at least (the turn a datagram read brings),
  // then more while no other datagram waits to be read (a quiet host's
  // request among those is heard before more turns go). The changes of a
  // burst go to the disk together; a long one sends them now and then.
  void HandleWaitingRequests();
  // Hands one request to the handler and answers it.
  void HandleText(TWaitingRequest Request);
  // Takes one part datagram; returns true and the joined request in Joined
  // when it completes its sender's assembly.
  bool AssemblePart(const std::string& T, const std::string& SenderKey, std::string& Joined);
  // The sender's assembly in progress, or a new one of SlotCount empty
  // slots (the longest waiting ones go first when there are too many).
  TAssembly& AssemblyOf(const std::string& SenderKey, size_t SlotCount);
  void DropAssembly(const std::string& SenderKey);
  void DropOldestAssemblyExcept(const std::string& SenderKey);
  void EnforceAssemblyBytes(const std::string& SenderKey);
  // Reports a reply the send queue refused, once per full queue.
  void ReportDroppedReply(TSendQueue::TPush APushed, const std::string& AnId,
                          const std::string& ADestAddress, uint16_t ADestPort);
  // A request the waiting requests refused: dropped, counted and reported
  // within its limit.
  void DropRequest(const std::string& TheId, const std::string& SrcIP, uint16_t SrcPort);
  // The reply's datagrams, or none (reported) when one would be longer than
  // UDP allows.
  std::vector<std::string> ReplyDatagramsToSend(const std::string& AMsg, const std::string& AnId);
  // Queues a reply's datagrams, or sends its only one at once after a quiet
  // step; reports a refusal.
  void QueueReply(std::vector<std::string> Datagrams, const std::string& AnId,
                  const std::string& ADestAddress, uint16_t ADestPort,
                  const std::string& ALocalAddress, TSendQueue::TAdmission Admission);
  // One send step; the send timer stops once nothing is left to send.
  void SendStep();
  // A reply was queued while nothing was being sent: it leaves at once when
  // the last datagram left a step ago or more, else when that step ends.
  void StartSending();
  // Runs the send timer, its first period FirstMs long.
  void ArmSendTimer(long long FirstMs);
  // Holds a handled request's reply, or queues it when it need not wait.
  void Answer(std::string Reply, const std::string& TheId, const std::string& SrcIP,
              uint16_t SrcPort, const std::string& LocalAddress);
  // Listens on the configured port and address, and says so, or says once
  // why it cannot; true on success.
  bool Listen();
  // "0.0.0.0:7000"; with port 0, "0.0.0.0:43817 (port chosen by the
  // system)" for the BoundPort 43817, without the port when BoundPort is 0.
  std::string ListenPlace(uint16_t BoundPort) const;
  // Reports a bad part number or count, within its kind's limit.
  void ReportBadPart(const char* Kind, const char* Field, const std::string& Value,
                     const std::string& RangeText, long long RangeEnd);

  TServerReceiveCallback fOnReceiveCallback;
  TLUDPComponent* fComponent;
  int fPort;
  TListenSettings fSettings;
  std::unique_ptr<TTimer> fConnexionTimer;
  std::string fListenFailure;
  bool fListenFailureSaid = false;
  bool fListenedOnce = false;
  // The assemblies in progress, one per sender ("address:port").
  std::unordered_map<std::string, TAssembly> fIncomingBuffer;
  TSendQueue fSendBuffer;
  std::unique_ptr<TTimer> SendTimer;
  TOutgoingDatagram TempBuffer;
  TTimerFactory& fTimers;
  // When the last datagram left (the clock of fTimers); a step before the
  // start, so that the first reply leaves at once.
  long long fLastSentMs;

  // The complete requests waiting for their hosts' turns.
  TRequestTurns fRequests;
  // Set while requests are being handled: a send step or a release in a
  // handler's nested event loop leaves the next turns to the loop running.
  bool fHandlingRequests = false;
  uint64_t fDroppedRequests = 0;

  TReplyCommit fCommit;
  // A held reply and the room it holds in its host's share.
  struct THeldRoom {
    THeldReply Reply;
    size_t Datagrams = 0;
    size_t Bytes = 0;
  };
  // The held replies, oldest first: their tickets never go down.
  std::deque<THeldRoom> fHeld;
  uint64_t fReleasedUpTo = 0;
  // Requests handled since their changes last went to the disk.
  int fRequestsInARow = 0;

  std::string fApplicationTitle = "vorelan-server";
  size_t fAssemblyBytes = 0;
  size_t fMaxAssemblies = 256;
  size_t fMaxAssemblyBytes = 64u << 20;
  uint64_t fUseClock = 0;

  // Every report that senders can cause at will (bad parts, a request its
  // handler failed on, replies dropped), each kind within its limit.
  TReportLimits fReports;
  // Senders outside the AllowedClients: only counted, and named in a summary.
  TRefusedSenders fRefusedSenders;
};

}  // namespace vorelan
