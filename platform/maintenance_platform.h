// The OS facilities the maintenance library uses, handed to its core as one
// bundle. The adapter of each OS supplies the process-wide default.
#pragma once

#include "platform/dialog.h"
#include "platform/file_reader.h"
#include "platform/help_viewer.h"
#include "platform/library_loader.h"
#include "platform/message_box.h"
#include "platform/module_resources.h"
#include "platform/system_folders.h"

namespace q455 {

struct MaintenancePlatform {
  LibraryLoader& loader;
  SystemFolders& folders;
  MessageBoxes& messages;
  DialogHost& dialogs;
  HelpViewer& help;
  FileReader& files;
  ModuleResources& resources;
};

// The real facilities of the OS this library was built for.
MaintenancePlatform& DefaultMaintenancePlatform();

}  // namespace q455
