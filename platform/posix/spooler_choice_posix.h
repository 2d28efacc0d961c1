// The host's spoolers that DefaultPrinterSpooler() chooses from by the
// setting Q455_SPOOLER, read at each OpenPrinterA: unset, empty or "folder"
// is the folder spooler (the embedded default), "cups" the CUPS spooler,
// "stdout" the process's standard output (fd_spooler_posix.h), and any other
// value opens no printer at all.
#pragma once

#include "platform/printer_spooler.h"

namespace q455::posix {

// Printer P is the folder <root>/printers/P (spooler_posix.cpp).
PrinterSpooler& FolderPrinterSpooler();

}  // namespace q455::posix
