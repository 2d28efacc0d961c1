// The scan program's printers on the host: the printer this driver prints
// to, reached through Pelo32. A device context draws with the driver
// library: each StretchDIBits becomes stretched images on the page, at the
// printer's resolution and printable area, and the document is spooled to
// the printer (folder or CUPS queue) like any other of this driver's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "driver/document_printer.h"
#include "driver/print_options.h"
#include "driver/recorder_entry_points.h"
#include "platform/dialog.h"
#include "platform/registry.h"
#include "platform/scan_platform.h"

namespace q455::driver {

// The printer's device settings as a DEVMODEA block (156 bytes): device
// name, orientation, paper size code, print quality and y resolution, with
// their dmFields bits.
inline constexpr size_t kDevModeSize = 156;
std::string EncodeDevMode(const PrintOptions& options);
// The options a DEVMODEA block asks for (paper by code, resolution 300 or
// 600, orientation); no value, with `error`, for a block that is not one
// or asks for what the printer lacks.
std::optional<PrintOptions> DecodeDevMode(std::string_view bytes, std::string* error);

// The print setup dialog's number and its controls' ids, as the system's.
inline constexpr int kPrintSetupDialogId = 1538;
inline constexpr int kPrinterListId = 1139;
inline constexpr int kPaperListId = 1137;
inline constexpr int kPortraitId = 1056;
inline constexpr int kLandscapeId = 1057;

class HostPrinters final : public Printers {
 public:
  // `dialogs` shows the print setup dialog; the default printer is the
  // registry's, as Windows keeps it.
  HostPrinters(Registry& registry, DialogHost& dialogs, RecorderEntryPoints recorder);

  std::optional<DefaultPrinterInfo> DefaultPrinter() override;
  std::optional<PrinterChoice> PrintSetup(WindowHandle owner, const std::string& deviceName,
                                          const std::string& devMode) override;
  std::unique_ptr<PrinterDeviceContext> CreateDCA(const std::string& driverName, const std::string& deviceName,
                                                  const std::string& devMode) override;

 private:
  Registry& registry_;
  DialogHost& dialogs_;
  RecorderEntryPoints recorder_;
};

}  // namespace q455::driver
