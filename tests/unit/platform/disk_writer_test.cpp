// The disk writer: the threaded one on the fake loop (its works on a real
// thread, its Dones delivered only where the loop delivers its wakes), and
// the manual one tests drive by hand. Every wait is bounded.
#include "platform/disk_writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_platform.h"

namespace vorelan {
namespace {

using TPriority = TDiskWriter::TPriority;

constexpr int kWaitMs = 20000;

// What the works did, in the order they did it; written on the writer's
// thread, read by the test.
class TWorkLog {
 public:
  void Add(const std::string& Name) {
    const std::lock_guard<std::mutex> lock(fMutex);
    fNames.push_back(Name);
  }
  std::vector<std::string> Names() {
    const std::lock_guard<std::mutex> lock(fMutex);
    return fNames;
  }

 private:
  std::mutex fMutex;
  std::vector<std::string> fNames;
};

// Holds the writer's thread inside a work until the test opens it.
class TGate {
 public:
  // In the work: says it has begun, then waits to be let through.
  void Enter() {
    std::unique_lock<std::mutex> lock(fMutex);
    fEntered = true;
    fChanged.notify_all();
    fChanged.wait(lock, [this] { return fOpen; });
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(fMutex);
    return fChanged.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return fEntered; });
  }
  void Open() {
    {
      const std::lock_guard<std::mutex> lock(fMutex);
      fOpen = true;
    }
    fChanged.notify_all();
  }

 private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  bool fEntered = false;
  bool fOpen = false;
};

class ThreadedDiskWriterTest : public ::testing::Test {
 protected:
  // The gate opens before the writer drains on its way out, even when a
  // test failed with its work held.
  ~ThreadedDiskWriterTest() override {
    fGate.Open();
    fWriter.reset();
  }

  // A work that logs its name; a Done that logs its name and its thread.
  void Submit(TPriority Priority, const std::string& Name) {
    fWriter->Submit(
        Priority, [this, Name] { fWorks.Add(Name); },
        [this, Name] {
          fDones.push_back(Name);
          fDoneThreads.push_back(std::this_thread::get_id());
        });
  }
  // Delivers wakes until `count` Dones ran, or a wait ran out.
  bool DeliverUntilDones(size_t Count) {
    while (fDones.size() < Count) {
      if (!fLoop.WaitForWake(kWaitMs)) return false;
    }
    return true;
  }
  void ExpectDonesOnThisThread() {
    for (const std::thread::id id : fDoneThreads) EXPECT_EQ(id, std::this_thread::get_id());
  }

  testing::FakeTimerFactory fLoop;
  TGate fGate;
  TWorkLog fWorks;
  std::vector<std::string> fDones;
  std::vector<std::thread::id> fDoneThreads;
  std::unique_ptr<TDiskWriter> fWriter = CreateThreadedDiskWriter(fLoop);
};

TEST_F(ThreadedDiskWriterTest, WorksOfOnePriorityRunAndEndInTheOrderSubmitted) {
  for (const TPriority priority : {TPriority::Urgent, TPriority::Background}) {
    fDones.clear();
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) names.push_back(std::to_string(i));
    for (const std::string& name : names) Submit(priority, name);
    EXPECT_EQ(fWriter->Pending(), names.size());
    ASSERT_TRUE(DeliverUntilDones(names.size()));
    EXPECT_EQ(fDones, names);
    EXPECT_EQ(fWriter->Pending(), 0u);
  }
  std::vector<std::string> twice;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 50; ++i) twice.push_back(std::to_string(i));
  }
  EXPECT_EQ(fWorks.Names(), twice);
  ExpectDonesOnThisThread();
}

TEST_F(ThreadedDiskWriterTest, UrgentWorkPassesBackgroundWorkNotYetBegun) {
  // The writer is held inside a background work while more of both kinds
  // is queued.
  fWriter->Submit(
      TPriority::Background,
      [this] {
        fWorks.Add("held");
        fGate.Enter();
      },
      [this] { fDones.push_back("held"); });
  ASSERT_TRUE(fGate.WaitEntered());
  Submit(TPriority::Background, "b1");
  Submit(TPriority::Urgent, "u1");
  Submit(TPriority::Background, "b2");
  Submit(TPriority::Urgent, "u2");
  fGate.Open();

  ASSERT_TRUE(DeliverUntilDones(5));
  const std::vector<std::string> order{"held", "u1", "u2", "b1", "b2"};
  EXPECT_EQ(fWorks.Names(), order);
  EXPECT_EQ(fDones, order);
}

