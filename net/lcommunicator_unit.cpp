#include "net/lcommunicator_unit.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <exception>

#include "log/ltrace_unit.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// A part number is a toolkit integer ("0", or an optional "-" then a digit 1
// to 9 and more digits, 18 characters at most, so it always fits in 64 bits).
bool ParsePartNumber(const std::string& St, long long& value) {
  if (!SM->IsAInteger(St)) return false;
  std::from_chars(St.data(), St.data() + St.size(), value);
  return true;
}

// The kinds of the reports senders can cause, each limited on its own: the
// fixed text each report holds (after the program's name for those that
// start with it).
constexpr const char* kNoHandlerReport =
    "TServerCommunicator.OnRe:fOnReceiveCallback est necessaire";
constexpr const char* kHandlerFailedReport = "TServerCommunicator.OnRe: echec du traitement de";
constexpr const char* kBadPartNumberReport = "TServerCommunicator.OnRe: 2eme Champ :";
constexpr const char* kBadPartCountReport = "TServerCommunicator.OnRe: 3eme Champ :";
constexpr const char* kTooLongReport =
    "TServerCommunicator.SendWithLengthManagement: datagramme trop long, reponse abandonnee pour :";
constexpr const char* kAddressFullReport =
    "TServerCommunicator.SendWithLengthManagement: file d'envoi pleine pour <adresse>, reponses "
    "abandonnees pour :";
constexpr const char* kQueueFullReport =
    "TServerCommunicator.SendWithLengthManagement: file d'envoi pleine, reponse abandonnee pour :";
constexpr const char* kRequestDroppedReport =
    "TServerCommunicator.OnRe: file des requetes pleine pour <adresse>, requete abandonnee :";

// Outside values quoted in a report are cut short: a garbage datagram must
// not flood the trace.
std::string ForLog(const std::string& St) {
  constexpr size_t kMax = 64;
  return St.size() <= kMax ? St : St.substr(0, kMax) + "...";
}

// The datagrams of the reply AMsg to request AnId: "AnId;AMsg" when it fits
// in one part, otherwise the numbered parts "partiel;i;P;AnId;piece".
std::vector<std::string> ReplyDatagrams(const std::string& AMsg, const std::string& AnId) {
  const size_t partSize = CONST_MESSAGE_MAX_SIZE;
  if (AMsg.size() <= partSize) return {AnId + ";" + AMsg};
  std::vector<std::string> datagrams;
  const size_t parts = (AMsg.size() + partSize - 1) / partSize;
  const std::string envelopeEnd = ";" + std::to_string(parts) + ";" + AnId + ";";
  datagrams.reserve(parts);
  for (size_t i = 0; i < parts; ++i) {
    datagrams.push_back(std::string(CONST_PART_KEYWORD) + ";" + std::to_string(i + 1) +
                        envelopeEnd + AMsg.substr(i * partSize, partSize));
  }
  return datagrams;
}

}  // namespace

TServerCommunicator::TServerCommunicator(TLUDPComponent* AComponent, TTimerFactory& ATimers,
                                         int APort, TServerReceiveCallback OnReceiveCallback,
                                         TListenSettings ASettings)
    : fOnReceiveCallback(std::move(OnReceiveCallback)),
      fComponent(AComponent),
      fPort(APort),
      fSettings(std::move(ASettings)),
      fTimers(ATimers),
      fLastSentMs(ATimers.NowMs() - CONST_SEND_STEP_MS) {
  if (fComponent) {
    fComponent->OnReceive = [this](const std::string& Datagram, const std::string& SenderAddress,
                                   uint16_t SenderPort, const std::string& LocalAddress) {
      OnRe(Datagram, SenderAddress, SenderPort, LocalAddress);
    };
    fComponent->OnCanSend = [this] { OnCanS(); };
  }
  fConnexionTimer = ATimers.CreateTimer();
  fConnexionTimer->SetInterval(1000);
  fConnexionTimer->OnTimer = [this] { CheckConnexion(); };
  fConnexionTimer->SetEnabled(true);

  // Started by the first reply queued: an idle server is not woken 50 times
  // a second for nothing.
  SendTimer = ATimers.CreateTimer();
  SendTimer->SetInterval(CONST_SEND_STEP_MS);
  SendTimer->OnTimer = [this] { ServerOnTimer(); };
  if (!fComponent) {
    M->Error("TServerCommunicator.Create: composant UDP absent");
    return;
  }
  Listen();
}

