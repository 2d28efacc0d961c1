// Host windows: a window is a message queue that any thread can post to by
// its handle (PostWindowMessage), as Windows queues messages for a window's
// thread. A handle is never reused within a process, so a message posted to
// a window that has gone is refused rather than delivered to another.
#pragma once

#include <chrono>
#include <optional>

#include "platform/window_messages.h"

namespace q455::posix {

class HostWindowQueue {
 public:
  HostWindowQueue();
  ~HostWindowQueue();
  HostWindowQueue(const HostWindowQueue&) = delete;
  HostWindowQueue& operator=(const HostWindowQueue&) = delete;

  WindowHandle handle() const { return handle_; }

  // The next message, in the order they were posted; blocks until there is one.
  WindowMessage Wait();
  // The next message, or none when none arrived within `timeout`.
  std::optional<WindowMessage> WaitFor(std::chrono::milliseconds timeout);
  std::optional<WindowMessage> TryGet();

 private:
  WindowHandle handle_;
};

}  // namespace q455::posix