TEST_F(ThreadedDiskWriterTest, ADoneRunsOnlyWhenTheLoopDeliversItsWake) {
  Submit(TPriority::Urgent, "first");
  fWriter->Submit(
      TPriority::Urgent,
      [this] {
        fWorks.Add("second");
        fGate.Enter();
      },
      [this] { fDones.push_back("second"); });
  // The second work has begun, so the first has ended and posted its wake:
  // still, nothing ran on this thread until the loop delivers it.
  ASSERT_TRUE(fGate.WaitEntered());
  EXPECT_TRUE(fDones.empty());
  EXPECT_EQ(fWriter->Pending(), 2u);

  EXPECT_EQ(fLoop.DeliverWakes(), 1);
  EXPECT_EQ(fDones, std::vector<std::string>{"first"});
  EXPECT_EQ(fWriter->Pending(), 1u);

  fGate.Open();
  ASSERT_TRUE(DeliverUntilDones(2));
  EXPECT_EQ(fDones, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(fWriter->Pending(), 0u);
  ExpectDonesOnThisThread();
}

TEST_F(ThreadedDiskWriterTest, DrainWaitsForWorkThatDonesSubmitAndRunsTheirDonesHere) {
  // Each Done submits the next work, urgent and background in turn, until
  // there are six.
  std::function<void(int)> submitFrom = [&](int i) {
    const TPriority priority = i % 2 == 0 ? TPriority::Urgent : TPriority::Background;
    fWriter->Submit(
        priority, [this, i] { fWorks.Add(std::to_string(i)); },
        [&, i] {
          fDones.push_back(std::to_string(i));
          fDoneThreads.push_back(std::this_thread::get_id());
          if (i + 1 < 6) submitFrom(i + 1);
        });
  };
  submitFrom(0);
  Submit(TPriority::Background, "other");

  fWriter->Drain();  // no wake delivered: the drain runs the Dones itself
  EXPECT_EQ(fWriter->Pending(), 0u);
  ASSERT_EQ(fDones.size(), 7u);
  EXPECT_EQ(fWorks.Names().size(), 7u);
  EXPECT_EQ(fDones, fWorks.Names());  // Dones in the order the works ended
  ExpectDonesOnThisThread();

  // The wakes posted meanwhile find nothing left to do.
  fLoop.DeliverWakes();
  EXPECT_EQ(fDones.size(), 7u);
}

TEST_F(ThreadedDiskWriterTest, DestructionRunsEveryQueuedWorkAndItsDone) {
  fWriter->Submit(TPriority::Background, [this] { fGate.Enter(); }, {});
  ASSERT_TRUE(fGate.WaitEntered());
  for (int i = 0; i < 20; ++i) {
    Submit(i % 3 == 0 ? TPriority::Urgent : TPriority::Background, std::to_string(i));
  }
  fGate.Open();
  fWriter.reset();
  EXPECT_EQ(fWorks.Names().size(), 20u);
  EXPECT_EQ(fDones, fWorks.Names());
  ExpectDonesOnThisThread();
  // The wake went with the writer: a post still waiting is dropped.
  EXPECT_EQ(fLoop.DeliverWakes(), 0);
}

// The manual writer: nothing runs until the test says, then in the
// threaded writer's order, each Done right after its work.
TEST(ManualDiskWriter, RunsInTheWritersOrderOnlyWhenTold) {
  TManualDiskWriter writer;
  std::vector<std::string> ran;
  const auto submit = [&](TPriority priority, const std::string& name) {
    writer.Submit(
        priority, [&, name] { ran.push_back(name); }, [&, name] { ran.push_back(name + " done"); });
  };
  submit(TPriority::Background, "b1");
  submit(TPriority::Urgent, "u1");
  submit(TPriority::Background, "b2");
  submit(TPriority::Urgent, "u2");
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(writer.Pending(), 4u);

  ASSERT_TRUE(writer.RunNext());
  EXPECT_EQ(ran, (std::vector<std::string>{"u1", "u1 done"}));
  EXPECT_EQ(writer.Pending(), 3u);
  // Urgent work submitted now still passes the background work waiting.
  submit(TPriority::Urgent, "u3");
  writer.RunAll();
  EXPECT_EQ(ran, (std::vector<std::string>{"u1", "u1 done", "u2", "u2 done", "u3", "u3 done", "b1",
                                           "b1 done", "b2", "b2 done"}));
  EXPECT_EQ(writer.Pending(), 0u);
  EXPECT_FALSE(writer.RunNext());
}

TEST(ManualDiskWriter, DrainRunsWorkThatDonesSubmit) {
  TManualDiskWriter writer;
  int works = 0;
  std::function<void()> submitNext = [&] {
    writer.Submit(
        TPriority::Background, [&] { ++works; },
        [&] {
          if (works < 3) submitNext();
        });
  };
  submitNext();
  writer.Submit(TPriority::Urgent, {}, {});  // empty work and Done: nothing to run
  writer.Drain();
  EXPECT_EQ(works, 3);
  EXPECT_EQ(writer.Pending(), 0u);
}

}  // namespace
}  // namespace vorelan
