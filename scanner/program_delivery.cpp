/*
 * Hands a scanned image to another program by way of a temporary file. DeliverImageToProgram
 * writes the image under an unused numbered name, then either opens it with the destination
 * program or passes it to RunOcr, which waits for the OCR program and, if no output file was
 * chosen, opens the resulting text. Both share the launch path kept in the host dialog.
 */
#include "scanner/program_delivery.h"

#include "outside/fotoquill/image_rw.h"
#include "scanner/string_ids.h"

namespace q455::scanner {
namespace {

// The App Paths value is read into a buffer of 255 bytes.
constexpr size_t kOcrProgramLimit = 254;
// Numbered names are looked for this far; a folder holding all of them
// gets the last one (and its file is replaced).
constexpr int kMaxNumberedNames = 1000000;

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Upper(std::string text) {
  for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

}  // namespace

std::string FreeNumberedName(ScanFiles& files, const std::string& folder, const std::string& prefix,
                             const std::string& extension) {
  std::string path;
  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    path = folder + prefix + std::to_string(n) + extension;
    if (!files.FileExists(path)) break;
  }
  return path;
}

std::string TemporaryImageExtension(const std::string& appPath, uint16_t bitCount, bool useOcr) {
  const std::string upper = Upper(appPath);
  const bool browser = upper.find("IEXPLORE") != std::string::npos || upper.find("NETSCAPE") != std::string::npos;
  // Tested before the depth rule, so a 48-bit image for a browser gets .jpg without OCR but .tif
  // with it.
  if (!useOcr && browser && bitCount > 1) return ".jpg";
  return bitCount == 16 || bitCount == 48 ? ".tif" : ".bmp";
}

bool DeliverImageToProgram(CScanHostDialog& host, const ScanImage& image, bool useOcr) {
  ScanPlatform& platform = host.platform();
  const std::string imagePath = FreeNumberedName(platform.files, platform.files.TempPath(), "scanimage",
                                                 TemporaryImageExtension(host.appPath, image.BitCount(), useOcr));
  CImageRW writer;
  if (!writer.WriteImage(imagePath.c_str(), image.info.data(), image.info.size(), image.bits.get(),
                         image.byteCount)) {
    host.ShowMessage(kMsgTempFileError);
    return false;
  }
  // Must be set before RunOcr, which opens its text file with this path.
  host.launchPath = host.appPath;
  // ShellExecute reports success with a value above 32. A program that fails to start gives a
  // message, but the result is still true because the image was written.
  if (useOcr) {
    RunOcr(host, imagePath);
  } else if (platform.shell.ShellExecuteOpen(platform.shell.GetShortPathNameA(host.launchPath),
                                             platform.shell.GetShortPathNameA(imagePath)) <= 32) {
    host.ShowMessage(kMsgOpenApplicationError);
  }
  return true;
}

void RunOcr(CScanHostDialog& host, const std::string& imagePath) {
  ScanPlatform& platform = host.platform();
  const bool chosen = !host.ocrOutputFile.empty();
  const std::string output =
      chosen ? host.ocrOutputFile : FreeNumberedName(platform.files, platform.files.TempPath(), "AnyPage", ".txt");
  const std::string program =
      platform.registry.ReadString(RegistryHive::kLocalMachine, kOcrAppPathsKey, "", kOcrProgramLimit).value_or("");
  // Creates the output file, or empties a chosen one, before its short path is asked for below:
  // Windows gives short names only for files that exist.
  platform.files.WriteFile(output, "");
  Shell& shell = platform.shell;
  // Waiting for the process to end matters because its output may be opened right afterwards.
  if (!shell.CreateProcessAndWait(
          {shell.GetShortPathNameA(program), shell.GetShortPathNameA(imagePath), "-out", shell.GetShortPathNameA(output)})) {
    host.ShowMessage(kMsgOpenApplicationError, {}, "\n--ABBYY FineReader Sprint");
  }
  if (!chosen && shell.ShellExecuteOpen(shell.GetShortPathNameA(host.launchPath), shell.GetShortPathNameA(output)) <= 32) {
    host.ShowMessage(kMsgOpenApplicationError);
  }
}

}  // namespace q455::scanner
