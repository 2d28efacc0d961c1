// The destinations of the program: files through the save dialog, programs
// (directly or through the OCR program) and the printer.
#pragma once

#include <cstdint>

#include "scanner/scan_host_dialog.h"

namespace q455::scanner {

class DefaultDestinations final : public Destinations {
 public:
  bool RunSaveDialog(CScanHostDialog& host, bool isDeepImage) override;
  bool RunPrintSetup(CScanHostDialog& host) override;
  bool RunOcrOutputDialog(CScanHostDialog& host) override;
  bool DeliverToFile(CScanHostDialog& host, const ScanImage& image) override;
  bool Print(CScanHostDialog& host, const ScanImage& image) override;
  bool DeliverToProgram(CScanHostDialog& host, const ScanImage& image, bool useOcr) override;

  // The number the next suggested name carries, from 1 (16-bit).
  uint16_t imageNumber = 1;
};

}  // namespace q455::scanner
