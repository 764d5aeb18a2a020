// The datagram communicator: the server's UDP port and what comes and goes
// through it. It wires its parts: the allow-list's gate (lsender_gate.h),
// request assembly (lrequest_assembly.h), the probe answered at once, the
// requests' turns between client hosts (lrequest_turns.h), the guarded
// handler (lguarded_handler.h), the replies held for durability
// (lreply_commit.h) and the paced sender (lpaced_sender.h), whose queue
// takes turns too (lsend_queue.h), and the listener with its retries
// (llistener.h). A host whose share of the send queue is full (its held
// replies count) waits for its replies to leave before its next request is
// handled, so a host that asks faster than the server can answer costs the
// server no more than it can send, and never takes another host's turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log/lreport_limiter.h"
#include "net/lguarded_handler.h"
#include "net/llisten_settings.h"
#include "net/llistener.h"
#include "net/lpaced_sender.h"
#include "net/lprotocol.h"
#include "net/lreply_commit.h"
#include "net/lrequest_assembly.h"
#include "net/lrequest_turns.h"
#include "net/lsend_queue.h"
#include "net/lsender_gate.h"
#include "platform/timer.h"
#include "platform/udp.h"

namespace vorelan {

class TServerCommunicator {
 public:
  // Takes over AComponent's events (not owned; it must outlive the
  // communicator) and listens on ASettings.Address:APort (TListener), trying
  // again each second while it cannot.
  // REQUIRES: 0 <= APort <= 65535; ASettings.Address is dotted IPv4.
  TServerCommunicator(TLUDPComponent* AComponent, TTimerFactory& ATimers, int APort,
                      TServerReceiveCallback OnReceiveCallback, TListenSettings ASettings = {});
  ~TServerCommunicator();
  TServerCommunicator(const TServerCommunicator&) = delete;
  TServerCommunicator& operator=(const TServerCommunicator&) = delete;

  // The socket is listening.
  bool IsConnected() const { return fListener.Listening(); }
  TListenStatus ListenStatus() const { return fListener.Status(); }
  // Called when the server starts listening, and when a listen fails after
  // it listened (not at each silent retry, nor for the attempt made while
  // the communicator is built). May be empty.
  std::function<void()> OnListenChanged;

  // Queues the reply AMsg to AnId for ADestAddress:ADestPort, to leave from
  // ALocalAddress ("": the system's choice), in numbered parts
  // "partiel;i;P;AnId;piece" when longer than one datagram; an address
  // without room gets none (TSendQueue::HasRoom), reported once.
  void SendWithLengthManagement(const std::string& AMsg, const std::string& AnId,
                                const std::string& ADestAddress, uint16_t ADestPort,
                                const std::string& ALocalAddress = "");
  // Removes and returns the next datagram to send: the first of the next
  // port of the address whose turn it is. Empty Text when none.
  TOutgoingDatagram GetNewChunk() { return fSender.TakeNext(); }

  // Whether ADestAddress's share of the send queue is full: its requests
  // wait, unhandled, until its replies have left.
  bool SendShareFull(const std::string& ADestAddress) const {
    return !fSender.HasRoom(ADestAddress);
  }

  // From now on the reply to each request ACommit.MustWait names is held
  // until ReleaseHeldReplies covers its ticket (TReplyHold).
  void SetReplyCommit(TReplyCommit ACommit) { fHold.Set(std::move(ACommit)); }
  // The changes up to UpTo are durable (Durable), or could not be made so:
  // the replies held for them leave in the order they were held, each as it
  // is or as the commit's FailureReply.
  void ReleaseHeldReplies(uint64_t UpTo, bool Durable);
  size_t HeldReplies() const { return fHold.Held(); }

  // Socket events: one datagram has arrived from SenderAddress:SenderPort,
  // sent to this machine's LocalAddress; the socket can send again.
  void OnRe(const std::string& Datagram, const std::string& SenderAddress, uint16_t SenderPort,
            const std::string& LocalAddress);
  void OnCanS() { fSender.Step(); }
  // Timer events: one send step (20 ms, while replies wait); listen again
  // when closed and summarise the reports held back (1000 ms).
  void ServerOnTimer() { fSender.OnTimer(); }
  void CheckConnexion();

  // The program name that starts the part-number errors.
  void SetApplicationTitle(std::string ATitle) { fHandler.SetTitle(std::move(ATitle)); }

