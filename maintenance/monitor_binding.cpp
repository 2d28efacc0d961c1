/*
 * Loads the printer monitor library and forwards typed calls to functions found by name.
 * BindMonitor loads the library, checks the functions the export needs and returns a Monitor that
 * owns it, or reports the failure to the user and returns null. Each Monitor method then looks its
 * address up again and calls it through CallMonitor, putting the two stored arguments first.
 */
#include "maintenance/monitor_binding.h"

#include <array>
#include <optional>
#include <utility>

#include "maintenance/system_folder.h"

namespace zeb {
namespace {

using NoArgs = int32_t(Q455_STDCALL*)(uintptr_t, uintptr_t);
using OneBlock = int32_t(Q455_STDCALL*)(uintptr_t, uintptr_t, uint8_t*);
// MonSetAlignment only reads its block: called through any other type, the
// call is undefined even where the two agree in every register.
using OneBlockIn = int32_t(Q455_STDCALL*)(uintptr_t, uintptr_t, const uint8_t*);
using TwoHolders = int32_t(Q455_STDCALL*)(uintptr_t, uintptr_t, uint8_t*, uint8_t*);

// Indexed by the enum value, so the names must stay in the order of MonitorFunction. A new
// function needs its enumerator, its name and a higher kMonitorFunctionCount together.
constexpr std::array<const char*, kMonitorFunctionCount> kNames = {
    "MonDoAlignment",     "MonQueryAlignment",   "MonSetAlignment",   "MonInstallCartStart", "MonQueryCartridgeId",
    "MonCheckCartChange", "MonSetDotCountClear", "MonInstallCartEnd", "MonCheckUsbConnect",
};

}  // namespace

const char* MonitorFunctionName(MonitorFunction f) { return kNames[static_cast<size_t>(f)]; }

Monitor::Monitor(std::unique_ptr<q455::LoadedLibrary> library, MonitorArgs args)
    : library_(std::move(library)), args_(args) {}

// The address is valid only while library_ is held, so it is fetched for each call and not kept.
void* Monitor::Address(MonitorFunction f) { return library_->GetProcAddress(MonitorFunctionName(f)); }

bool Monitor::Has(std::initializer_list<MonitorFunction> needed) {
  for (MonitorFunction f : needed) {
    if (Address(f) == nullptr) return false;
  }
  return true;
}

namespace {

// Fn must match the exported function's real signature and calling convention, since the cast
// removes the compiler's check. A missing function gives 0, which the caller cannot tell from a
// function that itself answered 0.
template <typename Fn, typename... Args>
int32_t CallMonitor(void* address, MonitorArgs a, Args... args) {
  if (address == nullptr) return 0;
  return reinterpret_cast<Fn>(address)(a.monArg1, a.monArg2, args...);
}

}  // namespace

int32_t Monitor::DoAlignment() { return CallMonitor<NoArgs>(Address(MonitorFunction::kDoAlignment), args_); }
int32_t Monitor::QueryAlignment(uint8_t* fiveValues) {
  return CallMonitor<OneBlock>(Address(MonitorFunction::kQueryAlignment), args_, fiveValues);
}
int32_t Monitor::SetAlignment(uint8_t* fiveValues) {
  // The cast makes the deduced argument type agree with the const pointer in OneBlockIn.
  return CallMonitor<OneBlockIn>(Address(MonitorFunction::kSetAlignment), args_,
                                 static_cast<const uint8_t*>(fiveValues));
}
int32_t Monitor::InstallCartStart() { return CallMonitor<NoArgs>(Address(MonitorFunction::kInstallCartStart), args_); }
int32_t Monitor::QueryCartridgeId(uint8_t* left, uint8_t* right) {
  return CallMonitor<TwoHolders>(Address(MonitorFunction::kQueryCartridgeId), args_, left, right);
}
int32_t Monitor::CheckCartChange(uint8_t* left, uint8_t* right) {
  return CallMonitor<TwoHolders>(Address(MonitorFunction::kCheckCartChange), args_, left, right);
}
int32_t Monitor::SetDotCountClear(uint8_t* left, uint8_t* right) {
  return CallMonitor<TwoHolders>(Address(MonitorFunction::kSetDotCountClear), args_, left, right);
}
int32_t Monitor::InstallCartEnd() { return CallMonitor<NoArgs>(Address(MonitorFunction::kInstallCartEnd), args_); }
int32_t Monitor::CheckUsbConnect() { return CallMonitor<NoArgs>(Address(MonitorFunction::kCheckUsbConnect), args_); }

// The icon flag is combined with the OK button; 0 shows no icon. Callers pass untranslated text,
// as translation happens here.
void ShowMessage(const MonitorHost& host, const std::string& text, uint32_t icon) {
  host.messages.MessageBoxA(host.texts.Translate(text), host.texts.Translate(kMessageCaption),
                            q455::message_box::kOk | icon);
}

std::unique_ptr<Monitor> LoadMonitor(const MonitorHost& host, MonitorArgs args) {
  const std::optional<std::string> system = SystemFolder(host.folders);
  std::unique_ptr<q455::LoadedLibrary> library;
  // An unknown system folder leaves library null and so ends in the same message as a failed load.
  if (system) library = host.loader.LoadLibraryA(*system + kMonitorLibraryFile);
  if (!library) {
    ShowMessage(host, kMonitorLoadFailed, 0);
    return nullptr;
  }
  return std::make_unique<Monitor>(std::move(library), args);
}

// For a monitor that is already loaded: unlike BindMonitor, a failure here leaves the library
// loaded, and the caller still owns it.
bool RequireFunctions(const MonitorHost& host, Monitor& monitor, std::initializer_list<MonitorFunction> needed) {
  if (monitor.Has(needed)) return true;
  ShowMessage(host, kMonitorFunctionMissing, 0);
  return false;
}

std::unique_ptr<Monitor> BindMonitor(const MonitorHost& host, MonitorArgs args,
                                     std::initializer_list<MonitorFunction> needed) {
  // LoadMonitor has already shown its message when it returns null, so nothing more is reported
  // here.
  std::unique_ptr<Monitor> monitor = LoadMonitor(host, args);
  if (!monitor) return nullptr;
  if (!monitor->Has(needed)) {
    monitor.reset();  // freed before the message, as the library is not used
    ShowMessage(host, kMonitorFunctionMissing, 0);
    return nullptr;
  }
  return monitor;
}

}  // namespace zeb
