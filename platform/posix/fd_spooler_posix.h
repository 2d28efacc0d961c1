// A spooler whose printer is one open file descriptor: a CUPS filter's
// standard output. Every printer name opens (the name means nothing here:
// the descriptor is the printer). Each document is held in an unnamed
// temporary file in $TMPDIR (else /tmp) and copied to the descriptor only
// when it ends well, so an aborted or unended document writes nothing, and
// a document whose copy fails ends in failure.
#pragma once

#include <memory>

#include "platform/printer_spooler.h"

namespace q455::posix {

// The spooler of standard output, chosen by Q455_SPOOLER=stdout.
PrinterSpooler& StdoutPrinterSpooler();
// A spooler of its own on `fd`, which stays the caller's (never closed here).
std::unique_ptr<PrinterSpooler> MakeFdPrinterSpooler(int fd);

}  // namespace q455::posix
