#include "scanner/default_destinations.h"

#include "outside/fotoquill/image_rw.h"
#include "scanner/string_ids.h"

namespace q455::scanner {

bool DefaultDestinations::RunSaveDialog(CScanHostDialog& host, bool isDeepImage) {
  ScanFiles& files = host.platform().files;
  const std::string name = "Image" + std::to_string(imageNumber) + (isDeepImage ? ".tif" : ".bmp");
  imageNumber = static_cast<uint16_t>(imageNumber + 1);
  const std::optional<std::string> folder = files.DocumentsFolder();
  const std::string path = folder ? *folder + "\\" + name : name;
  // The file is made now, as the save dialog makes it, so that a name is
  // taken before the scan.
  if (!files.WriteFile(path, "")) {
    host.outputFile.clear();
    host.ShowMessage(kMsgInvalidDirectory);
    return false;
  }
  host.outputFile = path;
  return true;
}

bool DefaultDestinations::RunPrintSetup(CScanHostDialog& host) {
  host.ShowMessage(host.defaultPrinterName.empty() ? kMsgNoPrinter : kMsgPrinterError);
  return false;
}

bool DefaultDestinations::RunOcrOutputDialog(CScanHostDialog& host) {
  host.ShowMessage(kMsgOpenApplicationError);
  return false;
}

bool DefaultDestinations::DeliverToFile(CScanHostDialog& host, const ScanImage& image) {
  ScanFiles& files = host.platform().files;
  bool written = false;
  if (!host.outputFile.empty() && files.FileExists(host.outputFile)) {
    CImageRW writer;
    written = writer.WriteImage(host.outputFile.c_str(), image.info.data(), image.info.size(), image.bits.get(),
                                image.byteCount) != 0;
  }
  if (!written) host.ShowMessage(kMsgWriteFileError);
  return true;
}

bool DefaultDestinations::Print(CScanHostDialog& host, const ScanImage&) {
  host.ShowMessage(kMsgPrinterError);
  return true;
}

bool DefaultDestinations::DeliverToProgram(CScanHostDialog& host, const ScanImage&, bool) {
  host.ShowMessage(kMsgOpenApplicationError);
  return true;
}

}  // namespace q455::scanner
