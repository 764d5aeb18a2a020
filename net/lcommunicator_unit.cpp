#include "net/lcommunicator_unit.h"

#include <utility>

#include "log/ltrace_unit.h"
#include "net/lfor_log.h"
#include "text/lstring_manager_unit.h"

namespace vorelan {

namespace {

// The kinds of the reports senders can cause, each limited on its own: the
// fixed text each report holds (after the program's name for those that
// start with it).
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
    : fComponent(AComponent),
      fHandler(std::move(OnReceiveCallback), fReports),
      fGate(std::move(ASettings.AllowedClients)),
      fListener(AComponent, APort, std::move(ASettings.Address)),
      fSecondTimer(ATimers.CreateTimer()),
      fSender(AComponent, ATimers) {
  if (fComponent) {
    fComponent->OnReceive = [this](const std::string& Datagram, const std::string& SenderAddress,
                                   uint16_t SenderPort, const std::string& LocalAddress) {
      OnRe(Datagram, SenderAddress, SenderPort, LocalAddress);
    };
    fComponent->OnCanSend = [this] { OnCanS(); };
  }
  fListener.OnChanged = [this] {
    if (OnListenChanged) OnListenChanged();
  };
  fSender.OnStep = [this] {
    if (!fRequests.Empty()) HandleWaitingRequests();
  };
  fSecondTimer->SetInterval(1000);
  fSecondTimer->OnTimer = [this] { CheckConnexion(); };
  fSecondTimer->SetEnabled(true);
  if (!fComponent) {
    M->Error("TServerCommunicator.Create: composant UDP absent");
    return;
  }
  fListener.Listen();
}

TServerCommunicator::~TServerCommunicator() {
  if (fComponent) {
    fComponent->OnReceive = nullptr;
    fComponent->OnCanSend = nullptr;
  }
}

void TServerCommunicator::SetSendQueueLimits(const TSendQueueLimits& Limits) {
  fSender.SetLimits(Limits);
  HandleWaitingRequests();
}

void TServerCommunicator::SetReportClock(const TReportLimiter::TClockFn& Clock) {
  fReports.SetClock(Clock);
  fGate.SetClock(Clock);
}

void TServerCommunicator::OnRe(const std::string& Datagram, const std::string& SenderAddress,
                               uint16_t SenderPort, const std::string& LocalAddress) {
  if (!fComponent || !fGate.Admit(SenderAddress)) return;
  const TReturnPath from{SenderAddress, SenderPort, LocalAddress};
  const std::string senderKey = SenderAddress + ":" + std::to_string(SenderPort);
  if (SM->GetField(Datagram, 1, ';') != CONST_PART_KEYWORD) {
    ReceiveText(Datagram, senderKey, from);
  } else {
    TRequestAssembly::TAdded added = fAssembly.Add(Datagram, senderKey);
    if (added.Complete) {
      ReceiveText(std::move(added.Joined), senderKey, from);
    } else {
      ReportBadPart(added);
    }
  }
  HandleWaitingRequests();
}

void TServerCommunicator::ReceiveText(std::string T, const std::string& SenderKey,
                                      const TReturnPath& From) {
  if (T == CONST_PROBE) {
    fComponent->SendMessage(CONST_PROBE_REPLY, From.Address, From.Port, From.LocalAddress);
    return;
  }
  // A text without ";" is no request; a joined request that begins with
  // "partiel" is not one either.
  const size_t firstSep = T.find(';');
  if (firstSep == std::string::npos || SM->GetField(T, 1, ';') == CONST_PART_KEYWORD) return;

  fAssembly.Drop(SenderKey);
  TWaitingRequest request{T.substr(0, firstSep), "", From};
  // The message takes the text's own storage: a long request is not held
  // twice while it waits and its handler runs.
  T.erase(0, firstSep + 1);
  request.Msg = std::move(T);
  const std::string TheId = request.Id;
  if (fRequests.Add(std::move(request)) != TRequestTurns::TAdd::Queued) DropRequest(TheId, From);
}

void TServerCommunicator::HandleWaitingRequests() {
  // A send step or a release inside a handler's nested event loop: the turns
  // go on when that handler has returned.
  if (fHandlingRequests || !fComponent) return;
  fHandlingRequests = true;
  const auto hasRoom = [this](const std::string& Address) { return fSender.HasRoom(Address); };
  for (bool first = true;; first = false) {
    TWaitingRequest request;
    if ((first || !fComponent->DatagramWaiting()) && fRequests.Next(hasRoom, request)) {
      Answer(request);
      if (!fHold.CountRequest()) continue;
    } else if (!fHold.ChangesWaiting() || fComponent->DatagramWaiting()) {
      // Nothing handled since the changes last went, or a burst goes on.
      break;
    }
    // The changes of the requests handled go to the disk together; their
    // replies may come back at once, and their hosts with them.
    fHold.CommitChanges();
  }
  fHandlingRequests = false;
}

void TServerCommunicator::Answer(const TWaitingRequest& Request) {
  std::string reply = fHandler.Call(Request);
  const uint64_t ticket = fHold.TicketFor(Request.Id);
  if (ticket == 0) {
    SendWithLengthManagement(reply, Request.Id, Request.From.Address, Request.From.Port,
                             Request.From.LocalAddress);
    return;
  }
  // The reply takes its room in its host's share now: a host whose changes
  // wait for the disk waits with them.
  size_t datagrams = 0, bytes = 0;
  for (const std::string& d : ReplyDatagrams(reply, Request.Id)) {
    ++datagrams;
    bytes += TSendQueue::QueuedSize(d, Request.From.LocalAddress);
  }
  fSender.Hold(Request.From.Address, datagrams, bytes);
  fHold.Hold({ticket, std::move(reply), Request.Id, Request.From}, datagrams, bytes);
}

void TServerCommunicator::ReleaseHeldReplies(uint64_t UpTo, bool Durable) {
  fHold.Release(
      UpTo, Durable,
      [this](const THeldReply& Reply, const std::string& Text, size_t Datagrams, size_t Bytes) {
        fSender.Unhold(Reply.To.Address, Datagrams, Bytes);
        QueueReply(ReplyDatagramsToSend(Text, Reply.Id), Reply.Id, Reply.To,
                   TSendQueue::TAdmission::RoomWasHeld);
      });
  HandleWaitingRequests();
}

void TServerCommunicator::ReportBadPart(const TRequestAssembly::TAdded& Added) {
  const bool count = Added.Fault == TRequestAssembly::TFault::BadCount;
  if (Added.Fault == TRequestAssembly::TFault::None ||
      !fReports.Admit(TReportLevel::Error, count ? kBadPartCountReport : kBadPartNumberReport)) {
    return;
  }
  M->Error(
      fHandler.Title(),
      ":TServerCommunicator.OnRe: " + std::string(count ? "3eme" : "2eme") + " Champ :",
      ForLog(Added.Value),
      count ? "doit etre un entier compris entre 1 et" : "doit etre un entier compris entre 0 et",
      Added.RangeEnd);
}

void TServerCommunicator::SendWithLengthManagement(const std::string& AMsg, const std::string& AnId,
                                                   const std::string& ADestAddress,
                                                   uint16_t ADestPort,
                                                   const std::string& ALocalAddress) {
  QueueReply(ReplyDatagramsToSend(AMsg, AnId), AnId, {ADestAddress, ADestPort, ALocalAddress},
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

void TServerCommunicator::QueueReply(std::vector<std::string> Datagrams, const std::string& AnId,
                                     const TReturnPath& To, TSendQueue::TAdmission Admission) {
  const TSendQueue::TPush pushed = fSender.Send(std::move(Datagrams), To, Admission);
  // Each full address is reported once until what waits for it has drained,
  // so a flood does not flood the trace.
  if (pushed == TSendQueue::TPush::AddressFull &&
      fReports.Admit(TReportLevel::Warning, kAddressFullReport)) {
    M->Warning("TServerCommunicator.SendWithLengthManagement: file d'envoi pleine pour " +
                   To.Address + ":" + std::to_string(To.Port) + ", reponses abandonnees pour :",
               ForLog(AnId));
  } else if (pushed == TSendQueue::TPush::QueueFull) {
    fReports.Warning(kQueueFullReport, ForLog(AnId));
  }
}

void TServerCommunicator::DropRequest(const std::string& TheId, const TReturnPath& From) {
  // A host that goes on asking while its share is full: its requests beyond
  // what may wait are only counted, and reported within a limit.
  ++fDroppedRequests;
  if (fReports.Admit(TReportLevel::Warning, kRequestDroppedReport)) {
    M->Warning("TServerCommunicator.OnRe: file des requetes pleine pour " + From.Address + ":" +
                   std::to_string(From.Port) + ", requete abandonnee :",
               ForLog(TheId));
  }
}

void TServerCommunicator::CheckConnexion() {
  fListener.ListenIfClosed();
  fReports.Tick();
  fGate.Tick();
}

}  // namespace vorelan
