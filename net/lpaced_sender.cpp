#include "net/lpaced_sender.h"

#include <utility>

namespace vorelan {

TPacedSender::TPacedSender(TLUDPComponent* ASocket, TTimerFactory& ATimers)
    : fSocket(ASocket),
      fTimers(ATimers),
      fStepTimer(ATimers.CreateTimer()),
      fLastSentMs(ATimers.NowMs() - CONST_SEND_STEP_MS) {
  fStepTimer->SetInterval(CONST_SEND_STEP_MS);
  fStepTimer->OnTimer = [this] { OnTimer(); };
}

TSendQueue::TPush TPacedSender::Send(std::vector<std::string> Datagrams, const TReturnPath& To,
                                     TSendQueue::TAdmission Admission) {
  if (Datagrams.empty()) return TSendQueue::TPush::Queued;
  // Nothing waits and the last datagram left a step ago or more: a reply of
  // one datagram leaves at once, without a turn through the queue.
  if (Datagrams.size() == 1 && !Waiting() && !fStepTimer->Enabled() &&
      fTimers.NowMs() - fLastSentMs >= CONST_SEND_STEP_MS) {
    fPending = {std::move(Datagrams.front()), To};
    Step();
    if (!fPending.Text.empty()) Arm(CONST_SEND_STEP_MS);
    return TSendQueue::TPush::Queued;
  }
  const TSendQueue::TPush pushed =
      fQueue.Push(std::move(Datagrams), To.Address, To.Port, To.LocalAddress, Admission);
  // Already running while earlier replies wait: the pace is kept.
  if (pushed == TSendQueue::TPush::Queued && !fStepTimer->Enabled()) Start();
  return pushed;
}

void TPacedSender::Step() {
  if (!fSocket) return;
  if (fPending.Text.empty()) fPending = fQueue.Pop();
  if (!fPending.Text.empty()) {
    const int accepted = fSocket->SendMessage(fPending.Text, fPending.To.Address, fPending.To.Port,
                                              fPending.To.LocalAddress);
    // A refused datagram (nothing accepted) stays and is offered again next step.
    if (accepted > 0) {
      fLastSentMs = fTimers.NowMs();
      if (static_cast<size_t>(accepted) >= fPending.Text.size()) {
        fPending = {};
      } else {
        fPending.Text.erase(0, static_cast<size_t>(accepted));
      }
    }
  }
  if (!Waiting()) fStepTimer->SetEnabled(false);
  if (OnStep) OnStep();
}

void TPacedSender::Start() {
  const long long sinceLast = fTimers.NowMs() - fLastSentMs;
  if (sinceLast < CONST_SEND_STEP_MS) {
    Arm(CONST_SEND_STEP_MS - sinceLast);
    return;
  }
  Step();
  if (Waiting()) Arm(CONST_SEND_STEP_MS);
}

void TPacedSender::Arm(long long FirstMs) {
  fStepTimer->SetEnabled(false);
  fStepTimer->SetInterval(static_cast<int>(FirstMs));
  fStepTimer->SetEnabled(true);
}

void TPacedSender::OnTimer() {
  // A shorter first period (the rest of a step begun by the last datagram)
  // is over: whole steps from here.
  if (fStepTimer->Interval() != CONST_SEND_STEP_MS) Arm(CONST_SEND_STEP_MS);
  if (Waiting()) {
    Step();
  } else {
    fStepTimer->SetEnabled(false);
  }
}

}  // namespace vorelan