  // Bounds on what unfinished requests, requests not yet handled and waiting
  // replies may hold. A request the waiting requests cannot take is dropped,
  // counted and reported within a limit; a reply the send queue refuses is
  // dropped with a warning.
  void SetAssemblyLimits(size_t MaxAssemblies, size_t MaxBytes) {
    fAssembly.SetLimits(MaxAssemblies, MaxBytes);
  }
  void SetRequestQueueLimits(const TRequestQueueLimits& Limits) { fRequests.SetLimits(Limits); }
  const TRequestQueueLimits& RequestQueueLimits() const { return fRequests.Limits(); }
  // Hosts that have room under new limits are served at once.
  void SetSendQueueLimits(const TSendQueueLimits& Limits);
  const TSendQueueLimits& SendQueueLimits() const { return fSender.Queue().Limits(); }
  // The clock of the report limits (tests set their own).
  void SetReportClock(const TReportLimiter::TClockFn& Clock);

  // For tests and diagnostics.
  size_t AssemblyCount() const { return fAssembly.Count(); }
  size_t AssemblyBytes() const { return fAssembly.Bytes(); }
  size_t QueuedDatagrams() const { return fSender.Queue().Datagrams(); }
  size_t QueuedBytes() const { return fSender.Queue().Bytes(); }
  // Client addresses with something waiting.
  size_t QueuedAddresses() const { return fSender.Queue().Addresses(); }
  size_t QueuedDatagramsFor(const std::string& Address, uint16_t Port) const {
    return fSender.Queue().DatagramsFor(Address, Port);
  }
  size_t QueuedDatagramsForAddress(const std::string& Address) const {
    return fSender.Queue().DatagramsForAddress(Address);
  }
  size_t QueuedBytesForAddress(const std::string& Address) const {
    return fSender.Queue().BytesForAddress(Address);
  }
  const TOutgoingDatagram& PendingDatagram() const { return fSender.Pending(); }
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
    return fSender.Queue().HeldDatagramsForAddress(Address);
  }
  // Datagrams dropped unread because their sender is not allowed.
  uint64_t RefusedDatagrams() const { return fGate.Refused(); }

 private:
  // Takes one whole text: answers the probe at once, and queues a request
  // for its sender's turn.
  void ReceiveText(std::string T, const std::string& SenderKey, const TReturnPath& From);
  // Handles the waiting requests in turns, each host's only while it has
  // room in the send queue: one at least (the turn a datagram read brings),
  // then more while no other datagram waits to be read (a quiet host's
  // request among those is heard before more turns go). The changes of a
  // burst go to the disk together; a long one sends them now and then.
  void HandleWaitingRequests();
  // Hands one request to the handler, then holds its reply or queues it.
  void Answer(const TWaitingRequest& Request);
  // Reports a bad part number or count, within its kind's limit.
  void ReportBadPart(const TRequestAssembly::TAdded& Added);
  // A request the waiting requests refused: dropped, counted and reported
  // within its limit.
  void DropRequest(const std::string& TheId, const TReturnPath& From);
  // The reply's datagrams, or none (reported) when one would be longer than
  // UDP allows.
  std::vector<std::string> ReplyDatagramsToSend(const std::string& AMsg, const std::string& AnId);
  // Queues a reply's datagrams; reports a refusal, once per full queue.
  void QueueReply(std::vector<std::string> Datagrams, const std::string& AnId,
                  const TReturnPath& To, TSendQueue::TAdmission Admission);

  TLUDPComponent* fComponent;
  // Every report that senders can cause at will (bad parts, a request its
  // handler failed on, replies dropped), each kind within its limit.
  TReportLimits fReports;
  TGuardedHandler fHandler;
  TSenderGate fGate;
  TListener fListener;
  // Listens again and summarises the reports, each second. Made before the
  // sender's step timer.
  std::unique_ptr<TTimer> fSecondTimer;
  TRequestAssembly fAssembly;
  TPacedSender fSender;
  // The complete requests waiting for their hosts' turns.
  TRequestTurns fRequests;
  // Set while requests are being handled: a send step or a release in a
  // handler's nested event loop leaves the next turns to the loop running.
  bool fHandlingRequests = false;
  uint64_t fDroppedRequests = 0;
  TReplyHold fHold;
};

}  // namespace vorelan