TServerCommunicator::~TServerCommunicator() {
  if (fComponent) {
    fComponent->OnReceive = nullptr;
    fComponent->OnCanSend = nullptr;
  }
}

bool TServerCommunicator::IsConnected() const { return fComponent && fComponent->Connected(); }

TListenStatus TServerCommunicator::ListenStatus() const {
  TListenStatus status;
  status.Listening = IsConnected();
  status.Address = fSettings.Address;
  status.Port = status.Listening ? fComponent->LocalPort() : static_cast<uint16_t>(fPort);
  status.PortChosenBySystem = fPort == 0;
  status.LastFailure = fListenFailure;
  return status;
}

void TServerCommunicator::SetAssemblyLimits(size_t MaxAssemblies, size_t MaxBytes) {
  fMaxAssemblies = MaxAssemblies > 0 ? MaxAssemblies : 1;
  fMaxAssemblyBytes = MaxBytes;
}

void TServerCommunicator::SetSendQueueLimits(const TSendQueueLimits& Limits) {
  fSendBuffer.SetLimits(Limits);
  HandleWaitingRequests();
}

void TServerCommunicator::SetReportClock(const TReportLimiter::TClockFn& Clock) {
  fReports.SetClock(Clock);
  fRefusedSenders.SetClock(Clock);
}

void TServerCommunicator::OnRe(const std::string& Datagram, const std::string& SenderAddress,
                               uint16_t SenderPort, const std::string& LocalAddress) {
  if (!fComponent) return;
  // Before anything of the datagram is read: no reply, no assembly, no
  // report of its own, only a count summarised now and then with the
  // senders' addresses.
  if (!fSettings.AllowedClients.Allows(SenderAddress)) {
    fRefusedSenders.Admit(SenderAddress);
    return;
  }
  const std::string senderKey = SenderAddress + ":" + std::to_string(SenderPort);
  if (SM->GetField(Datagram, 1, ';') != CONST_PART_KEYWORD) {
    ReceiveText(Datagram, senderKey, SenderAddress, SenderPort, LocalAddress);
  } else {
    std::string joined;
    if (AssemblePart(Datagram, senderKey, joined)) {
      ReceiveText(std::move(joined), senderKey, SenderAddress, SenderPort, LocalAddress);
    }
  }
  HandleWaitingRequests();
}

void TServerCommunicator::ReceiveText(std::string T, const std::string& SenderKey,
                                      const std::string& SrcIP, uint16_t SrcPort,
                                      const std::string& LocalAddress) {
  // Replies leave from the address the request was sent to: a client whose
  // socket is connected to that address hears nothing from any other.
  if (T == CONST_PROBE) {
    fComponent->SendMessage(CONST_PROBE_REPLY, SrcIP, SrcPort, LocalAddress);
    return;
  }
  // A text without ";" is no request; a joined request that begins with
  // "partiel" is not one either.
  const size_t firstSep = T.find(';');
  if (firstSep == std::string::npos || SM->GetField(T, 1, ';') == CONST_PART_KEYWORD) return;

  DropAssembly(SenderKey);
  TWaitingRequest request{T.substr(0, firstSep), "", SrcIP, SrcPort, LocalAddress};
  // The message takes the text's own storage: a long request is not held
  // twice while it waits and its handler runs.
  T.erase(0, firstSep + 1);
  request.Msg = std::move(T);
  const std::string TheId = request.Id;
  if (fRequests.Add(std::move(request)) != TRequestTurns::TAdd::Queued) {
    DropRequest(TheId, SrcIP, SrcPort);
  }
}

