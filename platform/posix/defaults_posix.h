// The process-wide posix adapters, one per port.
#pragma once

#include "platform/file_reader.h"
#include "platform/help_viewer.h"
#include "platform/library_loader.h"
#include "platform/module_resources.h"
#include "platform/printer_spooler.h"
#include "platform/system_folders.h"

namespace q455::posix {

// A reference, so the caller does not own the spooler.
PrinterSpooler& DefaultPrinterSpooler();
LibraryLoader& DefaultLibraryLoader();
SystemFolders& DefaultSystemFolders();
FileAccess& DefaultFileAccess();
// Built on the first call as a function-local static; it keeps no state between reads.
FileReader& DefaultFileReader();
HelpViewer& DefaultHelpViewer();
ModuleResources& DefaultModuleResources();

}  // namespace q455::posix
