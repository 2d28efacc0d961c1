/*
 * Builds one MaintenancePlatform from the default Windows ports on the first call and returns a
 * reference to that same object on later calls.
 */
#include "platform/maintenance_platform.h"
#include "platform/win32/defaults_win32.h"

namespace q455 {

MaintenancePlatform& DefaultMaintenancePlatform() {
  static MaintenancePlatform platform{win32::DefaultLibraryLoader(), win32::DefaultSystemFolders(),
                                      win32::DefaultMessageBoxes(),  win32::DefaultDialogHost(),
                                      win32::DefaultHelpViewer(),    win32::DefaultFileReader(), win32::DefaultModuleResources()};
  return platform;
}

}  // namespace q455