void TServerCommunicator::HandleWaitingRequests() {
  // A send step or a release inside a handler's nested event loop: the turns
  // go on when that handler has returned.
  if (fHandlingRequests || !fComponent) return;
  fHandlingRequests = true;
  const auto hasRoom = [this](const std::string& Address) { return fSendBuffer.HasRoom(Address); };
  for (bool first = true;; first = false) {
    TWaitingRequest request;
    if ((first || !fComponent->DatagramWaiting()) && fRequests.Next(hasRoom, request)) {
      HandleText(std::move(request));
      if (++fRequestsInARow < CONST_REQUESTS_BEFORE_COMMIT) continue;
    } else if (fRequestsInARow == 0 || fComponent->DatagramWaiting()) {
      // Nothing handled since the changes last went, or a burst goes on.
      break;
    }
    // The changes of the requests handled go to the disk together; their
    // replies may come back at once, and their hosts with them.
    fRequestsInARow = 0;
    if (fCommit.AfterRequests) fCommit.AfterRequests();
  }
  fHandlingRequests = false;
}

void TServerCommunicator::HandleText(TWaitingRequest Request) {
  const std::string& TheId = Request.Id;
  const std::string& TheMsg = Request.Msg;
  const std::string& SrcIP = Request.Address;
  const uint16_t SrcPort = Request.Port;
  const std::string& LocalAddress = Request.LocalAddress;

  std::string reply;
  if (!fOnReceiveCallback) {
    fReports.Error(kNoHandlerReport);
  } else {
    // The handler belongs to another module: whatever it throws stays here,
    // and the client still gets its (empty) reply.
    try {
      reply = fOnReceiveCallback(TheId, TheMsg, SrcIP, SrcPort);
    } catch (const std::exception& e) {
      if (fReports.Admit(TReportLevel::Error, kHandlerFailedReport)) {
        M->Error(fApplicationTitle, std::string(":") + kHandlerFailedReport, ForLog(TheId), ":",
                 e.what());
      }
      reply.clear();
    } catch (...) {
      if (fReports.Admit(TReportLevel::Error, kHandlerFailedReport)) {
        M->Error(fApplicationTitle, std::string(":") + kHandlerFailedReport, ForLog(TheId));
      }
      reply.clear();
    }
  }
  Answer(std::move(reply), TheId, SrcIP, SrcPort, LocalAddress);
}

void TServerCommunicator::Answer(std::string Reply, const std::string& TheId,
                                 const std::string& SrcIP, uint16_t SrcPort,
                                 const std::string& LocalAddress) {
  const uint64_t ticket =
      fCommit.MustWait && fCommit.MustWait(TheId) && fCommit.Ticket ? fCommit.Ticket() : 0;
  if (ticket <= fReleasedUpTo) {
    SendWithLengthManagement(Reply, TheId, SrcIP, SrcPort, LocalAddress);
    return;
  }
  assert(fHeld.empty() || fHeld.back().Reply.Ticket <= ticket);
  // The reply takes its room in its host's share now: a host whose changes
  // wait for the disk waits with them.
  size_t datagrams = 0, bytes = 0;
  for (const std::string& d : ReplyDatagrams(Reply, TheId)) {
    ++datagrams;
    bytes += TSendQueue::QueuedSize(d, LocalAddress);
  }
  fSendBuffer.Hold(SrcIP, datagrams, bytes);
  fHeld.push_back(
      {{ticket, std::move(Reply), TheId, SrcIP, SrcPort, LocalAddress}, datagrams, bytes});
}

void TServerCommunicator::SetReplyCommit(TReplyCommit ACommit) {
  fCommit = std::move(ACommit);
  fReleasedUpTo = std::max(fReleasedUpTo, fCommit.DurableUpTo);
}

void TServerCommunicator::ReleaseHeldReplies(uint64_t UpTo, bool Durable) {
  fReleasedUpTo = std::max(fReleasedUpTo, UpTo);
  while (!fHeld.empty() && fHeld.front().Reply.Ticket <= UpTo) {
    const THeldRoom held = std::move(fHeld.front());
    fHeld.pop_front();
    const THeldReply& reply = held.Reply;
    fSendBuffer.Unhold(reply.Address, held.Datagrams, held.Bytes);
    QueueReply(ReplyDatagramsToSend(Durable ? reply.Reply : fCommit.FailureReply, reply.Id),
               reply.Id, reply.Address, reply.Port, reply.LocalAddress,
               TSendQueue::TAdmission::RoomWasHeld);
  }
  HandleWaitingRequests();
}

