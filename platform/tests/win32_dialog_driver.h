// Drives a dialog shown by another thread of the same program, as a person
// would, through window messages only: wait for the window by its caption,
// set texts, press keys, click buttons, pick combo box entries, and save a
// screenshot. For tests of the Windows dialog host and of the dialogs built
// on it: the test thread runs DoModal, a DriverThread runs the steps.
//
// Every wait has a deadline and every message is sent with a time limit,
// so a dialog that never appears or stops answering fails a step (false)
// instead of hanging the test. A click that opens another modal window does
// not return until that window closes: post it (PostClick) and wait for the
// window instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// For <windows.h> without the A/W macros that would rename the dialog
// port's methods in a test that includes both.
#include "platform/win32/dialog_host_win32.h"

namespace q455::win32::test {

// Time a single message may take to be handled.
inline constexpr DWORD kMessageLimitMs = 5000;

class Deadline {
 public:
  explicit Deadline(DWORD milliseconds) : end_(::GetTickCount64() + milliseconds) {}
  bool Passed() const { return ::GetTickCount64() >= end_; }

 private:
  ULONGLONG end_;
};

// Polls `done` every 20 ms until it is true (true) or the time is up (false).
inline bool WaitUntil(const std::function<bool()> &done, DWORD milliseconds) {
  const Deadline deadline(milliseconds);
  while (!done()) {
    if (deadline.Passed()) return false;
    ::Sleep(20);
  }
  return true;
}

namespace detail {

struct DialogSearch {
  const char *caption;
  std::vector<HWND> found;
};

// An EnumWindows callback (stdcall on 32-bit Windows, which no lambda is).
inline BOOL CALLBACK CollectDialog(HWND window, LPARAM context) {
  auto &search = *reinterpret_cast<DialogSearch *>(context);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  char className[16] = {};
  ::GetClassNameA(window, className, sizeof className);
  if (process != ::GetCurrentProcessId() || std::string(className) != "#32770" || !::IsWindowVisible(window))
    return TRUE;
  char text[256] = {};
  ::GetWindowTextA(window, text, sizeof text);
  if (search.caption == nullptr || search.caption == std::string(text)) search.found.push_back(window);
  return TRUE;
}

}  // namespace detail

// The top-level dialog-class windows ("#32770": dialogs and message boxes)
// of this process that are visible, with this caption, or all of them when
// `caption` is null.
inline std::vector<HWND> ProcessDialogs(const char *caption) {
  detail::DialogSearch search{caption, {}};
  ::EnumWindows(&detail::CollectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The visible dialog with this caption, once it is up; null at the deadline.
inline HWND WaitForDialog(const char *caption, DWORD milliseconds) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        const auto dialogs = ProcessDialogs(caption);
        found = dialogs.empty() ? nullptr : dialogs.front();
        return found != nullptr;
      },
      milliseconds);
  return found;
}

// True once the window is destroyed or hidden (an ended dialog).
inline bool WaitUntilClosed(HWND window, DWORD milliseconds) {
  return WaitUntil([&] { return !::IsWindow(window) || !::IsWindowVisible(window); }, milliseconds);
}

// Asks every visible dialog of this process to close (WM_CLOSE, which a
// dialog turns into IDCANCEL): the way out when a step failed.
inline void CloseAllDialogs() {
  for (const HWND window : ProcessDialogs(nullptr)) ::PostMessageA(window, WM_CLOSE, 0, 0);
}

// Sends a message and waits at most kMessageLimitMs for its answer.
inline std::optional<LRESULT> Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR answer = 0;
  if (window == nullptr ||
      ::SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kMessageLimitMs, &answer) == 0)
    return std::nullopt;
  return static_cast<LRESULT>(answer);
}

inline HWND Item(HWND dialog, int id) { return ::GetDlgItem(dialog, id); }

// Replaces a control's text (WM_SETTEXT; an edit sends EN_CHANGE).
inline bool SetText(HWND dialog, int id, const std::string &text) {
  return Send(Item(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())).value_or(FALSE) != FALSE;
}

inline std::optional<std::string> GetText(HWND dialog, int id) {
  char text[1024] = {};
  if (!Send(Item(dialog, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text))) return std::nullopt;
  return std::string(text);
}

// A key pressed and released on a control (as the keyboard focus gets it).
inline bool PressKey(HWND control, UINT key) {
  const UINT scan = ::MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
  const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
  const LPARAM up = down | (LPARAM{1} << 30) | (LPARAM{1} << 31);
  return Send(control, WM_KEYDOWN, key, down).has_value() && Send(control, WM_KEYUP, key, up).has_value();
}

// The same key posted to the control's thread: for a key whose handling
// opens a modal window.
inline bool PostKey(HWND control, UINT key) {
  const UINT scan = ::MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
  const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
  const LPARAM up = down | (LPARAM{1} << 30) | (LPARAM{1} << 31);
  return control != nullptr && ::PostMessageA(control, WM_KEYDOWN, key, down) != FALSE &&
         ::PostMessageA(control, WM_KEYUP, key, up) != FALSE;
}

// A click on a button: pressed and released (BM_CLICK), then BN_CLICKED;
// returns once the dialog handled it.
inline bool ClickButton(HWND dialog, int id) { return Send(Item(dialog, id), BM_CLICK, 0, 0).has_value(); }

// A click for a button that opens a modal window: returns at once.
inline bool PostClick(HWND dialog, int id) {
  const HWND button = Item(dialog, id);
  return button != nullptr && ::PostMessageA(button, BM_CLICK, 0, 0) != FALSE;
}

