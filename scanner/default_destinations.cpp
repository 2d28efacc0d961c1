/*
 * Connects the Destinations interface to the functions that show the dialogs, print and start
 * programs. Only writing to a file is done here, through CImageRW, and the one piece of state is
 * the image number passed to the save dialog.
 */
#include "scanner/default_destinations.h"

#include "outside/fotoquill/image_rw.h"
#include "scanner/image_printing.h"
#include "scanner/program_delivery.h"
#include "scanner/save_dialog.h"
#include "scanner/string_ids.h"

namespace q455::scanner {

bool DefaultDestinations::RunSaveDialog(CScanHostDialog& host, bool isDeepImage) {
  return RunImageSaveDialog(host, isDeepImage, imageNumber);
}

// The scanner:: prefix picks the free function; without it the name would find this member, which
// would call itself without end.
bool DefaultDestinations::RunPrintSetup(CScanHostDialog& host) { return scanner::RunPrintSetup(host); }

bool DefaultDestinations::RunOcrOutputDialog(CScanHostDialog& host) { return scanner::RunOcrOutputDialog(host); }

bool DefaultDestinations::DeliverToFile(CScanHostDialog& host, const ScanImage& image) {
  ScanFiles& files = host.platform().files;
  bool written = false;
  // An empty name, a file that does not exist and a failed write all end in the same message.
  if (!host.outputFile.empty() && files.FileExists(host.outputFile)) {
    CImageRW writer;
    written = writer.WriteImage(host.outputFile.c_str(), image.info.data(), image.info.size(), image.bits.get(),
                                image.byteCount) != 0;
  }
  if (!written) host.ShowMessage(kMsgWriteFileError);
  return true;
}

bool DefaultDestinations::Print(CScanHostDialog& host, const ScanImage& image) {
  PrintImage(host, image);
  return true;
}

bool DefaultDestinations::DeliverToProgram(CScanHostDialog& host, const ScanImage& image, bool useOcr) {
  return DeliverImageToProgram(host, image, useOcr);
}

}  // namespace q455::scanner