bool TServerCommunicator::AssemblePart(const std::string& T, const std::string& SenderKey,
                                       std::string& Joined) {
  const std::string partNumber = SM->GetField(T, 2, ';');
  const std::string partCount = SM->GetField(T, 3, ';');

  // The announced count sizes the assembly: check it before anything changes.
  long long count = 0;
  if (!ParsePartNumber(partCount, count) || count < 1 || count > CONST_MAX_REQUEST_PARTS) {
    ReportBadPart(kBadPartCountReport, "3eme", partCount, "doit etre un entier compris entre 1 et",
                  CONST_MAX_REQUEST_PARTS);
    return false;
  }

  if (partNumber == "1") DropAssembly(SenderKey);
  TAssembly& assembly = AssemblyOf(SenderKey, static_cast<size_t>(count));
  assembly.LastUse = ++fUseClock;
  const long long slotCount = static_cast<long long>(assembly.Slots.size());

  long long k = 0;
  if (!ParsePartNumber(partNumber, k) || k < 1 || k > slotCount) {
    ReportBadPart(kBadPartNumberReport, "2eme", partNumber,
                  "doit etre un entier compris entre 0 et", slotCount - 1);
    EnforceAssemblyBytes(SenderKey);
    return false;
  }

  std::string piece = SM->AfterFields(T, partNumber == "1" ? 3 : 4, ';');
  std::string& slot = assembly.Slots[static_cast<size_t>(k - 1)];
  if (!slot.empty()) --assembly.Filled;
  assembly.Bytes -= slot.size();
  fAssemblyBytes -= slot.size();
  slot = std::move(piece);
  assembly.Bytes += slot.size();
  fAssemblyBytes += slot.size();
  if (!slot.empty()) ++assembly.Filled;

  if (assembly.Filled == slotCount) {
    Joined.clear();
    Joined.reserve(assembly.Bytes);
    for (const std::string& s : assembly.Slots) Joined += s;
    DropAssembly(SenderKey);
    return true;
  }

  EnforceAssemblyBytes(SenderKey);
  return false;
}

TServerCommunicator::TAssembly& TServerCommunicator::AssemblyOf(const std::string& SenderKey,
                                                                size_t SlotCount) {
  auto it = fIncomingBuffer.find(SenderKey);
  if (it != fIncomingBuffer.end()) return it->second;
  while (fIncomingBuffer.size() >= fMaxAssemblies) DropOldestAssemblyExcept(SenderKey);
  TAssembly assembly;
  assembly.Slots.resize(SlotCount);
  assembly.Bytes = SenderKey.size() + assembly.Slots.size() * sizeof(std::string);
  fAssemblyBytes += assembly.Bytes;
  return fIncomingBuffer.emplace(SenderKey, std::move(assembly)).first->second;
}

void TServerCommunicator::EnforceAssemblyBytes(const std::string& SenderKey) {
  // Over the memory bound: the others that have waited longest go first;
  // a single assembly too big on its own goes too.
  while (fAssemblyBytes > fMaxAssemblyBytes && fIncomingBuffer.size() > 1) {
    DropOldestAssemblyExcept(SenderKey);
  }
  if (fAssemblyBytes > fMaxAssemblyBytes) DropAssembly(SenderKey);
}

void TServerCommunicator::DropAssembly(const std::string& SenderKey) {
  const auto it = fIncomingBuffer.find(SenderKey);
  if (it == fIncomingBuffer.end()) return;
  fAssemblyBytes -= it->second.Bytes;
  fIncomingBuffer.erase(it);
}

void TServerCommunicator::DropOldestAssemblyExcept(const std::string& SenderKey) {
  auto oldest = fIncomingBuffer.end();
  for (auto it = fIncomingBuffer.begin(); it != fIncomingBuffer.end(); ++it) {
    if (it->first == SenderKey) continue;
    if (oldest == fIncomingBuffer.end() || it->second.LastUse < oldest->second.LastUse) {
      oldest = it;
    }
  }
  if (oldest == fIncomingBuffer.end()) return;
  fAssemblyBytes -= oldest->second.Bytes;
  fIncomingBuffer.erase(oldest);
}

