/*
 * Binds the recorder's spooler, library loader, system folders and file access into one platform,
 * built on first use.
 */
#include "platform/posix/defaults_posix.h"
#include "platform/recorder_platform.h"

namespace q455 {

RecorderPlatform& DefaultRecorderPlatform() {
  static RecorderPlatform platform{posix::DefaultPrinterSpooler(), posix::DefaultLibraryLoader(),
                                   posix::DefaultSystemFolders(), posix::DefaultFileAccess()};
  return platform;
}

}  // namespace q455
