// Threads, events and host windows as the scan program uses them across
// threads: the host's adapters, and the fakes the program's own tests run
// on (their threads and events are real too). Built and run with
// ThreadSanitizer as well, where a hand-over without a happens-before
// relation is reported even when it happened to work.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/fakes/fake_scan_platform.h"
#include "platform/headless_dialog_host.h"
#include "platform/posix/scan_platform_posix.h"
#include "platform/posix/window_queue_posix.h"
#include "platform/scan_platform.h"

namespace q455 {
namespace {

// The transfer loop's hand-over, many times: the worker fills a value and
// signals an automatic-reset event; the waiting thread reads the value and
// destroys the event as soon as its wait returns, while the worker may
// still be inside Set().
void HandOverAndDestroy(Threads& threads) {
  for (int i = 0; i < 300; ++i) {
    std::unique_ptr<Event> done = threads.CreateEventA(false, false);
    ASSERT_TRUE(done);
    auto value = std::make_shared<int>(-1);
    Event* event = done.get();
    ASSERT_TRUE(threads.StartThread([event, value, i] {
      *value = i;
      event->Set();
    }));
    done->Wait();
    EXPECT_EQ(*value, i);
    done.reset();
  }
}

// An automatic-reset event lets exactly one wait through per Set; a
// manual-reset one stays signalled for every later wait until Reset.
void EventsAcrossThreads(Threads& threads) {
  std::unique_ptr<Event> go = threads.CreateEventA(false, false);
  std::unique_ptr<Event> back = threads.CreateEventA(false, false);
  std::unique_ptr<Event> open = threads.CreateEventA(true, false);
  auto rounds = std::make_shared<std::atomic<int>>(0);
  Event* goEvent = go.get();
  Event* backEvent = back.get();
  Event* openEvent = open.get();
  ASSERT_TRUE(threads.StartThread([=] {
    for (int i = 0; i < 100; ++i) {
      goEvent->Wait();  // consumed: the next round waits for the next Set
      rounds->fetch_add(1);
      backEvent->Set();
    }
    openEvent->Wait();
    openEvent->Wait();  // still signalled
    backEvent->Set();
  }));
  for (int i = 0; i < 100; ++i) {
    go->Set();
    back->Wait();
    EXPECT_EQ(rounds->load(), i + 1);
  }
  open->Set();
  back->Wait();
}

TEST(HostThreads, WaiterMayDestroyTheEventTheWorkerJustSet) {
  std::ostringstream errors;
  HeadlessDialogHost dialogs({}, errors);
  posix::HostScanPlatform host(dialogs);
  HandOverAndDestroy(host.platform().threads);
}

TEST(HostThreads, EventsResetAsTheirKindSays) {
  std::ostringstream errors;
  HeadlessDialogHost dialogs({}, errors);
  posix::HostScanPlatform host(dialogs);
  EventsAcrossThreads(host.platform().threads);
}

TEST(FakeThreads, WaiterMayDestroyTheEventTheWorkerJustSet) {
  fakes::FakeThreads threads;
  HandOverAndDestroy(threads);
}

TEST(FakeThreads, EventsResetAsTheirKindSays) {
  fakes::FakeThreads threads;
  EventsAcrossThreads(threads);
}

// Several threads post to one window while its thread reads: every message
// arrives once, each thread's in the order it posted them.
TEST(HostWindowQueue, PostsFromManyThreadsArriveOnceAndInOrder) {
  posix::HostWindowQueue window;
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&window, t] {
      for (int i = 0; i < kEach; ++i) {
        EXPECT_TRUE(PostWindowMessage({window.handle(), window_message::kUser, static_cast<uintptr_t>(t),
                                       static_cast<intptr_t>(i)}));
      }
    });
  }
  std::vector<intptr_t> next(kThreads, 0);
  for (int n = 0; n < kThreads * kEach; ++n) {
    const WindowMessage message = window.Wait();
    ASSERT_EQ(message.window, window.handle());
    ASSERT_LT(message.wParam, static_cast<uintptr_t>(kThreads));
    EXPECT_EQ(message.lParam, next[message.wParam]++);
  }
  for (std::thread& poster : posters) poster.join();
  EXPECT_FALSE(window.TryGet());
}

// A window that goes while others still post to it: posts before its end
// are taken, later ones are refused, and none reaches a newer window.
TEST(HostWindowQueue, PostsToAWindowThatWentAreRefused) {
  auto window = std::make_unique<posix::HostWindowQueue>();
  const WindowHandle gone = window->handle();
  std::atomic<bool> stop = false;
  std::atomic<int> refused = 0;
  std::thread poster([&] {
    while (!stop) {
      if (!PostWindowMessage({gone, window_message::kUser, 0, 0})) ++refused;
    }
  });
  while (!window->WaitFor(std::chrono::milliseconds(1000))) {
  }
  window.reset();
  posix::HostWindowQueue newer;
  while (refused == 0) std::this_thread::yield();
  stop = true;
  poster.join();
  EXPECT_NE(newer.handle(), gone);
  EXPECT_FALSE(newer.TryGet());
  EXPECT_FALSE(PostWindowMessage({gone, window_message::kUser, 0, 0}));
}

}  // namespace
}  // namespace q455
