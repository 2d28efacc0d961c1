/*
 * Assembles one RecorderPlatform from the default Windows ports on first use and returns the same
 * object after that.
 */
#include "platform/recorder_platform.h"
#include "platform/win32/defaults_win32.h"

namespace q455 {

RecorderPlatform& DefaultRecorderPlatform() {
  static RecorderPlatform platform{win32::DefaultPrinterSpooler(), win32::DefaultLibraryLoader(),
                                   win32::DefaultSystemFolders(), win32::DefaultFileAccess()};
  return platform;
}

}  // namespace q455
