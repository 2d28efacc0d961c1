/*
 * Supplies in-memory versions of the registry, files, locks, windows, shell and printers, joined
 * into one platform by the constructor at the end. StartThread runs its work on a real
 * std::thread, so the registry, files, shell and message queue guard their state with a mutex.
 * RunMainWindow feeds a handler from the queue that Post fills and ends when the queue runs dry
 * instead of waiting for more. Several calls are recorded before they can fail, so a test sees
 * refused attempts too.
 */
#include "platform/fakes/fake_scan_platform.h"

#include <algorithm>
#include <cctype>
#include <thread>

namespace q455::fakes {
namespace {

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 0x7F can have.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class FakeEvent final : public Event {
 public:
  FakeEvent(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}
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
    // The condition lets a Set that came before the Wait count, and sends a spurious wake-up back
    // to waiting.
    changed_.wait(lock, [&] { return signalled_; });
    // An auto-reset event uses up its signal under the same lock, so of all the waiters notify_all
    // wakes, one gets through and the others wait again. A manual-reset event stays open until
    // Reset.
    if (!manualReset_) signalled_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool manualReset_;
  bool signalled_;
};

// Holds no state: whether a name already existed is decided by FakeLocks::held, and destroying
// this object does not change that.
class FakeMutex final : public NamedMutex {};

class FakeMainWindow final : public MainWindow {
 public:
  FakeMainWindow(FakeWindowSystem& system, MainWindowHandler& handler) : system_(system), handler_(handler) {}
  WindowHandle handle() const override { return FakeWindowSystem::kMainWindow; }
  void DestroyWindow() override {
    // The flag is set before OnDestroy runs, so a handler that calls DestroyWindow from there does
    // not recurse. It also lets RunMainWindow make its closing call unconditionally.
    if (destroyed) return;
    destroyed = true;
    system_.events.push_back("destroy");
    handler_.OnDestroy(*this);
  }
  void PostQuitMessage(int exitCode) override {
    // Only records the code; RunMainWindow notices it once the current handler call returns. A
    // later call replaces the code.
    quit = exitCode;
    system_.events.push_back("quit " + std::to_string(exitCode));
  }
  void BringToFront() override { system_.events.push_back("front main"); }

  bool destroyed = false;
  std::optional<int> quit;

 private:
  FakeWindowSystem& system_;
  MainWindowHandler& handler_;
};

}  // namespace

void FakeRegistry::Set(RegistryHive hive, const std::string& key, const std::string& name, const std::string& value) {
  std::lock_guard lock(mutex_);
  // Key and name are stored in lower case and looked up the same way, so their case does not
  // matter; the value keeps its own.
  values_[{hive, Lower(key), Lower(name)}] = value;
}

void FakeRegistry::Remove(RegistryHive hive, const std::string& key, const std::string& name) {
  std::lock_guard lock(mutex_);
  values_.erase({hive, Lower(key), Lower(name)});
}

std::optional<std::string> FakeRegistry::ReadString(RegistryHive hive, const std::string& key,
                                                    const std::string& valueName, size_t maxChars) {
  std::lock_guard lock(mutex_);
  reads.push_back(key + "|" + valueName);
  auto it = values_.find({hive, Lower(key), Lower(valueName)});
  // A value that is too long is refused, not cut: with maxChars 4, "abcd" is returned and "abcde"
  // is not.
  if (it == values_.end() || it->second.size() > maxChars) return std::nullopt;
  return it->second;
}

std::optional<std::string> FakeScanFiles::ReadFileStart(const std::string& path, size_t limit) {
  std::lock_guard lock(mutex_);
  readAttempts.push_back(path);
  auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second.substr(0, limit);
}

bool FakeScanFiles::WriteFile(const std::string& path, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  for (const std::string& folder : readOnlyFolders) {
    // Compares leading characters, case included, so subfolders are covered too. A refused write
    // leaves any earlier content in place.
    if (path.compare(0, folder.size(), folder) == 0) return false;
  }
  files[path] = bytes;
  return true;
}

bool FakeScanFiles::FileExists(const std::string& path) {
  std::lock_guard lock(mutex_);
  return files.count(path) != 0;
}

bool FakeScanFiles::FolderExists(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Every folder exists unless it is listed as missing; the files map is not consulted.
  return std::find(missingFolders.begin(), missingFolders.end(), path) == missingFolders.end();
}

bool FakeScanFiles::DeleteFileA(const std::string& path) {
  std::lock_guard lock(mutex_);
  return files.erase(path) != 0;
}

std::unique_ptr<NamedMutex> FakeLocks::CreateMutexA(const std::string& name, bool& alreadyExisted) {
  created.push_back(name);
  alreadyExisted = held.count(name) != 0;
  return std::make_unique<FakeMutex>();
}

FakeThreads::~FakeThreads() {
  // Destroying a std::thread that is still joinable ends the program. The join waits for the work
  // to return, so an event the work waits on must be set before this point.
  for (std::thread& t : threads_) t.join();
}

std::unique_ptr<Event> FakeThreads::CreateEventA(bool manualReset, bool initiallySignalled) {
  return std::make_unique<FakeEvent>(manualReset, initiallySignalled);
}

bool FakeThreads::StartThread(std::function<void()> work) {
  if (failStart) return false;
  ++started;
  threads_.emplace_back(std::move(work));
  return true;
}

int FakeWindowSystem::RunMainWindow(MainWindowHandler& handler) {
  ran = true;
  FakeMainWindow window(*this, handler);
  // Set before OnInitDialog so that PumpQueued already works inside the handler's callbacks. Both
  // point at objects of this call and are cleared before it returns.
  handler_ = &handler;
  window_ = &window;
  handler.OnInitDialog(window);
  // If OnInitDialog destroys the window or posts a quit, no message is handled here, and what is
  // queued stays there.
  while (!window.destroyed && !window.quit) {
    std::optional<WindowMessage> message = Next();
    if (!message) break;
    handler.OnMessage(window, *message);
  }
  // Does nothing if the window is already gone. Otherwise OnDestroy runs now, and a quit code it
  // posts is still picked up by the return below.
  window.DestroyWindow();
  handler_ = nullptr;
  window_ = nullptr;
  return window.quit.value_or(0);
}

std::optional<WindowMessage> FakeWindowSystem::Next() {
  // The lock covers only taking the message out, so a handler can call Post while it handles one.
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  WindowMessage message = queue_.front();
  queue_.pop_front();
  return message;
}

void FakeWindowSystem::PumpQueued() {
  // Outside RunMainWindow the messages stay queued. Inside, the loop also handles messages posted
  // by the handler as it runs, and does not stop for a quit or a destroyed window.
  if (handler_ == nullptr) return;
  while (std::optional<WindowMessage> message = Next()) handler_->OnMessage(*window_, *message);
}

WindowHandle FakeWindowSystem::FindWindowA(const std::string& caption) {
  auto it = topLevel.find(caption);
  return it == topLevel.end() ? kNoWindow : it->second;
}

void FakeWindowSystem::SetForegroundWindow(WindowHandle window) { broughtToFront.push_back(window); }

void FakeWindowSystem::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::lock_guard lock(mutex_);
  queue_.push_back({kMainWindow, message, wParam, lParam});
}

