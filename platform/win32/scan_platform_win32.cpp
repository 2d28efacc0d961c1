// The dialog host's header brings in <windows.h> without the A/W macros
// that would rename the dialog port's methods.
#include "platform/win32/dialog_host_win32.h"
//
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/win32/message_box_win32.h"
#include "platform/win32/scan_file_dialogs_win32.h"
#include "platform/win32/scan_platform_win32.h"
#include "platform/win32/scan_printers_win32.h"
#include "platform/win32/scan_shell_win32.h"

namespace q455::win32 {
namespace {

constexpr int kMainDialogId = 102;
constexpr int kIconId = 128;

HWND ToHwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }
WindowHandle FromHwnd(HWND window) { return reinterpret_cast<WindowHandle>(window); }

class Win32ScanFiles final : public ScanFiles {
 public:
  std::string WindowsDirectory() override {
    char path[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryA(path, MAX_PATH);
    // For a buffer that is too small the call returns the size needed, so a count of MAX_PATH or
    // more means the path was not stored.
    std::string folder = n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
    // Windows installed at a drive root is reported as "C:\" and becomes "C:".
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
  }
  std::string TempPath() override {
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(sizeof path, path);
    std::string folder = n > 0 && n < sizeof path ? std::string(path, n) : std::string();
    // The reverse of WindowsDirectory: a folder that was found ends in a backslash.
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
  }
  std::optional<std::string> DocumentsFolder() override {
    char path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, FALSE) || path[0] == '\0') return std::nullopt;
    std::string folder = path;
    // Longer than three characters means more than a drive root: "D:\docs\" loses its backslash,
    // "D:\" keeps it.
    if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    return folder;
  }
  // Regular files only: a device or pipe named by a setting must not stall
  // the program.
  std::optional<std::string> ReadFileStart(const std::string& path, size_t limit) override {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> result;
    if (GetFileType(file) == FILE_TYPE_DISK) {
      std::string bytes;
      char chunk[65536];
      bool failed = false;
      while (bytes.size() < limit) {
        DWORD got = 0;
        // Keeps the total within the limit: with 100000 and full reads, the first asks for 65536
        // bytes and the second for 34464.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(sizeof chunk, limit - bytes.size()));
        if (!::ReadFile(file, chunk, want, &got, nullptr)) failed = true;
        if (failed || got == 0) break;
        bytes.append(chunk, got);
      }
      // A read error discards what was already read, so the caller gets no value instead of a
      // truncated start. An empty file, or a limit of 0, gives an empty string.
      if (!failed) result = std::move(bytes);
    }
    CloseHandle(file);
    return result;
  }
  // A file that could not be written whole is removed.
  bool WriteFile(const std::string& path, const std::string& bytes) override {
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    size_t done = 0;
    while (done < bytes.size()) {
      DWORD written = 0;
      // The API counts bytes in a DWORD, so large data goes out in pieces of at most 1 GiB.
      const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
      // A successful call that wrote nothing also stops the loop, which would otherwise repeat
      // without progress.
      if (!::WriteFile(file, bytes.data() + done, want, &written, nullptr) || written == 0) break;
      done += written;
    }
    // CloseHandle stands first so that it runs even after a short write. The file was opened
    // without sharing, so it has to be closed before DeleteFileA can remove it.
    const bool ok = CloseHandle(file) && done == bytes.size();
    if (!ok) ::DeleteFileA(path.c_str());
    return ok;
  }
  bool FileExists(const std::string& path) override {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }
  bool FolderExists(const std::string& path) override {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included; without the first test
    // a missing path would count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  bool DeleteFileA(const std::string& path) override { return ::DeleteFileA(path.c_str()) != FALSE; }
};

class Win32NamedMutex final : public NamedMutex {
 public:
  explicit Win32NamedMutex(HANDLE handle) : handle_(handle) {}
  // Closing the last handle removes the name, after which another instance can start.
  ~Win32NamedMutex() override { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

// Created owned, then released at once: the name alone marks the running
// instance for as long as the handle stays open.
class Win32Locks final : public ProcessLocks {
 public:
  std::unique_ptr<NamedMutex> CreateMutexA(const std::string& name, bool& alreadyExisted) override {
    const HANDLE handle = ::CreateMutexA(nullptr, TRUE, name.c_str());
    // Must directly follow the creation, before another call changes the last error. For an
    // existing name the call still returns a handle, so the handle alone does not tell the two
    // cases apart.
    alreadyExisted = GetLastError() == ERROR_ALREADY_EXISTS;
    if (handle == nullptr) return nullptr;
    if (alreadyExisted) {
      // Keeping this handle would hold the name alive after the first instance has ended.
      CloseHandle(handle);
      return nullptr;
    }
    ReleaseMutex(handle);
    return std::make_unique<Win32NamedMutex>(handle);
  }
};

class Win32Event final : public Event {
 public:
  explicit Win32Event(HANDLE handle) : handle_(handle) {}
  ~Win32Event() override { CloseHandle(handle_); }
  void Set() override { SetEvent(handle_); }
  void Reset() override { ResetEvent(handle_); }
  // Returns with no time limit once the event is signalled; an auto-reset event is then
  // unsignalled again by the wait itself.
  void Wait() override { WaitForSingleObject(handle_, INFINITE); }

 private:
  HANDLE handle_;
};

DWORD WINAPI RunWork(void* parameter) {
  // Owns the work from here on, so the function and what it captured are freed when the thread's
  // work returns.
  const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(parameter));
  (*work)();
  return 0;
}

class Win32Threads final : public Threads {
 public:
  std::unique_ptr<Event> CreateEventA(bool manualReset, bool initiallySignalled) override {
    const HANDLE handle = ::CreateEventA(nullptr, manualReset, initiallySignalled, nullptr);
    if (handle == nullptr) return nullptr;
    return std::make_unique<Win32Event>(handle);
  }
  // The work moves to the heap; the new thread owns and frees it.
  bool StartThread(std::function<void()> work) override {
    auto* moved = new std::function<void()>(std::move(work));
    const HANDLE thread = CreateThread(nullptr, 0, RunWork, moved, 0, nullptr);
    if (thread == nullptr) {
      // RunWork did not start, so ownership is still here.
      delete moved;
      return false;
    }
    // Closing the handle does not stop the thread, it only gives up the means to wait for it. A
    // caller that needs to know when the work ends must have the work signal it.
    CloseHandle(thread);
    return true;
  }
  void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }
};

// The main window: dialog 102 run modeless, its messages handed to the
// handler once each. Messages sent to the window reach the handler from
// the dialog procedure; posted ones from the message loop, which marks the
// one it then dispatches so that the dialog procedure does not hand it on
// a second time.
class Win32MainWindow final : public MainWindow {
 public:
  // The icons are borrowed: RunMainWindow made them and destroys them after this object is gone.
  Win32MainWindow(MainWindowHandler& handler, HICON bigIcon, HICON smallIcon)
      : handler_(handler), bigIcon_(bigIcon), smallIcon_(smallIcon) {}

