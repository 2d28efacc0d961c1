#include "scanner/image_printing.h"

#include <algorithm>

#include "scanner/string_ids.h"

namespace q455::scanner {
namespace {

// Bytes of image data one strip may carry, by depth.
struct StripLimit {
  uint16_t bitCount;
  uint64_t bytes;
};
constexpr StripLimit kStripLimits[] = {{1, 2000000}, {8, 5000000}, {24, 10000000}};

uint64_t RowBytes(int32_t width, uint16_t bitCount) {
  return (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
}

}  // namespace

std::optional<PrintPlan> PlanPrint(int32_t imageWidth, int32_t imageHeight, uint16_t bitCount,
                                   int32_t xPelsPerMeter, int32_t yPelsPerMeter, int printerDpiX, int printerDpiY,
                                   int printableWidth, int printableHeight) {
  const StripLimit* limit = nullptr;
  for (const StripLimit& l : kStripLimits) {
    if (l.bitCount == bitCount) limit = &l;
  }
  if (limit == nullptr || imageWidth <= 0 || imageHeight <= 0 || printableWidth <= 0 || printableHeight <= 0) {
    return std::nullopt;
  }
  // An image without a resolution is printed at the printer's.
  const double imageDpiX = xPelsPerMeter > 0 ? xPelsPerMeter * 0.0254 : printerDpiX;
  const double imageDpiY = yPelsPerMeter > 0 ? yPelsPerMeter * 0.0254 : printerDpiY;
  const double fullWidth = imageWidth * static_cast<double>(printerDpiX) / imageDpiX;
  const double fullHeight = imageHeight * static_cast<double>(printerDpiY) / imageDpiY;
  // Sizes far beyond any paper are cut to it before they become integers.
  double width = std::min(fullWidth, 1e9), height = std::min(fullHeight, 1e9);
  width = static_cast<double>(static_cast<int64_t>(width));
  height = static_cast<double>(static_cast<int64_t>(height));
  if (width > printableWidth || height > printableHeight) {
    const double rx = width / printableWidth, ry = height / printableHeight;
    if (rx > ry) {
      width = printableWidth;
      height = static_cast<double>(static_cast<int64_t>(height / rx));
    } else {
      width = static_cast<double>(static_cast<int64_t>(width / ry));
      height = printableHeight;
    }
  }
  PrintPlan plan;
  plan.width = static_cast<int32_t>(width);
  plan.height = static_cast<int32_t>(height);
  if (plan.width <= 0 || plan.height <= 0) return std::nullopt;
  // n = (height x row bytes) / limit + 1, in 64 bits so that no size wraps;
  // never more strips than image rows or printed rows, so none is empty.
  const uint64_t n = static_cast<uint64_t>(imageHeight) * RowBytes(imageWidth, bitCount) / limit->bytes + 1;
  plan.strips = static_cast<uint32_t>(std::min<uint64_t>({n, static_cast<uint64_t>(imageHeight),
                                                          static_cast<uint64_t>(plan.height)}));
  plan.stripHeight = plan.height / static_cast<int32_t>(plan.strips);
  plan.stripRows = imageHeight / static_cast<int32_t>(plan.strips);
  return plan;
}

bool RunPrintSetup(CScanHostDialog& host) {
  ScanPlatform& platform = host.platform();
  if (host.defaultPrinterName.empty()) {
    host.ShowMessage(kMsgNoPrinter);
    return false;
  }
  std::optional<PrinterChoice> choice =
      platform.printers.PrintSetup(host.FindPanelWindow(), host.defaultPrinterName, host.printerDevMode);
  if (!choice) {
    host.printerDC.reset();
    return false;
  }
  host.printerDevMode = choice->devMode;
  host.printerDC = platform.printers.CreateDCA(choice->driverName, choice->deviceName, host.printerDevMode);
  if (!host.printerDC) {
    host.ShowMessage(kMsgPrinterError);
    return false;
  }
  return true;
}

void PrintImage(CScanHostDialog& host, const ScanImage& image) {
  std::unique_ptr<PrinterDeviceContext> dc = std::move(host.printerDC);
  if (!dc) {
    host.ShowMessage(kMsgPrinterError);
    return;
  }
  if (image.BitCount() == 48) return;
  const std::optional<PrintPlan> plan =
      PlanPrint(image.Width(), image.Height(), image.BitCount(), image.XPelsPerMeter(), image.YPelsPerMeter(),
                dc->GetDeviceCaps(PrinterDeviceContext::kLogPixelsX), dc->GetDeviceCaps(PrinterDeviceContext::kLogPixelsY),
                dc->GetDeviceCaps(PrinterDeviceContext::kHorzRes), dc->GetDeviceCaps(PrinterDeviceContext::kVertRes));
  bool ok = plan.has_value() && dc->StartDocA(kPrintDocumentName) > 0 && dc->StartPage() > 0;
  if (ok) {
    const int32_t n = static_cast<int32_t>(plan->strips);
    // Strip 1 holds the bottom of the image and lands at the bottom of the
    // printed area. The last (top) strip also takes the image rows and the
    // printed rows the divisions leave over, so no image row is lost and the
    // strips below it move down by the printed rows it gained.
    const int32_t leftover = plan->height - plan->stripHeight * n;
    for (int32_t i = 1; ok && i <= n; ++i) {
      const int32_t sourceY = plan->stripRows * (i - 1);
      const int32_t sourceRows = i < n ? plan->stripRows : image.Height() - sourceY;
      const int32_t destY = i < n ? plan->stripHeight * (n - i) + leftover : 0;
      const int32_t destRows = i < n ? plan->stripHeight : plan->stripHeight + leftover;
      ok = dc->StretchDIBits(0, destY, plan->width, destRows, 0, sourceY, image.Width(), sourceRows, image.bits.get(),
                             image.byteCount, image.info.data(), image.info.size()) > 0;
    }
  }
  ok = ok && dc->EndPage() > 0 && dc->EndDoc() > 0;
  if (!ok) host.ShowMessage(kMsgPrinterError);
}

}  // namespace q455::scanner
