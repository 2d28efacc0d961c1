// In-memory stand-ins for the scan program's ports, for tests. Threads and
// events are real (the program's worker really runs on another thread);
// files, the registry, locks and windows live in memory, and the main
// window's queue is played until it runs dry.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/headless_dialog_host.h"
#include "platform/headless_file_dialogs.h"
#include "platform/scan_platform.h"

namespace q455::fakes {

class FakeRegistry final : public Registry {
 public:
  void Set(RegistryHive hive, const std::string& key, const std::string& name, const std::string& value);
  void Remove(RegistryHive hive, const std::string& key, const std::string& name);
  std::optional<std::string> ReadString(RegistryHive hive, const std::string& key, const std::string& valueName,
                                        size_t maxChars) override;
  // Every read, as "key|name".
  std::vector<std::string> reads;

 private:
  std::mutex mutex_;
  std::map<std::tuple<RegistryHive, std::string, std::string>, std::string> values_;
};

// Paths are compared as given (the program builds them the same way each
// time); the Windows folder is "C:\WINDOWS" and the temporary folder
// "C:\TEMP\".
class FakeScanFiles final : public ScanFiles {
 public:
  std::string WindowsDirectory() override { return "C:\\WINDOWS"; }
  std::string TempPath() override { return "C:\\TEMP\\"; }
  std::optional<std::string> DocumentsFolder() override { return documents; }
  std::optional<std::string> documents = "C:\\Users\\me\\Documents";
  std::optional<std::string> ReadFileStart(const std::string& path, size_t limit) override;
  bool WriteFile(const std::string& path, const std::string& bytes) override;
  bool FileExists(const std::string& path) override;
  // Every folder exists but those listed in missingFolders.
  bool FolderExists(const std::string& path) override;
  bool DeleteFileA(const std::string& path) override;

  std::map<std::string, std::string> files;
  std::vector<std::string> missingFolders;
  std::vector<std::string> readAttempts;
  // Writing a file whose path starts with one of these fails.
  std::vector<std::string> readOnlyFolders;

 private:
  std::mutex mutex_;
};

class FakeLocks final : public ProcessLocks {
 public:
  std::unique_ptr<NamedMutex> CreateMutexA(const std::string& name, bool& alreadyExisted) override;
  std::set<std::string> held;  // names another process holds
  std::vector<std::string> created;
};

class FakeThreads final : public Threads {
 public:
  ~FakeThreads() override;
  std::unique_ptr<Event> CreateEventA(bool manualReset, bool initiallySignalled) override;
  bool StartThread(std::function<void()> work) override;
  void Sleep(uint32_t milliseconds) override { sleeps.push_back(milliseconds); }

  bool failStart = false;
  std::vector<uint32_t> sleeps;
  int started = 0;

 private:
  std::vector<std::thread> threads_;
};

// Plays the main window: OnInitDialog, then every queued message in order
// until the quit message, the window's destruction, or an empty queue.
class FakeWindowSystem final : public WindowSystem {
 public:
  static constexpr WindowHandle kMainWindow = 0x1234;

  int RunMainWindow(MainWindowHandler& handler) override;
  WindowHandle FindWindowA(const std::string& caption) override;
  void SetForegroundWindow(WindowHandle window) override;
  void BeginWaitCursor() override { ++waitCursors; }
  void EndWaitCursor() override { --waitCursors; }

  // Queues a message for the main window (PostMessage).
  void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Hands the queued messages to the window now, as a modal dialog's own
  // message loop does while the window waits for it to close.
  void PumpQueued();

  std::map<std::string, WindowHandle> topLevel;  // caption -> window
  std::vector<WindowHandle> broughtToFront;
  std::vector<std::string> events;  // "destroy", "quit 0", "front main"
  int waitCursors = 0;
  bool ran = false;

 private:
  std::optional<WindowMessage> Next();

  std::mutex mutex_;
  std::deque<WindowMessage> queue_;
  MainWindowHandler* handler_ = nullptr;
  MainWindow* window_ = nullptr;
};

// A device context that records every call ("StartDoc name",
// "Stretch x y w h <- x y w h", ...) and answers as `results` say (1 for
// calls not named there; the drawn rows for a stretch).
class FakePrinterDC final : public PrinterDeviceContext {
 public:
  int GetDeviceCaps(int index) override;
  int StartDocA(const std::string& documentName) override;
  int StartPage() override;
  int StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSource, int ySource, int sourceWidth,
                    int sourceHeight, const uint8_t* bits, size_t bitsSize, const uint8_t* info,
                    size_t infoSize) override;
  int EndPage() override;
  int EndDoc() override;

  std::map<int, int> caps;             // GetDeviceCaps answers
  std::map<std::string, int> results;  // "StartDoc", "StartPage", "Stretch", "EndPage", "EndDoc"
  std::vector<std::string>* log = nullptr;

 private:
  int Answer(const std::string& call, const std::string& entry, int otherwise = 1);
};

class FakePrinters final : public Printers {
 public:
  std::optional<DefaultPrinterInfo> DefaultPrinter() override { return printer; }
  std::optional<PrinterChoice> PrintSetup(WindowHandle owner, const std::string& deviceName,
                                          const std::string& devMode) override;
  std::unique_ptr<PrinterDeviceContext> CreateDCA(const std::string& driverName, const std::string& deviceName,
                                                  const std::string& devMode) override;

  std::optional<DefaultPrinterInfo> printer;
  // What the setup dialog answers (no value: cancelled).
  std::optional<PrinterChoice> choice = PrinterChoice{"winspool", "Q455", "chosen-devmode"};
  bool dcFails = false;
  // The device contexts made take these answers and log here.
  std::map<int, int> caps = {{PrinterDeviceContext::kLogPixelsX, 600}, {PrinterDeviceContext::kLogPixelsY, 600},
                             {PrinterDeviceContext::kHorzRes, 4800}, {PrinterDeviceContext::kVertRes, 6800}};
  std::map<std::string, int> results;
  std::vector<std::string> log;
};

// Records what the program starts. Short paths come from `shortPaths` (the
// path itself when it has none there).
class FakeShell final : public Shell {
 public:
  intptr_t ShellExecuteOpen(const std::string& file, const std::string& parameter) override;
  std::string GetShortPathNameA(const std::string& path) override;
  bool CreateProcessAndWait(const std::vector<std::string>& arguments) override;

  std::map<std::string, std::string> shortPaths;
  intptr_t shellResult = 42;
  bool processStarts = true;
  // Runs in place of the started process (it may write its output file).
  std::function<void(const std::vector<std::string>&)> process;
  std::vector<std::string> opened;                  // "file|parameter"
  std::vector<std::vector<std::string>> processes;  // argument vectors

 private:
  std::mutex mutex_;
};

// All of them, with the headless dialog host for dialogs and message boxes.
struct FakeScanPlatform {
  explicit FakeScanPlatform(DialogScript script = {});

  FakeRegistry registry;
  FakeScanFiles files;
  FakeLocks locks;
  FakeThreads threads;
  FakeWindowSystem windows;
  std::ostringstream dialogErrors;
  HeadlessDialogHost dialogs;
  FakePrinters printers;
  HeadlessFileDialogs fileDialogs;
  FakeShell shell;
  ScanPlatform platform;
};

}  // namespace q455::fakes
