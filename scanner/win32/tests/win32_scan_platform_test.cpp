// The scan program's Windows adapters and resources, run under Wine with a
// display. The test program carries ZorvexMFP.exe's resources (dialog 102,
// icon 128, the string table, the version), so the window system and the
// string table find what they find in the program.
//
// The dialog host's header brings in <windows.h> without the A/W macros
// that would rename the ports' methods; LoadString goes too.
#include "platform/win32/dialog_host_win32.h"
#undef LoadString
//
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/scan_platform_win32.h"
#include "scanner/win32/string_table_win32.h"

namespace {

using q455::MainWindow;
using q455::MainWindowHandler;
using q455::WindowMessage;

constexpr UINT kProbe = WM_APP + 1;
constexpr UINT kSentProbe = WM_APP + 2;
constexpr UINT_PTR kTimerId = 55;

HWND Hwnd(const MainWindow& window) { return reinterpret_cast<HWND>(window.handle()); }

// Records what reaches the handler; what it does on each step is set by
// the test.
class RecordingHandler : public MainWindowHandler {
 public:
  void OnInitDialog(MainWindow& window) override {
    events.push_back("init");
    if (onInit) onInit(window);
  }
  void OnMessage(MainWindow& window, const WindowMessage& message) override {
    if (message.window != window.handle()) events.push_back("message for another window");
    if (message.message == kProbe || message.message == kSentProbe) {
      events.push_back((message.message == kProbe ? "posted " : "sent ") + std::to_string(message.wParam));
    }
    if (message.message == WM_TIMER && message.wParam == kTimerId) {
      events.push_back("timer");
      if (onTimer) onTimer(window);
    }
    if (message.message == kProbe && onProbe) onProbe(window, message);
  }
  void OnDestroy(MainWindow&) override { events.push_back("destroy"); }