void TServerCommunicator::ReportBadPart(const char* Kind, const char* Field,
                                        const std::string& Value, const std::string& RangeText,
                                        long long RangeEnd) {
  if (!fReports.Admit(TReportLevel::Error, Kind)) return;
  M->Error(fApplicationTitle,
           ":TServerCommunicator.OnRe: " + std::string(Field) + " Champ :", ForLog(Value),
           RangeText, RangeEnd);
}

void TServerCommunicator::SendWithLengthManagement(const std::string& AMsg, const std::string& AnId,
                                                   const std::string& ADestAddress,
                                                   uint16_t ADestPort,
                                                   const std::string& ALocalAddress) {
  QueueReply(ReplyDatagramsToSend(AMsg, AnId), AnId, ADestAddress, ADestPort, ALocalAddress,
             TSendQueue::TAdmission::IfRoom);
}

std::vector<std::string> TServerCommunicator::ReplyDatagramsToSend(const std::string& AMsg,
                                                                   const std::string& AnId) {
  std::vector<std::string> datagrams = ReplyDatagrams(AMsg, AnId);
  // A datagram longer than UDP allows could never leave and would hold up
  // every reply queued after it.
  for (const std::string& d : datagrams) {
    if (d.size() > CONST_UDP_MAX_PAYLOAD) {
      fReports.Warning(kTooLongReport, ForLog(AnId));
      return {};
    }
  }
  return datagrams;
}

void TServerCommunicator::QueueReply(std::vector<std::string> datagrams, const std::string& AnId,
                                     const std::string& ADestAddress, uint16_t ADestPort,
                                     const std::string& ALocalAddress,
                                     TSendQueue::TAdmission Admission) {
  if (datagrams.empty()) return;
  // Nothing waits and the last datagram left a step ago or more: a reply of
  // one datagram leaves at once, without a turn through the queue.
  if (datagrams.size() == 1 && TempBuffer.Text.empty() && fSendBuffer.Empty() &&
      !SendTimer->Enabled() && fTimers.NowMs() - fLastSentMs >= CONST_SEND_STEP_MS) {
    TempBuffer = {std::move(datagrams.front()), ADestAddress, ADestPort, ALocalAddress};
    SendStep();
    if (!TempBuffer.Text.empty()) ArmSendTimer(CONST_SEND_STEP_MS);
    return;
  }
  const TSendQueue::TPush pushed =
      fSendBuffer.Push(std::move(datagrams), ADestAddress, ADestPort, ALocalAddress, Admission);
  if (pushed == TSendQueue::TPush::Queued) {
    // Already running while earlier replies wait: the pace is kept.
    if (!SendTimer->Enabled()) StartSending();
    return;
  }
  ReportDroppedReply(pushed, AnId, ADestAddress, ADestPort);
}

void TServerCommunicator::ReportDroppedReply(TSendQueue::TPush APushed, const std::string& AnId,
                                             const std::string& ADestAddress, uint16_t ADestPort) {
  // Each full address is reported once until what waits for it has drained,
  // so a flood does not flood the trace.
  if (APushed == TSendQueue::TPush::AddressFull &&
      fReports.Admit(TReportLevel::Warning, kAddressFullReport)) {
    M->Warning("TServerCommunicator.SendWithLengthManagement: file d'envoi pleine pour " +
                   ADestAddress + ":" + std::to_string(ADestPort) + ", reponses abandonnees pour :",
               ForLog(AnId));
  } else if (APushed == TSendQueue::TPush::QueueFull) {
    fReports.Warning(kQueueFullReport, ForLog(AnId));
  }
}

void TServerCommunicator::DropRequest(const std::string& TheId, const std::string& SrcIP,
                                      uint16_t SrcPort) {
  // A host that goes on asking while its share is full: its requests beyond
  // what may wait are only counted, and reported within a limit.
  ++fDroppedRequests;
  if (fReports.Admit(TReportLevel::Warning, kRequestDroppedReport)) {
    M->Warning("TServerCommunicator.OnRe: file des requetes pleine pour " + SrcIP + ":" +
                   std::to_string(SrcPort) + ", requete abandonnee :",
               ForLog(TheId));
  }
}

