// zorvex-scan: the scan program on the host, against a SANE scanner.
//
//   zorvex-scan [--device SANE-DEVICE] [--pages N] [--script FILE]
//
// Runs the program as it runs on Windows, with the settings of the root's
// registry file, headless: dialogs follow the script when one is given and
// are confirmed as suggested otherwise. Prints one line per page.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "driver/host_printers.h"
#include "driver/recorder_entry_points.h"
#include "outside/scanbridge/twain_driver.h"
#include "outside/scanbridge/twain_driver_sane.h"
#include "platform/code_page.h"
#include "platform/dialog_script.h"
#include "platform/headless_dialog_host.h"
#include "platform/posix/scan_platform_posix.h"
#include "scanner/default_destinations.h"
#include "scanner/zorvex_program.h"

namespace {

using namespace q455;
using namespace q455::scanner;

constexpr const char* kUsage =
    "usage: zorvex-scan [--device SANE-DEVICE] [--pages N] [--script FILE]\n"
    "  --device  the SANE device to scan from (default: the one the root's source table names)\n"
    "  --pages   scan at most N pages of a feeder batch\n"
    "  --script  a dialog script playing the person at the program's dialogs\n";

// Says what happens to each page, then lets the destinations deliver it.
class ReportingDestinations final : public Destinations {
 public:
  // Holds only a reference, so the wrapped destinations must outlive this object; main declares
  // them first, which makes them the last of the two to be destroyed.
  explicit ReportingDestinations(Destinations& inner) : inner_(inner) {}
  bool RunSaveDialog(CScanHostDialog& host, bool deep) override { return inner_.RunSaveDialog(host, deep); }
  bool RunPrintSetup(CScanHostDialog& host) override { return inner_.RunPrintSetup(host); }
  bool RunOcrOutputDialog(CScanHostDialog& host) override { return inner_.RunOcrOutputDialog(host); }
  // The page is reported before the inner call, so it is counted and printed even when the
  // delivery then returns false. The result of the inner call goes back to the caller unchanged.
  // Print and DeliverToProgram keep the same order.
  bool DeliverToFile(CScanHostDialog& host, const ScanImage& image) override {
    Report(image, "file " + host.outputFile);
    return inner_.DeliverToFile(host, image);
  }
  bool Print(CScanHostDialog& host, const ScanImage& image) override {
    Report(image, "printer " + host.defaultPrinterName);
    return inner_.Print(host, image);
  }
  bool DeliverToProgram(CScanHostDialog& host, const ScanImage& image, bool useOcr) override {
    Report(image, std::string(useOcr ? "OCR, then program " : "program ") + host.appPath);
    return inner_.DeliverToProgram(host, image, useOcr);
  }
  // Public because main reads it for the closing line once the program has returned.
  int pages = 0;

 private:
  void Report(const ScanImage& image, const std::string& where) {
    ++pages;
    // Converts pixels per metre to dots per inch at 0.0254 m to the inch; adding 0.5 before the
    // cast rounds to nearest. For example, 11811 gives 299.9994, then 300.4994, and is printed as
    // 300 rather than 299.
    const int dpi = static_cast<int>(image.XPelsPerMeter() * 0.0254 + 0.5);
    std::cout << "page " << pages << ": " << image.Width() << " x " << image.Height() << ", " << image.BitCount()
              << " bits per pixel, " << dpi << " dpi -> " << where << std::endl;
  }
  Destinations& inner_;
};

// Remembers whether the data source opened, for the closing line.
class WatchedDriver final : public CTwainDriver {
 public:
  explicit WatchedDriver(std::string* opened) : opened_(opened) {}
  // The name is stored only on a nonzero result, so a failed attempt leaves the string as it was,
  // and a later success replaces an earlier name.
  int OpenDS(const char* name) override {
    const int ok = CTwainDriver::OpenDS(name);
    if (ok) *opened_ = name;
    return ok;
  }

 private:
  // Points at a string owned by main, since main hands the driver over through a factory and keeps
  // no pointer to ask afterwards.
  std::string* opened_;
};

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> device;
  std::optional<int> pages;
  std::optional<std::string> scriptPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and moves the loop's own index past it, so the loop does not read
    // the value again as an option. Returns nothing when the option is the last argument.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    std::optional<std::string> v;
    // The short circuit calls value() only for the three options that take one; an unknown
    // argument consumes nothing and reaches the last branch. From here on, v is set in each of the
    // three option branches.
    if ((arg == "--device" || arg == "--pages" || arg == "--script") && !(v = value())) {
      std::cerr << "zorvex-scan: " << arg << " needs a value\n" << kUsage;
      return 2;
    }
    if (arg == "--device") {
      device = *v;
    } else if (arg == "--pages") {
      char* end = nullptr;
      const long n = std::strtol(v->c_str(), &end, 10);
      // A number with a tail, such as "12x", leaves end at the "x" and is refused. A number too
      // large for long comes back clamped to the limit of long and fails the range check, so the
      // cast below only sees 1 to 100000.
      if (v->empty() || *end != '\0' || n < 1 || n > 100000) {
        std::cerr << "zorvex-scan: --pages wants a number from 1 to 100000, not \"" << *v << "\"\n";
        return 2;
      }
      pages = static_cast<int>(n);
    } else if (arg == "--script") {
      scriptPath = *v;
    } else {
      std::cerr << "zorvex-scan: unknown argument \"" << arg << "\"\n" << kUsage;
      return 2;
    }
  }

  DialogScript script;
  std::optional<std::string> scriptError;
  if (scriptPath) {
    ParsedDialogScript parsed = LoadDialogScriptFile(*scriptPath);
    if (parsed.error) scriptError = "dialog script: " + Describe(*parsed.error);
    script = std::move(parsed.script);
  }
  HeadlessDialogHost dialogs(std::move(script), std::cerr);
  // Ends with 2, like a bad argument, before the scan program is started.
  if (scriptError) {
    std::cerr << "zorvex-scan: " << *scriptError << "\n";
    return 2;
  }
  // Must come before RunZorvexMfp, which does the scanning. An option that was not given is passed
  // as an empty optional.
  scanbridge::SetHostOverrides(device, pages);

  posix::HostScanPlatform host(dialogs, [](Registry& registry, DialogHost& dialogHost) {
    return std::make_unique<driver::HostPrinters>(registry, dialogHost, driver::LinkedPelo32());
  });
  EmbeddedStringTable strings;
  DefaultDestinations destinations;
  ReportingDestinations reporting(destinations);
  std::string opened;
  const int code = RunZorvexMfp(
      host.platform(), strings, SystemCodePage(), [&] { return std::make_unique<WatchedDriver>(&opened); },
      reporting, "ZorvexMFP");
  // This is tested before the program's own exit code, so a run in which no source opened ends
  // with 1 whatever code holds.
  if (opened.empty()) {
    std::cerr << "zorvex-scan: no data source opened (another instance running, no scanner in the source table "
                 "of the root, or the scanner did not open)\n";
    return 1;
  }
  std::cout << reporting.pages << (reporting.pages == 1 ? " page" : " pages") << " from \"" << opened << "\"\n";
  // A failure recorded by the dialog host overrides the program's code, so a run that returned 0
  // still ends with 1.
  return dialogs.failed() ? 1 : code;
}