// Chooses a drop-down list's entry with the arrow keys, each move sending
// CBN_SELCHANGE, as a person does with the list closed.
inline bool PickComboEntry(HWND dialog, int id, int index) {
  const HWND combo = Item(dialog, id);
  for (int step = 0; step < 1000; ++step) {
    const auto current = Send(combo, CB_GETCURSEL, 0, 0);
    if (!current) return false;
    if (*current == index) return true;
    if (!PressKey(combo, *current < index ? VK_DOWN : VK_UP)) return false;
    if (Send(combo, CB_GETCURSEL, 0, 0) == current) return false;  // no such entry
  }
  return false;
}

// True while the window or one of its children waits for a paint.
inline bool HasUpdateRegion(HWND window) {
  if (::GetUpdateRect(window, nullptr, FALSE)) return true;
  for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::GetUpdateRect(child, nullptr, FALSE)) return true;
  }
  return false;
}

struct Screenshot {
  bool saved = false;
  int width = 0, height = 0;
  std::string error;
};

// The whole window (frame and caption included) as the screen shows it,
// drawn into a 24-bit bottom-up DIB and saved as a .bmp file: file header
// (14 bytes), BITMAPINFOHEADER (40 bytes), rows padded to 4 bytes.
inline Screenshot SaveScreenshot(HWND window, const std::string &path) {
  Screenshot shot;
  RECT frame{};
  if (!::GetWindowRect(window, &frame)) {
    shot.error = "no window to take a picture of";
    return shot;
  }
  shot.width = frame.right - frame.left;
  shot.height = frame.bottom - frame.top;
  if (shot.width <= 0 || shot.height <= 0) {
    shot.error = "the window has no area";
    return shot;
  }
  // Repainted afresh by the dialog's own thread (asked, not waited on in a
  // call, which could block), given up to two seconds.
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  WaitUntil([&] { return !HasUpdateRegion(window); }, 2000);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = shot.width;
  info.bmiHeader.biHeight = shot.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  const HDC screen = ::GetDC(nullptr);
  const HBITMAP dib = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HDC memory = ::CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
  if (dib == nullptr || memory == nullptr || bits == nullptr) {
    if (dib != nullptr) ::DeleteObject(dib);
    if (memory != nullptr) ::DeleteDC(memory);
    shot.error = "cannot make a DIB of " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
    return shot;
  }
  const HGDIOBJ old = ::SelectObject(memory, dib);
  // From the window's own device context: what the window shows, whether
  // or not another window covers it.
  const HDC source = ::GetWindowDC(window);
  const bool drawn = source != nullptr && ::BitBlt(memory, 0, 0, shot.width, shot.height, source, 0, 0, SRCCOPY);
  if (source != nullptr) ::ReleaseDC(window, source);
  ::GdiFlush();
  ::SelectObject(memory, old);
  ::DeleteDC(memory);

  const uint32_t stride = (static_cast<uint32_t>(shot.width) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = stride * static_cast<uint32_t>(shot.height);
  constexpr uint32_t kFileHeaderSize = 14, kInfoHeaderSize = 40;
  std::vector<uint8_t> file(kFileHeaderSize + kInfoHeaderSize + pixelBytes, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    file[at] = static_cast<uint8_t>(v);
    file[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));   // file size
  put32(10, kFileHeaderSize + kInfoHeaderSize);   // offset of the pixels
  put32(14, kInfoHeaderSize);                     // biSize
  put32(18, static_cast<uint32_t>(shot.width));   // biWidth
  put32(22, static_cast<uint32_t>(shot.height));  // biHeight: bottom-up
  put16(26, 1);                                   // biPlanes
  put16(28, 24);                                  // biBitCount
  put32(30, 0);                                   // BI_RGB
  put32(34, pixelBytes);                          // biSizeImage
  put32(38, 3780);                                // 96 dpi, in pixels per metre
  put32(42, 3780);
  const auto *pixels = static_cast<const uint8_t *>(bits);
  std::copy(pixels, pixels + pixelBytes, file.begin() + kFileHeaderSize + kInfoHeaderSize);
  ::DeleteObject(dib);
  if (!drawn) {
    shot.error = "cannot copy the window's pixels";
    return shot;
  }

  FILE *out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    shot.error = "cannot create " + path;
    return shot;
  }
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !written) {
    shot.error = "cannot write " + path;
    return shot;
  }
  shot.saved = true;
  return shot;
}

// Runs `body` on a thread of its own while the creating thread shows a
// dialog. The destructor waits for the body, which must keep to deadlines
// (the helpers above do).
class DriverThread {
 public:
  explicit DriverThread(std::function<void()> body) : body_(std::move(body)) {
    thread_ = ::CreateThread(nullptr, 0, &DriverThread::Run, this, 0, nullptr);
  }
  ~DriverThread() {
    if (thread_ == nullptr) return;
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
  }
  DriverThread(const DriverThread &) = delete;
  DriverThread &operator=(const DriverThread &) = delete;

  bool started() const { return thread_ != nullptr; }

 private:
  static DWORD WINAPI Run(LPVOID self) {
    try {
      static_cast<DriverThread *>(self)->body_();
    } catch (...) {
      // The test sees the dialog closed before its steps were done.
      CloseAllDialogs();
    }
    return 0;
  }

  std::function<void()> body_;
  HANDLE thread_ = nullptr;
};

}  // namespace q455::win32::test