TOutgoingDatagram TServerCommunicator::GetNewChunk() { return fSendBuffer.Pop(); }

void TServerCommunicator::SendStep() {
  if (!fComponent) return;
  if (TempBuffer.Text.empty()) TempBuffer = GetNewChunk();
  if (!TempBuffer.Text.empty()) {
    const int accepted = fComponent->SendMessage(TempBuffer.Text, TempBuffer.Address,
                                                 TempBuffer.Port, TempBuffer.LocalAddress);
    // A refused datagram (nothing accepted) stays and is offered again next step.
    if (accepted > 0) {
      fLastSentMs = fTimers.NowMs();
      if (static_cast<size_t>(accepted) >= TempBuffer.Text.size()) {
        TempBuffer = {};
      } else {
        TempBuffer.Text.erase(0, static_cast<size_t>(accepted));
      }
    }
  }
  if (TempBuffer.Text.empty() && fSendBuffer.Empty()) SendTimer->SetEnabled(false);
  // A datagram that left may have given its host room again.
  if (!fRequests.Empty()) HandleWaitingRequests();
}

void TServerCommunicator::StartSending() {
  const long long sinceLast = fTimers.NowMs() - fLastSentMs;
  if (sinceLast < CONST_SEND_STEP_MS) {
    ArmSendTimer(CONST_SEND_STEP_MS - sinceLast);
    return;
  }
  SendStep();
  if (!TempBuffer.Text.empty() || !fSendBuffer.Empty()) ArmSendTimer(CONST_SEND_STEP_MS);
}

void TServerCommunicator::ArmSendTimer(long long FirstMs) {
  SendTimer->SetEnabled(false);
  SendTimer->SetInterval(static_cast<int>(FirstMs));
  SendTimer->SetEnabled(true);
}

void TServerCommunicator::OnCanS() { SendStep(); }

void TServerCommunicator::ServerOnTimer() {
  // A shorter first period (the rest of a step begun by the last datagram)
  // is over: whole steps from here.
  if (SendTimer->Interval() != CONST_SEND_STEP_MS) ArmSendTimer(CONST_SEND_STEP_MS);
  if (!TempBuffer.Text.empty() || !fSendBuffer.Empty()) {
    SendStep();
  } else {
    SendTimer->SetEnabled(false);
  }
}

std::string TServerCommunicator::ListenPlace(uint16_t BoundPort) const {
  if (fPort != 0) return fSettings.Address + ":" + std::to_string(fPort);
  return fSettings.Address + (BoundPort != 0 ? ":" + std::to_string(BoundPort) : "") +
         " (port chosen by the system)";
}

bool TServerCommunicator::Listen() {
  std::string reason;
  if (!fComponent->Listen(static_cast<uint16_t>(fPort), fSettings.Address, reason)) {
    fListenFailure = reason.empty() ? "unknown reason" : reason;
    // Said once: the retries every second stay silent until it listens.
    if (!fListenFailureSaid) {
      fListenFailureSaid = true;
      M->Notice(TMessenger::TStderrPriority::Warning, "vorelan-server: cannot listen on " +
                                                          ListenPlace(0) + ": " + fListenFailure +
                                                          "; trying again every second");
      if (OnListenChanged) OnListenChanged();
    }
    return false;
  }
  // Said on stderr for the administrator (the journal), and shown by the
  // status line (OnListenChanged); the trace has it only to close a failure
  // it showed.
  const std::string listening =
      "vorelan-server: listening on " + ListenPlace(fComponent->LocalPort());
  if (fListenFailureSaid) {
    M->Notice(TMessenger::TStderrPriority::Info, listening);
  } else {
    M->PrintOnStderr(TMessenger::TStderrPriority::Info, listening);
  }
  fListenFailureSaid = false;
  // What scripts and clients wait for, once.
  if (!fListenedOnce) {
    fListenedOnce = true;
    std::fputs("Server en ecoute\n", stdout);
    std::fflush(stdout);
  }
  if (OnListenChanged) OnListenChanged();
  return true;
}

void TServerCommunicator::CheckConnexion() {
  if (fComponent && !IsConnected()) Listen();
  fReports.Tick();
  fRefusedSenders.Tick();
}

}  // namespace vorelan
