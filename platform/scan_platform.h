// The OS facilities the scan program uses, as ports shaped after the
// Windows calls it makes, handed to its core as one bundle. The adapter of
// each OS supplies the process-wide default.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <vector>

#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/window_messages.h"

namespace q455 {

// A named mutex held for the life of the process (CreateMutexA).
class NamedMutex {
 public:
  virtual ~NamedMutex() = default;
};

class ProcessLocks {
 public:
  virtual ~ProcessLocks() = default;
  // Creates the mutex `name`, owned by this process. `alreadyExisted` tells
  // whether another process holds it (then the result may be null).
  virtual std::unique_ptr<NamedMutex> CreateMutexA(const std::string& name, bool& alreadyExisted) = 0;
};

// An event (CreateEventA): signalled, waited for, reset.
class Event {
 public:
  virtual ~Event() = default;
  virtual void Set() = 0;
  virtual void Reset() = 0;
  // Waits without a time limit; an automatic-reset event is reset by the
  // wait that saw it signalled.
  virtual void Wait() = 0;
};

class Threads {
 public:
  virtual ~Threads() = default;
  virtual std::unique_ptr<Event> CreateEventA(bool manualReset, bool initiallySignalled) = 0;
  // Starts `work` on a new thread that ends when it returns; false when no
  // thread could be started (`work` then never runs).
  virtual bool StartThread(std::function<void()> work) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
};

// The program's hidden main window, as its handler acts on it.
class MainWindow {
 public:
  virtual ~MainWindow() = default;
  virtual WindowHandle handle() const = 0;
  // Destroys the window: the handler's OnDestroy runs now (once).
  virtual void DestroyWindow() = 0;
  // Ends the message loop once the current message is handled.
  virtual void PostQuitMessage(int exitCode) = 0;
  virtual void BringToFront() = 0;
};

class MainWindowHandler {
 public:
  virtual ~MainWindowHandler() = default;
  // The window exists (WM_INITDIALOG); the handler may destroy it here.
  virtual void OnInitDialog(MainWindow& window) = 0;
  // Every message of the window's queue, in order.
  virtual void OnMessage(MainWindow& window, const WindowMessage& message) = 0;
  virtual void OnDestroy(MainWindow& window) = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Creates the hidden main window (dialog 102), runs its messages until
  // the quit message or its destruction, and returns the exit code.
  virtual int RunMainWindow(MainWindowHandler& handler) = 0;
  // The top-level window whose caption is exactly `caption`, or kNoWindow.
  virtual WindowHandle FindWindowA(const std::string& caption) = 0;
  // Brings a window (kNoWindow: none) to the front.
  virtual void SetForegroundWindow(WindowHandle window) = 0;
  // The wait cursor over the program's windows.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
};

// Files and folders as the scan program names them (Windows paths; the host
// maps them below its root).
class ScanFiles : public FileDialogPaths {
 public:
  // The Windows folder without a trailing separator (GetWindowsDirectoryA).
  virtual std::string WindowsDirectory() = 0;
  // The temporary folder with its trailing separator (GetTempPathA).
  virtual std::string TempPath() = 0;
  // The user's personal documents folder without a trailing separator, or
  // no value when there is none (SHGetSpecialFolderPathA).
  virtual std::optional<std::string> DocumentsFolder() = 0;
  // The file's first bytes, at most `limit`; no value when it cannot be read.
  virtual std::optional<std::string> ReadFileStart(const std::string& path, size_t limit) = 0;
  // Replaces the file with `bytes`; false when it could not be written.
  virtual bool WriteFile(const std::string& path, const std::string& bytes) = 0;
  // FileExists: a file, not a folder; FolderExists: a folder (both from
  // FileDialogPaths).
  virtual bool DeleteFileA(const std::string& path) = 0;
};

// The user's default printer where Windows keeps it: the part before the
// first comma of the "Device" value ("name,driver,port") of the key below;
// no value when it is missing or names no printer.
inline std::optional<std::string> DefaultPrinterNameInRegistry(Registry& registry) {
  std::optional<std::string> device = registry.ReadString(
      RegistryHive::kCurrentUser, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Device", 1023);
  if (!device) return std::nullopt;
  std::string name = device->substr(0, device->find(','));
  if (name.empty()) return std::nullopt;
  return name;
}

struct DefaultPrinterInfo {
  std::string deviceName;
  std::string devMode;  // the printer's device settings (DEVMODE bytes)
};

// The printer chosen in the print setup dialog.
struct PrinterChoice {
  std::string driverName;
  std::string deviceName;
  std::string devMode;
};

// A printer's device context (CreateDCA on a printer) and the GDI calls
// the program prints with. Results as GDI gives them: above 0 for success.
class PrinterDeviceContext {
 public:
  virtual ~PrinterDeviceContext() = default;
  static constexpr int kHorzRes = 8;     // printable width in dots
  static constexpr int kVertRes = 10;    // printable height in dots
  static constexpr int kLogPixelsX = 88;
  static constexpr int kLogPixelsY = 90;
  virtual int GetDeviceCaps(int index) = 0;
  virtual int StartDocA(const std::string& documentName) = 0;
  virtual int StartPage() = 0;
  // StretchDIBits with DIB_RGB_COLORS and SRCCOPY: the source rectangle
  // (ySource counted from the image's bottom row, as for a bottom-up DIB)
  // of the image `info` describes (its colour table included) and whose
  // `bitsSize` bytes are `bits`, onto the destination rectangle. The number
  // of rows drawn; 0 when nothing was.
  virtual int StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSource, int ySource,
                            int sourceWidth, int sourceHeight, const uint8_t* bits, size_t bitsSize,
                            const uint8_t* info, size_t infoSize) = 0;
  virtual int EndPage() = 0;
  virtual int EndDoc() = 0;
};

class Printers {
 public:
  virtual ~Printers() = default;
  // The system's default printer, asked for without a dialog; no value
  // when there is none.
  virtual std::optional<DefaultPrinterInfo> DefaultPrinter() = 0;
  // The print setup dialog (PrintDlgA, PD_PRINTSETUP), opening on the
  // printer `deviceName` with `devMode`; no value when it was cancelled.
  virtual std::optional<PrinterChoice> PrintSetup(WindowHandle owner, const std::string& deviceName,
                                                  const std::string& devMode) = 0;
  // A device context for the printer; null when it cannot be made.
  virtual std::unique_ptr<PrinterDeviceContext> CreateDCA(const std::string& driverName,
                                                          const std::string& deviceName,
                                                          const std::string& devMode) = 0;
};

// The shell and processes (ShellExecuteA, GetShortPathNameA, CreateProcessA
// with a wait). Programs get their arguments exactly as given: no shell
// ever sees them.
class Shell {
 public:
  virtual ~Shell() = default;
  // The "open" verb on `file` with `parameter` as its one argument, shown
  // normally: above 32 when it started, else the error (2: not found).
  virtual intptr_t ShellExecuteOpen(const std::string& file, const std::string& parameter) = 0;
  // The short (8.3) form of an existing path; the path itself where there
  // is none.
  virtual std::string GetShortPathNameA(const std::string& path) = 0;
  // Starts arguments[0] with the arguments, shown normally, and waits
  // without a time limit until it ends; false when it could not be started.
  virtual bool CreateProcessAndWait(const std::vector<std::string>& arguments) = 0;
};

struct ScanPlatform {
  Registry& registry;
  ScanFiles& files;
  ProcessLocks& locks;
  Threads& threads;
  WindowSystem& windows;
  DialogHost& dialogs;
  MessageBoxes& messages;
  Printers& printers;
  FileDialogs& fileDialogs;
  Shell& shell;
};

}  // namespace q455
