#include "platform/disk_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace vorelan {

namespace {

class TThreadedDiskWriter : public TDiskWriter {
 public:
  explicit TThreadedDiskWriter(TTimerFactory& Loop);
  ~TThreadedDiskWriter() override;

  void Submit(TPriority Priority, TWork Work, TDone Done) override;
  void Drain() override;
  size_t Pending() const override { return fPending; }

 private:
  struct TQueued {
    TWork Work;
    TDone Done;
  };

  void Run();
  // Runs, in the order their works ended, the Dones of the works over;
  // one at a time, so that a Done which drains takes the next in turn.
  void RunEndedDones();

  // The loop's alone: works submitted whose Done has not run.
  size_t fPending = 0;

  // Shared with the writer's thread.
  std::mutex fMutex;
  std::condition_variable fWorkQueued;  // the thread waits for work or the end
  std::condition_variable fWorkEnded;   // a drain waits for ended works
  std::deque<TQueued> fUrgent;
  std::deque<TQueued> fBackground;
  std::deque<TDone> fEnded;
  bool fStopping = false;

  // Declared last: the wake goes after the thread that posts it has ended.
  std::unique_ptr<TLoopWake> fWake;
  std::thread fThread;
};

TThreadedDiskWriter::TThreadedDiskWriter(TTimerFactory& Loop) : fWake(Loop.CreateWake()) {
  fWake->OnWake = [this] { RunEndedDones(); };
  fThread = std::thread([this] { Run(); });
}

TThreadedDiskWriter::~TThreadedDiskWriter() {
  Drain();
  {
    const std::lock_guard<std::mutex> lock(fMutex);
    fStopping = true;
  }
  fWorkQueued.notify_one();
  fThread.join();
}

void TThreadedDiskWriter::Submit(TPriority Priority, TWork Work, TDone Done) {
  ++fPending;
  {
    const std::lock_guard<std::mutex> lock(fMutex);
    (Priority == TPriority::Urgent ? fUrgent : fBackground)
        .push_back({std::move(Work), std::move(Done)});
  }
  fWorkQueued.notify_one();
}

void TThreadedDiskWriter::Drain() {
  // Only the loop submits, and this is the loop: when the count reaches
  // zero, nothing is queued, running or waiting for its Done.
  while (fPending > 0) {
    {
      std::unique_lock<std::mutex> lock(fMutex);
      fWorkEnded.wait(lock, [this] { return !fEnded.empty(); });
    }
    RunEndedDones();
  }
}

void TThreadedDiskWriter::RunEndedDones() {
  while (true) {
    TDone done;
    {
      const std::lock_guard<std::mutex> lock(fMutex);
      if (fEnded.empty()) return;
      done = std::move(fEnded.front());
      fEnded.pop_front();
    }
    // Counted down before it runs: a Done that submits or drains sees
    // itself done.
    --fPending;
    if (done) done();
  }
}

void TThreadedDiskWriter::Run() {
  while (true) {
    TQueued next;
    {
      std::unique_lock<std::mutex> lock(fMutex);
      fWorkQueued.wait(lock,
                       [this] { return fStopping || !fUrgent.empty() || !fBackground.empty(); });
      // The destructor drained first: stopping, nothing is left queued.
      if (fUrgent.empty() && fBackground.empty()) return;
      std::deque<TQueued>& queue = fUrgent.empty() ? fBackground : fUrgent;
      next = std::move(queue.front());
      queue.pop_front();
    }
    if (next.Work) next.Work();
    {
      const std::lock_guard<std::mutex> lock(fMutex);
      fEnded.push_back(std::move(next.Done));
    }
    fWorkEnded.notify_one();
    fWake->Post();
  }
}

}  // namespace

std::unique_ptr<TDiskWriter> CreateThreadedDiskWriter(TTimerFactory& Loop) {
  return std::make_unique<TThreadedDiskWriter>(Loop);
}

void TManualDiskWriter::Submit(TPriority Priority, TWork Work, TDone Done) {
  (Priority == TPriority::Urgent ? fUrgent : fBackground)
      .push_back({std::move(Work), std::move(Done)});
}

size_t TManualDiskWriter::Pending() const { return fUrgent.size() + fBackground.size(); }

bool TManualDiskWriter::RunNext() {
  std::vector<TQueued>& queue = fUrgent.empty() ? fBackground : fUrgent;
  if (queue.empty()) return false;
  // Out of the queue before it runs: its Done may submit more.
  TQueued next = std::move(queue.front());
  queue.erase(queue.begin());
  if (next.Work) next.Work();
  if (next.Done) next.Done();
  return true;
}

}  // namespace vorelan
