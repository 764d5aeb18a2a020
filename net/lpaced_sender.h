// The protocol's pace: at most one datagram per 20 ms step for the whole
// server, the first after a quiet step at once. The replies wait in the send
// queue (net/lsend_queue.h), whose turns choose each step's datagram; a
// datagram the socket refuses is offered again at the next step. The step
// timer runs only while something waits: an idle server is not woken 50
// times a second for nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/lreturn_path.h"
#include "net/lsend_queue.h"
#include "platform/timer.h"
#include "platform/udp.h"

namespace vorelan {

// The protocol's pace: at most one datagram per step for the whole server.
inline constexpr int CONST_SEND_STEP_MS = 20;

class TPacedSender {
 public:
  // ASocket is not owned (nullptr: nothing ever leaves); the step timer is
  // made of ATimers now.
  TPacedSender(TLUDPComponent* ASocket, TTimerFactory& ATimers);

  // Queues one reply's datagrams behind To's earlier ones, as the queue
  // admits them; a reply of one datagram leaves at once when nothing waits
  // and the last datagram left a step ago or more. Nothing is done for none.
  TSendQueue::TPush Send(std::vector<std::string> Datagrams, const TReturnPath& To,
                         TSendQueue::TAdmission Admission);

  // One send step: also when the socket can send again.
  void Step();
  // The step timer's event.
  void OnTimer();
  // Called after each step: a datagram that left may give its host room.
  std::function<void()> OnStep;

  // The send queue's room, and the replies held elsewhere that count in it.
  bool HasRoom(const std::string& Address) const { return fQueue.HasRoom(Address); }
  void Hold(const std::string& Address, size_t Datagrams, size_t Bytes) {
    fQueue.Hold(Address, Datagrams, Bytes);
  }
  void Unhold(const std::string& Address, size_t Datagrams, size_t Bytes) {
    fQueue.Unhold(Address, Datagrams, Bytes);
  }
  void SetLimits(const TSendQueueLimits& Limits) { fQueue.SetLimits(Limits); }

  // Takes the next datagram out of the queue, past the pace.
  TOutgoingDatagram TakeNext() { return fQueue.Pop(); }
  const TSendQueue& Queue() const { return fQueue; }
  // What the socket has not taken yet of the datagram being sent.
  const TOutgoingDatagram& Pending() const { return fPending; }

 private:
  bool Waiting() const { return !fPending.Text.empty() || !fQueue.Empty(); }
  // A reply was queued while nothing was being sent: it leaves at once when
  // the last datagram left a step ago or more, else when that step ends.
  void Start();
  // Runs the step timer, its first period FirstMs long.
  void Arm(long long FirstMs);

  TLUDPComponent* fSocket;
  TTimerFactory& fTimers;
  TSendQueue fQueue;
  TOutgoingDatagram fPending;
  std::unique_ptr<TTimer> fStepTimer;
  // When the last datagram left (the clock of fTimers); a step before the
  // start, so that the first reply leaves at once.
  long long fLastSentMs;
};

}  // namespace vorelan
