// The printer adapter under Wine, printing through Wine's spooler to the
// CUPS queue named by the first argument; the calling script checks that
// the job arrived. Also checks the default printer is that queue (the
// script makes it the default) and that a DIB whose bits are too short for
// it never reaches GDI.
//
//   zorvex_win32_printing_check.exe QUEUE
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/scan_printers_win32.h"

namespace {

int failures = 0;

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++failures;
  }
}

// A bottom-up 8-bit DIB header with a grey colour table.
std::vector<uint8_t> GreyInfo(int32_t width, int32_t height) {
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 8;
  header.biCompression = BI_RGB;
  header.biXPelsPerMeter = header.biYPelsPerMeter = 11811;  // 300 dpi
  std::memcpy(info.data(), &header, sizeof header);
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD grey{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    std::memcpy(info.data() + sizeof header + i * sizeof grey, &grey, sizeof grey);
  }
  return info;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s QUEUE\n", argv[0]);
    return 2;
  }
  const std::string queue = argv[1];
  q455::win32::Win32Printers printers;

  const std::optional<q455::DefaultPrinterInfo> printer = printers.DefaultPrinter();
  Check(printer.has_value(), "no default printer");
  if (printer) {
    Check(printer->deviceName == queue, "the default printer is '" + printer->deviceName + "', not " + queue);
    DEVMODEA mode{};
    std::memcpy(&mode, printer->devMode.data(), std::min(sizeof mode, printer->devMode.size()));
    Check(printer->devMode.size() >= offsetof(DEVMODEA, dmFields) &&
              printer->devMode.size() == size_t{mode.dmSize} + mode.dmDriverExtra,
          "the default printer's DEVMODE is not whole");
  }

  std::unique_ptr<q455::PrinterDeviceContext> dc =
      printers.CreateDCA("winspool", queue, printer ? printer->devMode : std::string());
  Check(dc != nullptr, "no device context for " + queue);
  Check(printers.CreateDCA("winspool", "No such Q455 printer", "") == nullptr,
        "a device context for a printer that does not exist");
  if (!dc) return 1;

  using DC = q455::PrinterDeviceContext;
  const int dpiX = dc->GetDeviceCaps(DC::kLogPixelsX), dpiY = dc->GetDeviceCaps(DC::kLogPixelsY);
  const int width = dc->GetDeviceCaps(DC::kHorzRes), height = dc->GetDeviceCaps(DC::kVertRes);
  Check(dpiX > 0 && dpiY > 0 && width > 0 && height > 0, "the printer has no resolution or printable area");

  // 300 x 240 pixels, rows 4-byte aligned already; three strips of 80 rows.
  const int32_t imageWidth = 300, imageHeight = 240;
  const std::vector<uint8_t> info = GreyInfo(imageWidth, imageHeight);
  std::vector<uint8_t> bits(static_cast<size_t>(imageWidth) * imageHeight);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>((i % imageWidth) * 255 / imageWidth);

  Check(dc->StartDocA("ZorvexScan-Q455MF picture") > 0, "StartDoc failed");
  Check(dc->StartPage() > 0, "StartPage failed");
  const int stripRows = imageHeight / 3, stripHeight = stripRows * dpiY / 300;
  for (int i = 1; i <= 3; ++i) {
    const int drawn =
        dc->StretchDIBits(0, stripHeight * (3 - i), imageWidth * dpiX / 300, stripHeight, 0, stripRows * (i - 1),
                          imageWidth, stripRows, bits.data(), bits.size(), info.data(), info.size());
    Check(drawn > 0, "strip " + std::to_string(i) + " drew nothing");
  }
  // One byte short of the image, a rectangle beyond it, a colour table cut
  // off: refused before GDI.
  Check(dc->StretchDIBits(0, 0, 10, 10, 0, 0, 10, 10, bits.data(), bits.size() - 1, info.data(), info.size()) == 0,
        "short bits were drawn");
  Check(dc->StretchDIBits(0, 0, 10, 10, 0, 200, 10, 41, bits.data(), bits.size(), info.data(), info.size()) == 0,
        "a rectangle beyond the image was drawn");
  Check(dc->StretchDIBits(0, 0, 10, 10, 0, 0, 10, 10, bits.data(), bits.size(), info.data(), info.size() - 4) == 0,
        "a DIB with a cut colour table was drawn");
  Check(dc->EndPage() > 0, "EndPage failed");
  Check(dc->EndDoc() > 0, "EndDoc failed");
  dc.reset();
  if (failures == 0) std::printf("printed %dx%d dots at %dx%d dpi to %s\n", width, height, dpiX, dpiY, queue.c_str());
  return failures == 0 ? 0 : 1;
}