intptr_t FakeShell::ShellExecuteOpen(const std::string& file, const std::string& parameter) {
  std::lock_guard lock(mutex_);
  opened.push_back(file + "|" + parameter);
  return shellResult;
}

std::string FakeShell::GetShortPathNameA(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = shortPaths.find(path);
  return it == shortPaths.end() ? path : it->second;
}

bool FakeShell::CreateProcessAndWait(const std::vector<std::string>& arguments) {
  {
    // The lock ends with this block, before the process callback runs, so the callback may use the
    // shell itself.
    std::lock_guard lock(mutex_);
    processes.push_back(arguments);
  }
  if (!processStarts) return false;
  // Without a callback the process counts as having run, with no effect.
  if (process) process(arguments);
  return true;
}

int FakePrinterDC::Answer(const std::string& call, const std::string& entry, int otherwise) {
  // The entry is what the log shows, while the call is the key into results: "StartDoc" sets the
  // answer for every document, whatever its name.
  if (log) log->push_back(entry);
  auto it = results.find(call);
  return it == results.end() ? otherwise : it->second;
}

int FakePrinterDC::GetDeviceCaps(int index) {
  auto it = caps.find(index);
  return it == caps.end() ? 0 : it->second;
}

int FakePrinterDC::StartDocA(const std::string& documentName) { return Answer("StartDoc", "StartDoc " + documentName); }
int FakePrinterDC::StartPage() { return Answer("StartPage", "StartPage"); }
int FakePrinterDC::EndPage() { return Answer("EndPage", "EndPage"); }
int FakePrinterDC::EndDoc() { return Answer("EndDoc", "EndDoc"); }

int FakePrinterDC::StretchDIBits(int xDest, int yDest, int destWidth, int destHeight, int xSource, int ySource,
                                 int sourceWidth, int sourceHeight, const uint8_t*, size_t, const uint8_t*, size_t) {
  const std::string entry = "Stretch " + std::to_string(xDest) + " " + std::to_string(yDest) + " " +
                            std::to_string(destWidth) + " " + std::to_string(destHeight) + " <- " +
                            std::to_string(xSource) + " " + std::to_string(ySource) + " " +
                            std::to_string(sourceWidth) + " " + std::to_string(sourceHeight);
  // Unless a result is set, the answer is the number of source lines, as when StretchDIBits has
  // copied them all. The pixel and header bytes are ignored.
  return Answer("Stretch", entry, sourceHeight);
}

std::optional<PrinterChoice> FakePrinters::PrintSetup(WindowHandle, const std::string& deviceName,
                                                      const std::string& devMode) {
  log.push_back("PrintSetup " + deviceName + " " + devMode);
  return choice;
}

std::unique_ptr<PrinterDeviceContext> FakePrinters::CreateDCA(const std::string& driverName,
                                                              const std::string& deviceName,
                                                              const std::string& devMode) {
  log.push_back("CreateDC " + driverName + " " + deviceName + " " + devMode);
  if (dcFails) return nullptr;
  auto dc = std::make_unique<FakePrinterDC>();
  // caps and results are copied, so later changes to them do not reach this context. The log is
  // shared by pointer, so the context must not be used after these printers are gone.
  dc->caps = caps;
  dc->results = results;
  dc->log = &log;
  return dc;
}

// One headless host fills two places in the platform and is also handed to fileDialogs, so a
// single script serves them all.
FakeScanPlatform::FakeScanPlatform(DialogScript script)
    : dialogs(std::move(script), dialogErrors),
      fileDialogs(dialogs, files),
      platform{registry, files, locks, threads, windows, dialogs, dialogs, printers, fileDialogs, shell} {}

}  // namespace q455::fakes
