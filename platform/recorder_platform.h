// The OS facilities the print-job recorder uses, handed to its core as one
// bundle. The adapter of each OS supplies the process-wide default.
#pragma once

#include "platform/library_loader.h"
#include "platform/printer_spooler.h"
#include "platform/system_folders.h"

namespace q455 {

struct RecorderPlatform {
  PrinterSpooler& spooler;
  LibraryLoader& loader;
  SystemFolders& folders;
  FileAccess& files;
};

// The real facilities of the OS this library was built for.
RecorderPlatform& DefaultRecorderPlatform();

}  // namespace q455