  WindowHandle handle() const override { return FromHwnd(hwnd); }
  void DestroyWindow() override {
    // hwnd keeps its value after destruction, so the flag is what makes repeated calls harmless.
    // WM_DESTROY is delivered inside this call, so OnDestroy has run by the time it returns.
    if (hwnd != nullptr && !destroyed) ::DestroyWindow(hwnd);
  }
  void PostQuitMessage(int exitCode) override {
    // Kept here as well because the loop stops as soon as the window is destroyed, possibly before
    // it takes WM_QUIT from the queue.
    quit = exitCode;
    ::PostQuitMessage(exitCode);
  }
  void BringToFront() override {
    if (hwnd != nullptr && !destroyed) ::SetForegroundWindow(hwnd);
  }

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      auto* self = reinterpret_cast<Win32MainWindow*>(lParam);
      SetWindowLongPtrA(window, DWLP_USER, lParam);
      // Stored before the handler runs: OnInitDialog may ask for the handle or destroy the window
      // while CreateDialogParamA has not yet returned.
      self->hwnd = window;
      SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(self->bigIcon_));
      SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(self->smallIcon_));
      // Set after the icon messages, which therefore do not reach the handler, and before
      // OnInitDialog, so that messages sent during it do.
      self->started_ = true;
      self->handler_.OnInitDialog(*self);
      return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG find no object here and get the default handling.
    auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrA(window, DWLP_USER));
    return self != nullptr ? self->Handle(message, wParam, lParam) : FALSE;
  }

  // Hands a message the loop took from the queue to the handler, then lets
  // the window handle it as usual.
  void DeliverPosted(MSG& msg) {
    handler_.OnMessage(*this, {FromHwnd(msg.hwnd), msg.message, msg.wParam, msg.lParam});
    // The handler may have destroyed the window, which leaves nothing to dispatch to.
    if (destroyed) return;
    // Set before IsDialogMessageA, because that call may dispatch the message itself.
    dispatching_ = msg;
    if (!IsDialogMessageA(hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // The dialog manager can consume a key without it reaching Handle. A mark left behind would
    // then hide a later, identical message from the handler.
    dispatching_.reset();
  }

  HWND hwnd = nullptr;
  bool destroyed = false;
  std::optional<int> quit;

 private:
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
      if (!destroyed) {
        // Set before OnDestroy, so that a DestroyWindow call made from there does nothing.
        destroyed = true;
        handler_.OnDestroy(*this);
      }
      return FALSE;
    }
    if (started_ && !destroyed) {
      const bool alreadyHanded = dispatching_ && dispatching_->message == message && dispatching_->wParam == wParam &&
                                 dispatching_->lParam == lParam;
      if (alreadyHanded) {
        // Cleared at the first match: an equal message sent while this one is being processed is
        // new and must reach the handler.
        dispatching_.reset();
      } else {
        handler_.OnMessage(*this, {FromHwnd(hwnd), message, wParam, lParam});
        if (destroyed) return TRUE;
      }
    }
    switch (message) {
      case WM_PAINT:
        // Never seen: the window hides itself before its first painting.
        if (!hidden_) {
          hidden_ = true;
          ShowWindow(hwnd, SW_HIDE);
        }
        if (IsIconic(hwnd)) {
          PAINTSTRUCT paint;
          const HDC dc = BeginPaint(hwnd, &paint);
          RECT client;
          GetClientRect(hwnd, &client);
          // Centres the icon, rounding an odd remainder up: a client width of 37 with a 32 pixel
          // icon gives (37 - 32 + 1) / 2 = 3.
          const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
          const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
          DrawIcon(dc, x, y, bigIcon_);
          EndPaint(hwnd, &paint);
          return TRUE;
        }
        return FALSE;
      case WM_QUERYDRAGICON:
        // One of the messages whose answer is the dialog procedure's result.
        return reinterpret_cast<INT_PTR>(bigIcon_);
      default:
        return FALSE;
    }
  }

  MainWindowHandler& handler_;
  HICON bigIcon_;
  HICON smallIcon_;
  bool started_ = false;
  bool hidden_ = false;
  std::optional<MSG> dispatching_;
};

