// The exported entry points: unpack the arguments and run the core with
// the OS's facilities and the library's table. No exception leaves this
// file; one that would is the result 0.
#include "maintenance/alignment.h"
#include "maintenance/cartridge_wizard.h"
#include "maintenance/color_setting.h"
#include "maintenance/help_and_connection.h"
#include "maintenance/maintenance_library.h"
#include "maintenance/paper_size.h"
#include "maintenance/version_box.h"
#include "maintenance/zebadv32.h"

namespace {

// Runs one core call and turns every exception into 0. An exception that reached the noexcept
// boundary would end the process, since it may not unwind into a C caller. The context lives on
// this stack frame, so the body must not keep a reference to it after returning.
template <typename F>
int32_t Guarded(F&& body) noexcept {
  try {
    // Built inside the try, so a failure while fetching the platform or the text table also gives
    // 0.
    zeb::MaintenanceContext context{q455::DefaultMaintenancePlatform(), zeb::LibraryTextTable()};
    return body(context);
  } catch (...) {
    return 0;
  }
}

zeb::MonitorArgs Monitor(uintptr_t a1, uintptr_t a2) { return {a1, a2}; }
// No length travels with the pointer, so the core relies on the caller's block having the size
// documented for that entry point.
uint8_t* Block(uintptr_t v) { return reinterpret_cast<uint8_t*>(v); }

}  // namespace

extern "C" {

int32_t Q455_STDCALL DoAlign6(ZEBADV32_ARGS) {
  // The zeb:: prefix selects the core function, not this export of the same name.
  return Guarded([&](auto& context) { return zeb::DoAlign6(context, Monitor(a1, a2), Block(a3)); });
}

int32_t Q455_STDCALL DoAlign(ZEBADV32_ARGS) {
  return Guarded([&](auto& context) { return zeb::DoAlign(context, Monitor(a1, a2), Block(a3)); });
}

int32_t Q455_STDCALL DebugEgg(ZEBADV32_ARGS) {
  // No monitor arguments here, so the block comes first, in a1 and not a3.
  return Guarded([&](auto& context) { return zeb::DebugEgg(context, Block(a1)); });
}

int32_t Q455_STDCALL DoCustSize(ZEBADV32_ARGS) {
  return Guarded([&](auto& context) { return zeb::DoCustSize(context, Block(a1)); });
}

int32_t Q455_STDCALL DoInstallCartridge(ZEBADV32_ARGS) {
  return Guarded([&](auto& context) { return zeb::DoInstallCartridge(context, Monitor(a1, a2), Block(a3)); });
}

int32_t Q455_STDCALL OnLineHelp(ZEBADV32_ARGS) {
  return Guarded([&](auto& context) { return zeb::OnLineHelp(context, reinterpret_cast<const char*>(a2), a4); });
}

int32_t Q455_STDCALL QureyConnect(ZEBADV32_ARGS) {
  return Guarded([&](auto& context) { return zeb::QureyConnect(context, Monitor(a1, a2), Block(a3)); });
}

int32_t Q455_STDCALL ShowVersion(ZEBADV32_ARGS) {
  return Guarded([&](auto& context) { return zeb::ShowVersion(context); });
}

}  // extern "C"
