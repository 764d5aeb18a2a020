// What every loop's wake must do, checked the same way on each loop (Qt's,
// Win32's, the fake one): the test of a loop gives the checks a way to run
// that loop's events, and runs each check of LoopWakeChecks() on its
// factory. Header only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/timer.h"

namespace vorelan::testing {

// How a check runs the loop under test, on the test's thread.
struct TLoopDriver {
  // Runs the loop's events until Done holds; false when a generous bound
  // passed first.
  std::function<bool(const std::function<bool()>& Done)> RunUntil;
  // Runs every event already waiting, then returns.
  std::function<void()> RunWaiting;
};

struct TLoopWakeCheck {
  const char* Name;
  void (*Run)(TTimerFactory& Loop, const TLoopDriver& Driver);
};

// The wake calls OnWake on the loop's thread, never from Post() itself.
inline void CheckAPostFromAnotherThreadRunsOnTheLoopThread(TTimerFactory& Loop,
                                                           const TLoopDriver& Driver) {
  std::unique_ptr<TLoopWake> wake = Loop.CreateWake();
  int calls = 0;
  std::thread::id where;
  wake->OnWake = [&] {
    ++calls;
    where = std::this_thread::get_id();
  };
  std::thread poster([&] { wake->Post(); });
  poster.join();
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(Driver.RunUntil([&] { return calls > 0; }));
  EXPECT_EQ(where, std::this_thread::get_id());
}

// Posts made before OnWake runs meet one call; a post after it, another.
inline void CheckPostsBeforeTheCallMeetOneCall(TTimerFactory& Loop, const TLoopDriver& Driver) {
  std::unique_ptr<TLoopWake> wake = Loop.CreateWake();
  int calls = 0;
  wake->OnWake = [&] { ++calls; };
  std::thread poster([&] {
    for (int i = 0; i < 1000; ++i) wake->Post();
  });
  poster.join();
  ASSERT_TRUE(Driver.RunUntil([&] { return calls > 0; }));
  Driver.RunWaiting();
  EXPECT_EQ(calls, 1);

  wake->Post();
  ASSERT_TRUE(Driver.RunUntil([&] { return calls > 1; }));
  Driver.RunWaiting();
  EXPECT_EQ(calls, 2);
}

// A post while OnWake runs (what it takes may already be gone by then) is
// not lost: OnWake runs again.
inline void CheckAPostWhileOnWakeRunsCallsItAgain(TTimerFactory& Loop, const TLoopDriver& Driver) {
  std::unique_ptr<TLoopWake> wake = Loop.CreateWake();
  int calls = 0;
  wake->OnWake = [&] {
    if (++calls > 1) return;
    std::thread poster([&] { wake->Post(); });
    poster.join();
  };
  wake->Post();
  ASSERT_TRUE(Driver.RunUntil([&] { return calls > 1; }));
  Driver.RunWaiting();
  EXPECT_EQ(calls, 2);
}

// A wake destroyed while its post waits is never called (its owner, gone
// too, would be).
inline void CheckAWakeDestroyedWithAPostWaitingIsNotCalled(TTimerFactory& Loop,
                                                           const TLoopDriver& Driver) {
  // A second wake's call, posted after, tells that the loop got that far;
  // made first, so that it does not take the place of the one destroyed.
  std::unique_ptr<TLoopWake> marker = Loop.CreateWake();
  bool markerRan = false;
  marker->OnWake = [&] { markerRan = true; };
  int calls = 0;
  {
    std::unique_ptr<TLoopWake> wake = Loop.CreateWake();
    wake->OnWake = [&] { ++calls; };
    std::thread poster([&] { wake->Post(); });
    poster.join();
  }
  marker->Post();
  ASSERT_TRUE(Driver.RunUntil([&] { return markerRan; }));
  Driver.RunWaiting();
  EXPECT_EQ(calls, 0);
}

inline std::vector<TLoopWakeCheck> LoopWakeChecks() {
  return {
      {"APostFromAnotherThreadRunsOnTheLoopThread", CheckAPostFromAnotherThreadRunsOnTheLoopThread},
      {"PostsBeforeTheCallMeetOneCall", CheckPostsBeforeTheCallMeetOneCall},
      {"APostWhileOnWakeRunsCallsItAgain", CheckAPostWhileOnWakeRunsCallsItAgain},
      {"AWakeDestroyedWithAPostWaitingIsNotCalled", CheckAWakeDestroyedWithAPostWaitingIsNotCalled},
  };
}

// Gives each case of a TestWithParam<TLoopWakeCheck> its check's name (the
// name ctest lists it by).
inline void PrintTo(const TLoopWakeCheck& Check, std::ostream* Out) { *Out << Check.Name; }

}  // namespace vorelan::testing
