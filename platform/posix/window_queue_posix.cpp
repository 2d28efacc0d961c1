/*
 * Keeps one process-wide table from window handle to message queue. Constructing a HostWindowQueue
 * enters its handle and destroying it removes the entry; posting and waiting look the queue up
 * first and then lock just that queue. The table lock is released before a queue lock is taken, so
 * a thread waiting for messages does not hold up other windows.
 */
#include "platform/posix/window_queue_posix.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace q455 {
namespace {

struct Queue {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<WindowMessage> messages;
};

// Every live window by handle. The queues are shared, so a post that found
// its window may finish after the window has gone without touching freed
// memory.
struct Windows {
  std::mutex mutex;
  std::map<WindowHandle, std::shared_ptr<Queue>> byHandle;
  WindowHandle last = 0x1000;
};

Windows& AllWindows() {
  static Windows* windows = new Windows;  // lives to the very end of the process
  return *windows;
}

std::shared_ptr<Queue> Find(WindowHandle handle) {
  Windows& all = AllWindows();
  std::lock_guard lock(all.mutex);
  auto it = all.byHandle.find(handle);
  return it == all.byHandle.end() ? nullptr : it->second;
}

}  // namespace

bool PostWindowMessage(const WindowMessage& message) {
  std::shared_ptr<Queue> queue = Find(message.window);
  if (!queue) return false;
  {
    std::lock_guard lock(queue->mutex);
    queue->messages.push_back(message);
  }
  // Notified after the lock is released, so the woken thread does not run straight into it.
  queue->arrived.notify_one();
  return true;
}

namespace posix {

HostWindowQueue::HostWindowQueue() {
  Windows& all = AllWindows();
  std::lock_guard lock(all.mutex);
  // Counts up by 4 under the table lock: the first window gets 0x1004, the next 0x1008.
  handle_ = all.last += 4;
  all.byHandle.emplace(handle_, std::make_shared<Queue>());
}

HostWindowQueue::~HostWindowQueue() {
  Windows& all = AllWindows();
  std::lock_guard lock(all.mutex);
  all.byHandle.erase(handle_);
}

WindowMessage HostWindowQueue::Wait() {
  std::shared_ptr<Queue> queue = Find(handle_);
  std::unique_lock lock(queue->mutex);
  // The condition is tested before sleeping and after each wake-up, so a message posted earlier
  // returns at once and a spurious wake-up does not reach front() on an empty deque.
  queue->arrived.wait(lock, [&] { return !queue->messages.empty(); });
  WindowMessage message = queue->messages.front();
  queue->messages.pop_front();
  return message;
}

std::optional<WindowMessage> HostWindowQueue::WaitFor(std::chrono::milliseconds timeout) {
  std::shared_ptr<Queue> queue = Find(handle_);
  std::unique_lock lock(queue->mutex);
  if (!queue->arrived.wait_for(lock, timeout, [&] { return !queue->messages.empty(); })) return std::nullopt;
  WindowMessage message = queue->messages.front();
  queue->messages.pop_front();
  return message;
}

// A zero timeout still tests the queue, so a message already there is returned.
std::optional<WindowMessage> HostWindowQueue::TryGet() { return WaitFor(std::chrono::milliseconds(0)); }

}  // namespace posix
}  // namespace q455
