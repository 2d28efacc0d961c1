// Window messages between threads and libraries (PostMessageA). A window is
// named by a handle; on Windows it is the HWND, on the host the handle of a
// host window queue (posix/window_queue_posix.h).
#pragma once

#include <cstdint>

namespace q455 {

using WindowHandle = uintptr_t;
inline constexpr WindowHandle kNoWindow = 0;

struct WindowMessage {
  WindowHandle window = kNoWindow;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

// Window message numbers as Windows has them.
namespace window_message {
inline constexpr uint32_t kCommand = 0x0111;  // WM_COMMAND: wParam low word is the id
inline constexpr uint32_t kClose = 0x0010;    // WM_CLOSE
inline constexpr uint32_t kUser = 0x0400;     // WM_USER
inline constexpr uint32_t kApp = 0x8000;      // WM_APP
}  // namespace window_message

// Puts the message at the end of the window's queue and returns at once;
// false when the window does not exist (any more). Safe from any thread.
bool PostWindowMessage(const WindowMessage& message);

}  // namespace q455
