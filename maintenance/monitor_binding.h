// The printer monitor library: loaded from the system folder by each export
// that needs the printer, its functions looked up by name, and freed when
// the export is done. Every call passes the two values the export received
// first, which only the monitor library understands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "maintenance/text_table.h"
#include "platform/library_loader.h"
#include "platform/message_box.h"
#include "platform/system_folders.h"

namespace zeb {

// Appended to the system folder.
inline constexpr const char* kMonitorLibraryFile = "\\pelomon.dll";
// The two messages of a monitor library that cannot be used (before
// translation), and the caption of every message box of the library.
inline constexpr const char* kMonitorLoadFailed = "error to load pelomon.dll";
inline constexpr const char* kMonitorFunctionMissing = "get function failed";
inline constexpr const char* kMessageCaption = "ZebAdv32";

enum class MonitorFunction : uint8_t {
  kDoAlignment,
  kQueryAlignment,
  kSetAlignment,
  kInstallCartStart,
  kQueryCartridgeId,
  kCheckCartChange,
  kSetDotCountClear,
  kInstallCartEnd,
  kCheckUsbConnect,
};
inline constexpr int kMonitorFunctionCount = 9;

// The exported name of a function.
const char* MonitorFunctionName(MonitorFunction f);

// The values an export passes on to every monitor call.
struct MonitorArgs {
  uintptr_t monArg1 = 0;
  uintptr_t monArg2 = 0;
};

// A loaded monitor library with the functions an export asked for; the
// library is freed with it. Calling a function that was not asked for is
// a programming error (it is looked up now, and a missing one answers 0).
class Monitor {
 public:
  Monitor(std::unique_ptr<q455::LoadedLibrary> library, MonitorArgs args);

  int32_t DoAlignment();
  int32_t QueryAlignment(uint8_t* fiveValues);
  int32_t SetAlignment(uint8_t* fiveValues);
  int32_t InstallCartStart();
  int32_t QueryCartridgeId(uint8_t* left, uint8_t* right);
  int32_t CheckCartChange(uint8_t* left, uint8_t* right);
  int32_t SetDotCountClear(uint8_t* left, uint8_t* right);
  int32_t InstallCartEnd();
  int32_t CheckUsbConnect();

  // True when every function in `needed` is exported.
  bool Has(std::initializer_list<MonitorFunction> needed);

 private:
  void* Address(MonitorFunction f);

  std::unique_ptr<q455::LoadedLibrary> library_;
  MonitorArgs args_;
};

// What an export needs to reach the monitor library.
struct MonitorHost {
  q455::LibraryLoader& loader;
  q455::SystemFolders& folders;
  q455::MessageBoxes& messages;
  const TextTable& texts;
};

// Loads the monitor library; when it cannot be loaded the user gets the
// message (translated, with an OK button) and the result is null.
std::unique_ptr<Monitor> LoadMonitor(const MonitorHost& host, MonitorArgs args);

// True when the loaded library exports `needed`; else the user gets the
// missing-function message.
bool RequireFunctions(const MonitorHost& host, Monitor& monitor, std::initializer_list<MonitorFunction> needed);

// Loads the monitor library and checks that it exports `needed`. When it
// cannot be loaded, or lacks one of them, the user gets the matching
// message (translated, with an OK button) and the
// result is null; the export then returns 0.
std::unique_ptr<Monitor> BindMonitor(const MonitorHost& host, MonitorArgs args,
                                     std::initializer_list<MonitorFunction> needed);

// Shows a message of the library: text and caption translated, OK button.
void ShowMessage(const MonitorHost& host, const std::string& text, uint32_t icon);

}  // namespace zeb
