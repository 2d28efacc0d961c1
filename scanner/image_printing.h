// Printing a scanned image on one page: at the scanner's resolution
// converted to the printer's, reduced to the printable area when it is too
// large, drawn in horizontal strips of bounded size.
#pragma once

#include <cstdint>
#include <optional>

#include "scanner/scan_host_dialog.h"

namespace q455::scanner {

// Where the image goes on paper and how it is cut.
struct PrintPlan {
  int32_t width = 0, height = 0;  // size on paper in printer dots
  uint32_t strips = 0;            // n
  int32_t stripHeight = 0;        // s: dots on paper per strip (the last takes what is left)
  int32_t stripRows = 0;          // image rows per strip (the last takes what is left)
};

// The plan for an image of `bitCount` bits per pixel on a printer of the
// given resolution and printable area; no value for a depth that is not
// printed (48 bits, and depths other than 1, 8 and 24).
std::optional<PrintPlan> PlanPrint(int32_t imageWidth, int32_t imageHeight, uint16_t bitCount,
                                   int32_t xPelsPerMeter, int32_t yPelsPerMeter, int printerDpiX, int printerDpiY,
                                   int printableWidth, int printableHeight);

inline constexpr char kPrintDocumentName[] = "ZorvexScan-Q455MF picture";

// Destination "2" before the transfer: the print setup dialog on the
// default printer and a device context for the choice. False (message 10
// without a default printer, 11 when no device context) cancels the
// transfer.
bool RunPrintSetup(CScanHostDialog& host);

// Prints the image on `printerDC` and deletes it; message 11 when a step
// fails. A 48-bit image is not printed.
void PrintImage(CScanHostDialog& host, const ScanImage& image);

}  // namespace q455::scanner
