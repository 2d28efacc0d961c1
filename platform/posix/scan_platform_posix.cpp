#include "platform/posix/scan_platform_posix.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/headless_file_dialogs.h"
#include "platform/posix/host_root_posix.h"
#include "platform/posix/window_queue_posix.h"

extern char** environ;

namespace q455::posix {
namespace {

// Regular files only, opened without waiting: a pipe or device named by a
// setting must not stall the program.
std::optional<std::string> ReadRegularFile(const std::string& hostPath, size_t limit) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> result;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string bytes;
    char chunk[65536];
    bool failed = false;
    while (bytes.size() < limit) {
      const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      bytes.append(chunk, static_cast<size_t>(n));
    }
    if (!failed) result = std::move(bytes);
  }
  ::close(fd);
  return result;
}

class PosixScanFiles final : public ScanFiles {
 public:
  // The Windows folder in its Windows form: paths built on it are mapped
  // below the root like every other.
  std::string WindowsDirectory() override { return "C:\\windows"; }
  std::string TempPath() override {
    const char* env = std::getenv("TMPDIR");
    std::string dir = (env != nullptr && env[0] != '\0') ? env : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
  }
  // $Q455_ROOT/documents, made when missing.
  std::optional<std::string> DocumentsFolder() override {
    const std::string folder = HostRoot() + "/documents";
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return std::nullopt;
    return folder;
  }
  std::optional<std::string> ReadFileStart(const std::string& path, size_t limit) override {
    return ReadRegularFile(HostPathFromWindows(path), limit);
  }
  // Written beside the file and renamed over it, so a reader never sees half.
  bool WriteFile(const std::string& path, const std::string& bytes) override {
    const std::string target = HostPathFromWindows(path);
    const std::string part = target + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    const bool ok = ::close(fd) == 0 && done == bytes.size() && ::rename(part.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(part.c_str());
    return ok;
  }
  bool FileExists(const std::string& path) override {
    struct stat st {};
    return ::stat(HostPathFromWindows(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }
  bool FolderExists(const std::string& path) override {
    struct stat st {};
    return ::stat(HostPathFromWindows(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  bool DeleteFileA(const std::string& path) override { return ::unlink(HostPathFromWindows(path).c_str()) == 0; }
};

// The named mutex is a lock file below the root's temporary folder, held
// with flock for as long as the object lives (and released by the kernel
// when the process dies).
class LockFileMutex final : public NamedMutex {
 public:
  explicit LockFileMutex(int fd) : fd_(fd) {}
  ~LockFileMutex() override { ::close(fd_); }

 private:
  int fd_;
};

class PosixLocks final : public ProcessLocks {
 public:
  std::unique_ptr<NamedMutex> CreateMutexA(const std::string& name, bool& alreadyExisted) override {
    alreadyExisted = false;
    // A name is one file name: separators and dot names cannot reach
    // another folder.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) {
      return nullptr;
    }
    const std::string folder = HostRoot() + "/windows/temp";
    ::mkdir((HostRoot() + "/windows").c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    const int fd = ::open((folder + "/" + name + ".mutex").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      alreadyExisted = errno == EWOULDBLOCK;
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<LockFileMutex>(fd);
  }
};

class PosixEvent final : public Event {
 public:
  PosixEvent(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}
  // Notifies while it holds the lock: a waiter may destroy the event as
  // soon as its wait returns, which it cannot do before Set lets go.
  void Set() override {
    std::lock_guard lock(mutex_);
    signalled_ = true;
    changed_.notify_all();
  }
  void Reset() override {
    std::lock_guard lock(mutex_);
    signalled_ = false;
  }
  void Wait() override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return signalled_; });
    if (!manualReset_) signalled_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool manualReset_;
  bool signalled_;
};

class PosixThreads final : public Threads {
 public:
  std::unique_ptr<Event> CreateEventA(bool manualReset, bool initiallySignalled) override {
    return std::make_unique<PosixEvent>(manualReset, initiallySignalled);
  }
  bool StartThread(std::function<void()> work) override {
    try {
      std::thread(std::move(work)).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }
  void Sleep(uint32_t milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

class HostMainWindow final : public MainWindow {
 public:
  explicit HostMainWindow(MainWindowHandler& handler) : handler_(handler) {}
  WindowHandle handle() const override { return queue.handle(); }
  void DestroyWindow() override {
    if (destroyed) return;
    destroyed = true;
    handler_.OnDestroy(*this);
  }
  void PostQuitMessage(int exitCode) override { quit = exitCode; }
  // The hidden window has nothing to show.
  void BringToFront() override {}

  HostWindowQueue queue;
  bool destroyed = false;
  std::optional<int> quit;

 private:
  MainWindowHandler& handler_;
};

// The host has no other programs' windows: the panel program is never found.
class HostWindowSystem final : public WindowSystem {
 public:
  int RunMainWindow(MainWindowHandler& handler) override {
    HostMainWindow window(handler);
    handler.OnInitDialog(window);
    while (!window.destroyed && !window.quit) handler.OnMessage(window, window.queue.Wait());
    window.DestroyWindow();
    return window.quit.value_or(0);
  }
  WindowHandle FindWindowA(const std::string&) override { return kNoWindow; }
  void SetForegroundWindow(WindowHandle) override {}
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
};

// The default printer as Windows keeps it for the user: the "Device" value
// ("name,driver,port") of the "Windows" key. Without the driver's printers
// nothing more can be done with it.
class RegistryPrinters final : public Printers {
 public:
  explicit RegistryPrinters(Registry& registry) : registry_(registry) {}
  std::optional<DefaultPrinterInfo> DefaultPrinter() override {
    std::optional<std::string> name = DefaultPrinterNameInRegistry(registry_);
    if (!name) return std::nullopt;
    return DefaultPrinterInfo{*name, ""};
  }
  std::optional<PrinterChoice> PrintSetup(WindowHandle, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::unique_ptr<PrinterDeviceContext> CreateDCA(const std::string&, const std::string&,
                                                  const std::string&) override {
    return nullptr;
  }

 private:
  Registry& registry_;
};

// Programs are host programs at the host paths of their Windows paths;
// their arguments are mapped the same way (they name files) and passed as
// an argument vector: no shell sees them.
class PosixShell final : public Shell {
 public:
  intptr_t ShellExecuteOpen(const std::string& file, const std::string& parameter) override {
    if (file.empty()) return kFileNotFound;
    const std::string program = HostPathFromWindows(file);
    if (::access(program.c_str(), F_OK) != 0) return kFileNotFound;
    if (::access(program.c_str(), X_OK) != 0) return kAccessDenied;
    const std::optional<pid_t> pid = Spawn({program, HostPathFromWindows(parameter)});
    if (!pid) return kAccessDenied;
    // Not waited for, as the shell does not wait; reaped when it ends.
    std::thread([child = *pid] {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return kStarted;
  }
  std::string GetShortPathNameA(const std::string& path) override { return path; }
  bool CreateProcessAndWait(const std::vector<std::string>& arguments) override {
    if (arguments.empty() || arguments[0].empty()) return false;
    std::vector<std::string> mapped;
    for (const std::string& a : arguments) mapped.push_back(HostPathFromWindows(a));
    const std::optional<pid_t> pid = Spawn(mapped);
    if (!pid) return false;
    int status = 0;
    while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
  }

 private:
  static constexpr intptr_t kFileNotFound = 2;
  static constexpr intptr_t kAccessDenied = 5;
  static constexpr intptr_t kStarted = 42;

  static std::optional<pid_t> Spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
    return pid;
  }
};

}  // namespace

struct HostScanPlatform::Parts {
  Parts(HeadlessDialogHost& dialogs, const PrintersFactory& makePrinters)
      : registry(OpenSystemRegistry()),
        printers(makePrinters ? makePrinters(*registry, dialogs) : std::make_unique<RegistryPrinters>(*registry)),
        fileDialogs(dialogs, files),
        platform{*registry, files, locks, threads, windows, dialogs, dialogs, *printers, fileDialogs, shell} {}

  std::unique_ptr<Registry> registry;
  PosixScanFiles files;
  PosixLocks locks;
  PosixThreads threads;
  HostWindowSystem windows;
  std::unique_ptr<Printers> printers;
  HeadlessFileDialogs fileDialogs;
  PosixShell shell;
  ScanPlatform platform;
};

HostScanPlatform::HostScanPlatform(HeadlessDialogHost& dialogs, const PrintersFactory& makePrinters)
    : parts_(std::make_unique<Parts>(dialogs, makePrinters)) {}
HostScanPlatform::~HostScanPlatform() = default;
ScanPlatform& HostScanPlatform::platform() { return parts_->platform; }

}  // namespace q455::posix
