#include <cstdlib>
#include <iostream>
#include <memory>

#include "platform/headless_dialog_host.h"
#include "platform/maintenance_platform.h"
#include "platform/posix/defaults_posix.h"

namespace q455 {
namespace {

// Dialogs on the host run headless; Q455_DIALOG_SCRIPT may name the script
// that plays the user. A script that cannot be used cancels every dialog
// rather than confirming what nobody chose.
HeadlessDialogHost& DefaultDialogHost() {
  static const std::unique_ptr<HeadlessDialogHost> host = [] {
    const char* path = std::getenv("Q455_DIALOG_SCRIPT");
    if (path == nullptr || path[0] == '\0') return std::make_unique<HeadlessDialogHost>(DialogScript{}, std::cerr);
    ParsedDialogScript parsed = LoadDialogScriptFile(path);
    auto h = std::make_unique<HeadlessDialogHost>(std::move(parsed.script), std::cerr);
    if (parsed.error) h->FailRun("dialog script: " + Describe(*parsed.error));
    return h;
  }();
  return *host;
}

}  // namespace

MaintenancePlatform& DefaultMaintenancePlatform() {
  static MaintenancePlatform platform{posix::DefaultLibraryLoader(), posix::DefaultSystemFolders(),
                                      DefaultDialogHost(),           DefaultDialogHost(),
                                      posix::DefaultHelpViewer(),    posix::DefaultFileReader()};
  return platform;
}

}  // namespace q455
