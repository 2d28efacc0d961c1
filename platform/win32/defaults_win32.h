// The process-wide Windows adapters, one per port.
#pragma once

#include "platform/dialog.h"
#include "platform/file_reader.h"
#include "platform/help_viewer.h"
#include "platform/library_loader.h"
#include "platform/module_resources.h"
#include "platform/message_box.h"
#include "platform/printer_spooler.h"
#include "platform/system_folders.h"

namespace q455::win32 {

PrinterSpooler& DefaultPrinterSpooler();
LibraryLoader& DefaultLibraryLoader();
SystemFolders& DefaultSystemFolders();
FileAccess& DefaultFileAccess();
FileReader& DefaultFileReader();
HelpViewer& DefaultHelpViewer();
ModuleResources& DefaultModuleResources();

// From q455_dialogs_win32. The dialog host takes its bitmaps from the module
// (DLL or program) this code is linked into; message boxes are owned by the
// calling thread's active window.
DialogHost& DefaultDialogHost();
MessageBoxes& DefaultMessageBoxes();

}  // namespace q455::win32