  std::vector<std::string> events;
  std::function<void(MainWindow&)> onInit;
  std::function<void(MainWindow&, const WindowMessage&)> onProbe;
  std::function<void(MainWindow&)> onTimer;
};

class Win32ScanPlatformTest : public testing::Test {
 protected:
  q455::win32::Win32ScanPlatform bundle{GetModuleHandleA(nullptr)};
  q455::ScanPlatform& platform = bundle.platform();
};

// Posted and sent messages reach the handler once each, in order; the
// window is hidden by the time the queue runs dry, carries icon 128 as both
// icons and as its drag icon; destroying it and posting the quit message
// ends the run with that code.
TEST_F(Win32ScanPlatformTest, MainWindowDeliversEveryMessageOnceAndHidesItself) {
  RecordingHandler handler;
  bool visibleAtTimer = true;
  HICON bigIcon = nullptr, smallIcon = nullptr, dragIcon = nullptr;
  handler.onInit = [&](MainWindow& window) {
    PostMessageA(Hwnd(window), kProbe, 1, 0);
    PostMessageA(Hwnd(window), kProbe, 2, 0);
    SendMessageA(Hwnd(window), kSentProbe, 3, 0);
  };
  handler.onProbe = [&](MainWindow& window, const WindowMessage& message) {
    // Painting comes after the posted messages, the timer after painting.
    if (message.wParam == 2) SetTimer(Hwnd(window), kTimerId, 50, nullptr);
  };
  handler.onTimer = [&](MainWindow& window) {
    KillTimer(Hwnd(window), kTimerId);
    visibleAtTimer = IsWindowVisible(Hwnd(window)) != FALSE;
    bigIcon = reinterpret_cast<HICON>(SendMessageA(Hwnd(window), WM_GETICON, ICON_BIG, 0));
    smallIcon = reinterpret_cast<HICON>(SendMessageA(Hwnd(window), WM_GETICON, ICON_SMALL, 0));
    dragIcon = reinterpret_cast<HICON>(SendMessageA(Hwnd(window), WM_QUERYDRAGICON, 0, 0));
    window.DestroyWindow();
    window.PostQuitMessage(7);
  };

  EXPECT_EQ(platform.windows.RunMainWindow(handler), 7);
  EXPECT_EQ(handler.events, (std::vector<std::string>{"init", "sent 3", "posted 1", "posted 2", "timer", "destroy"}));
  EXPECT_FALSE(visibleAtTimer);
  EXPECT_NE(bigIcon, nullptr);
  EXPECT_NE(smallIcon, nullptr);
  EXPECT_EQ(dragIcon, bigIcon);
}

TEST_F(Win32ScanPlatformTest, MainWindowDestroyedDuringSetUpEndsTheRun) {
  RecordingHandler handler;
  handler.onInit = [](MainWindow& window) {
    PostMessageA(Hwnd(window), kProbe, 1, 0);
    window.DestroyWindow();
  };
  EXPECT_EQ(platform.windows.RunMainWindow(handler), 0);
  EXPECT_EQ(handler.events, (std::vector<std::string>{"init", "destroy"}));
}

TEST_F(Win32ScanPlatformTest, QuitMessageAloneEndsTheRunAndDestroysTheWindow) {
  RecordingHandler handler;
  handler.onInit = [](MainWindow& window) { PostMessageA(Hwnd(window), kProbe, 1, 0); };
  handler.onProbe = [](MainWindow& window, const WindowMessage&) { window.PostQuitMessage(3); };
  EXPECT_EQ(platform.windows.RunMainWindow(handler), 3);
  EXPECT_EQ(handler.events, (std::vector<std::string>{"init", "posted 1", "destroy"}));
}

TEST_F(Win32ScanPlatformTest, FindWindowMatchesTheWholeCaption) {
  const HWND window = CreateWindowExA(0, "STATIC", "Q455 panel probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(platform.windows.FindWindowA("Q455 panel probe"), reinterpret_cast<q455::WindowHandle>(window));
  EXPECT_EQ(platform.windows.FindWindowA("Q455 panel"), q455::kNoWindow);
  DestroyWindow(window);
  EXPECT_EQ(platform.windows.FindWindowA("Q455 panel probe"), q455::kNoWindow);
}

TEST_F(Win32ScanPlatformTest, FilesAreReadWrittenReplacedAndDeleted) {
  q455::ScanFiles& files = platform.files;
  const std::string temp = files.TempPath();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  const std::string windows = files.WindowsDirectory();
  ASSERT_FALSE(windows.empty());
  EXPECT_NE(windows.back(), '\\');
  EXPECT_NE(GetFileAttributesA(windows.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  const std::optional<std::string> documents = files.DocumentsFolder();
  ASSERT_TRUE(documents.has_value());
  EXPECT_NE(GetFileAttributesA(documents->c_str()), INVALID_FILE_ATTRIBUTES);

  const std::string path = temp + "q455-scan-files-" + std::to_string(GetCurrentProcessId()) + ".dat";
  ASSERT_TRUE(files.WriteFile(path, std::string("first contents\0with a zero", 26)));
  EXPECT_TRUE(files.FileExists(path));
  EXPECT_EQ(files.ReadFileStart(path, 1000), std::string("first contents\0with a zero", 26));
  EXPECT_EQ(files.ReadFileStart(path, 5), "first");
  ASSERT_TRUE(files.WriteFile(path, "short"));
  EXPECT_EQ(files.ReadFileStart(path, 1000), "short");
  ASSERT_TRUE(files.WriteFile(path, ""));
  EXPECT_EQ(files.ReadFileStart(path, 1000), "");
  EXPECT_TRUE(files.DeleteFileA(path));
  EXPECT_FALSE(files.FileExists(path));
  EXPECT_EQ(files.ReadFileStart(path, 1000), std::nullopt);
  EXPECT_FALSE(files.DeleteFileA(path));

  // A folder is neither a file that exists nor one that can be read.
  EXPECT_FALSE(files.FileExists(windows));
  EXPECT_EQ(files.ReadFileStart(windows, 1000), std::nullopt);
  EXPECT_FALSE(files.WriteFile(temp + "no-such-folder-q455\\file.dat", "x"));
}

TEST_F(Win32ScanPlatformTest, MutexNameMarksTheInstanceUntilItsHandleCloses) {
  const std::string name = "q455-scan-mutex-" + std::to_string(GetCurrentProcessId());
  bool existed = true;
  std::unique_ptr<q455::NamedMutex> first = platform.locks.CreateMutexA(name, existed);
  EXPECT_FALSE(existed);
  ASSERT_NE(first, nullptr);
  std::unique_ptr<q455::NamedMutex> second = platform.locks.CreateMutexA(name, existed);
  EXPECT_TRUE(existed);
  EXPECT_EQ(second, nullptr);
  // Released at once: another thread can take it (its creator could take
  // it again either way).
  DWORD taken = WAIT_FAILED;
  std::thread([&] {
    const HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    if (opened == nullptr) return;
    taken = WaitForSingleObject(opened, 0);
    if (taken == WAIT_OBJECT_0) ReleaseMutex(opened);
    CloseHandle(opened);
  }).join();
  EXPECT_EQ(taken, static_cast<DWORD>(WAIT_OBJECT_0));
  first.reset();
  std::unique_ptr<q455::NamedMutex> third = platform.locks.CreateMutexA(name, existed);
  EXPECT_FALSE(existed);
  EXPECT_NE(third, nullptr);
}

// The work runs on another thread, and the function is freed there once it
// returned: the captured object's destructor signals the second event.
TEST_F(Win32ScanPlatformTest, ThreadRunsItsWorkAndFreesIt) {
  std::unique_ptr<q455::Event> ran = platform.threads.CreateEventA(false, false);
  std::unique_ptr<q455::Event> freed = platform.threads.CreateEventA(true, false);
  ASSERT_TRUE(ran && freed);
  struct SignalOnDestruction {
    q455::Event* event;
    ~SignalOnDestruction() { event->Set(); }
  };
  // Made in place: a temporary copy would signal when it goes.
  std::shared_ptr<SignalOnDestruction> sentinel(new SignalOnDestruction{freed.get()});
  DWORD workThread = 0;
  ASSERT_TRUE(platform.threads.StartThread([&ran, &workThread, sentinel] {
    workThread = GetCurrentThreadId();
    ran->Set();
  }));
  sentinel.reset();
  ran->Wait();
  freed->Wait();
  EXPECT_NE(workThread, GetCurrentThreadId());
}

TEST_F(Win32ScanPlatformTest, EventsResetAutomaticallyOrByHand) {
  std::unique_ptr<q455::Event> automatic = platform.threads.CreateEventA(false, true);
  std::unique_ptr<q455::Event> manual = platform.threads.CreateEventA(true, true);
  ASSERT_TRUE(automatic && manual);
  // Signalled at first: the waits return; the automatic one is then reset.
  automatic->Wait();
  manual->Wait();
  manual->Wait();
  // The event's handle is not exposed: a thread that waits on it tells
  // whether it is signalled.
  const auto signalled = [](q455::Event& event) {
    const HANDLE woke = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread waiter([&] {
      event.Wait();
      SetEvent(woke);
    });
    const bool wokeAtOnce = WaitForSingleObject(woke, 200) == WAIT_OBJECT_0;
    if (!wokeAtOnce) event.Set();  // lets the waiter end
    waiter.join();
    CloseHandle(woke);
    return wokeAtOnce;
  };
  EXPECT_FALSE(signalled(*automatic));
  EXPECT_TRUE(signalled(*manual));
  manual->Reset();
  EXPECT_FALSE(signalled(*manual));
  automatic->Reset();
  automatic->Set();
  EXPECT_TRUE(signalled(*automatic));
}

TEST(ZorvexResources, StringTableHoldsTheProgramTexts) {
  const q455::scanner::win32::ResourceStringTable strings(GetModuleHandleA(nullptr));
  const struct {
    int id;
    std::optional<std::string> text;
  } cases[] = {
      {1, "Software\\Quillmark\\ZorvexScan-Q455MF\\V1.03"},
      {2, "ZorvexMFP.exe"},
      {3, "ApID"},
      {7, "Accept Data Error"},
      {14, "Open Application Error!"},
      {16, "Zvx45_00"},
      {17, "Error! %s is not found!"},
      {4, std::nullopt},
      {9, std::nullopt},
      {18, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(strings.LoadString(c.id), c.text) << "string " << c.id;
}

TEST(ZorvexResources, VersionNamesTheProduct) {
  char path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));
  const auto value = [&](const char* name) {
    char* text = nullptr;
    UINT length = 0;
    const std::string key = std::string("\\StringFileInfo\\040904b0\\") + name;
    if (!VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) || text == nullptr) {
      return std::string("(none)");
    }
    return std::string(text);
  };
  EXPECT_EQ(value("FileVersion"), "1.0.0.3");
  EXPECT_EQ(value("ProductName"), "ZorvexScan-Q455MF");
  EXPECT_EQ(value("OriginalFilename"), "ZorvexMFP.exe");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000003u);
}

}  // namespace
