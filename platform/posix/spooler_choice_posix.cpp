#include "platform/posix/spooler_choice_posix.h"

#include <cstdlib>
#include <string_view>

#include "platform/posix/cups_spooler_posix.h"
#include "platform/posix/defaults_posix.h"
#include "platform/posix/fd_spooler_posix.h"

namespace q455::posix {
namespace {

// The setting is read at each OpenPrinterA, not once: the recorder binds the
// default spooler for the life of the process, and a driver host (or a test)
// may change the setting between documents. An unknown value is an error,
// never a fallback to another spooler.
class ChosenSpooler final : public PrinterSpooler {
 public:
  std::unique_ptr<PrinterConnection> OpenPrinterA(const std::string& printerName) override {
    const char* setting = std::getenv("Q455_SPOOLER");
    const std::string_view choice = setting ? setting : "";
    if (choice.empty() || choice == "folder") return FolderPrinterSpooler().OpenPrinterA(printerName);
    if (choice == "cups") return CupsPrinterSpooler().OpenPrinterA(printerName);
    if (choice == "stdout") return StdoutPrinterSpooler().OpenPrinterA(printerName);
    return nullptr;
  }
};

}  // namespace

PrinterSpooler& DefaultPrinterSpooler() {
  static ChosenSpooler spooler;
  return spooler;
}

}  // namespace q455::posix
