// The scan program's printers on Windows: the default printer and the print
// setup dialog (PrintDlgA), and GDI printing on a printer's device context.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/scan_platform.h"

namespace q455::win32 {

// Whether StretchDIBits may be handed this DIB and source rectangle: a
// BITMAPINFOHEADER of 1, 4, 8, 16, 24 or 32 bits without compression (or
// bit fields with their three masks), its colour table inside `infoSize`,
// the rectangle inside the image, and `bitsSize` holding every row of the
// image (GDI is free to read any row of the DIB it is given).
bool DibFitsStretch(const uint8_t* info, size_t infoSize, size_t bitsSize, int xSource, int ySource, int sourceWidth,
                    int sourceHeight);

class Win32Printers final : public Printers {
 public:
  std::optional<DefaultPrinterInfo> DefaultPrinter() override;
  // Opens on `deviceName` with `devMode` (when it is a whole DEVMODE).
  std::optional<PrinterChoice> PrintSetup(WindowHandle owner, const std::string& deviceName,
                                          const std::string& devMode) override;
  // `devMode` is used when it is a whole DEVMODE, else the printer's own
  // settings.
  std::unique_ptr<PrinterDeviceContext> CreateDCA(const std::string& driverName, const std::string& deviceName,
                                                  const std::string& devMode) override;
};

}  // namespace q455::win32
