/*
 * Opens help topics by selector and asks the monitor library whether the printer is connected.
 */
#include "maintenance/help_and_connection.h"

#include <memory>

#include "recorder/bytes.h"

namespace zeb {

std::optional<uint32_t> HelpContextOf(uintptr_t selector) {
  switch (selector) {
    case 1:
      return 16;
    case 2:
      return 17;
    case 3:
      return 18;
    default:
      return std::nullopt;
  }
}

int32_t OnLineHelp(const MaintenanceContext& context, const char* helpFile, uintptr_t selector) {
  const std::optional<uint32_t> topic = HelpContextOf(selector);
  if (topic && helpFile != nullptr) context.platform.help.HtmlHelpA(helpFile, q455::help::kHelpContext, *topic);
  return 1;
}

int32_t QureyConnect(const MaintenanceContext& context, MonitorArgs args, uint8_t* connected) {
  if (connected == nullptr) return 0;
  // Binding comes before the write, so a failure leaves the caller's word alone. The library stays
  // loaded until this pointer goes out of scope on return.
  std::unique_ptr<Monitor> monitor = BindMonitor(context.Monitors(), args, {MonitorFunction::kCheckUsbConnect});
  if (!monitor) return 0;
  // Any nonzero answer is stored as exactly 1.
  pelo::StoreU16(connected, monitor->CheckUsbConnect() != 0 ? 1 : 0);
  return 1;
}

}  // namespace zeb