class Win32WindowSystem final : public WindowSystem {
 public:
  explicit Win32WindowSystem(HINSTANCE module) : module_(module) {}

  int RunMainWindow(MainWindowHandler& handler) override {
    // Loaded without LR_SHARED, so both icons belong to this function and are destroyed at its
    // end.
    const auto bigIcon = static_cast<HICON>(LoadImageA(module_, MAKEINTRESOURCEA(kIconId), IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    const auto smallIcon =
        static_cast<HICON>(LoadImageA(module_, MAKEINTRESOURCEA(kIconId), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                      GetSystemMetrics(SM_CYSMICON), 0));
    int exitCode = 0;
    {
      // The inner scope ends the window's life before the icons it draws with are destroyed.
      Win32MainWindow window(handler, bigIcon, smallIcon);
      const HWND created = CreateDialogParamA(module_, MAKEINTRESOURCEA(kMainDialogId), nullptr,
                                              Win32MainWindow::DialogProc, reinterpret_cast<LPARAM>(&window));
      // Null also when the handler destroyed the window while it was set up.
      if (created == nullptr && window.hwnd == nullptr) exitCode = 1;
      MSG msg;
      // Ends when the window is destroyed, when WM_QUIT arrives or when GetMessageA fails.
      // Creation that failed skips it altogether.
      while (created != nullptr && !window.destroyed) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
          window.quit = static_cast<int>(msg.wParam);
          break;
        }
        if (got == -1) break;
        // Other windows of this thread, the dialog's controls among them, get plain dispatching
        // and their posted messages do not reach the handler.
        if (msg.hwnd == window.hwnd) {
          window.DeliverPosted(msg);
        } else {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
      }
      // Closes a window that is still open after WM_QUIT or an error; otherwise it has no effect.
      window.DestroyWindow();
      // A posted exit code takes precedence, even over the 1 set for a failed creation.
      if (window.quit) exitCode = *window.quit;
    }
    if (bigIcon != nullptr) DestroyIcon(bigIcon);
    if (smallIcon != nullptr) DestroyIcon(smallIcon);
    return exitCode;
  }
  WindowHandle FindWindowA(const std::string& caption) override {
    // Matches on the caption alone, whatever the window class, and gives a null handle when there
    // is no such window.
    return FromHwnd(::FindWindowA(nullptr, caption.c_str()));
  }
  void SetForegroundWindow(WindowHandle window) override {
    if (window != kNoWindow) ::SetForegroundWindow(ToHwnd(window));
  }
  void BeginWaitCursor() override { SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
  void EndWaitCursor() override { SetCursor(LoadCursor(nullptr, IDC_ARROW)); }

 private:
  HINSTANCE module_;
};

}  // namespace

struct Win32ScanPlatform::Parts {
  explicit Parts(HINSTANCE module)
      : registry(OpenSystemRegistry()), windows(module), dialogs(module), platform{*registry, files,    locks,
                                                                                   threads,   windows,  dialogs,
                                                                                   messages,  printers, fileDialogs,
                                                                                   shell} {}

  std::unique_ptr<Registry> registry;
  Win32ScanFiles files;
  Win32Locks locks;
  Win32Threads threads;
  Win32WindowSystem windows;
  Win32DialogHost dialogs;
  Win32MessageBoxes messages;
  Win32Printers printers;
  Win32FileDialogs fileDialogs;
  Win32Shell shell;
  // Has to stay the last member. Members are initialised in the order of declaration, whatever the
  // initialiser list says, and this one is built from those above.
  ScanPlatform platform;
};

Win32ScanPlatform::Win32ScanPlatform(HINSTANCE module) : parts_(std::make_unique<Parts>(module)) {}
// Defined here, where Parts is complete, because unique_ptr needs the full type to delete it.
Win32ScanPlatform::~Win32ScanPlatform() = default;
ScanPlatform& Win32ScanPlatform::platform() { return parts_->platform; }

}  // namespace q455::win32
