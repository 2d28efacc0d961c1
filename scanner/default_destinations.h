// The destinations this build of the program delivers to. Files are saved
// under the suggested name ("Image<n>") in the documents folder, written by
// Fotoquill; printing and handing images to programs are not in this build
// yet and say so with their error messages instead of pretending.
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
