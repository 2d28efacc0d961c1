/*
 * Shows a modal box listing each driver file with its version. ShowVersion runs the dialog with a
 * controller that builds the text once on initialization, writes it to the static control on each
 * paint and ends the dialog when OK is clicked.
 */
#include "maintenance/version_box.h"

#include <optional>

#include "maintenance/system_folder.h"
#include "maintenance/version_info.h"

namespace zeb {
namespace {

using q455::ControlKind;
using q455::dialog::kNoId;

}  // namespace

q455::DialogDescription VersionDialog() {
  q455::DialogDescription d;
  d.resourceId = kVersionDialogId;
  d.caption = "ShowVersion";
  d.cx = 225;
  d.cy = 167;
  d.fontName = "MS Sans Serif";
  d.fontPoints = 8;
  d.okButtonId = kVersionOkButton;
  d.controls.push_back({ControlKind::kGroupBox, kNoId, "Version:", 0, 7, 4, 211, 156});
  // Starts empty; OnPaint fills it through this id.
  d.controls.push_back({ControlKind::kStatic, kVersionTextId, "", 0, 16, 17, 193, 112});
  d.controls.push_back({ControlKind::kDefPushButton, kVersionOkButton, "OK", 0, 87, 138, 50, 14});
  return d;
}

std::string VersionText(q455::SystemFolders& folders, q455::FileReader& files) {
  const std::optional<std::string> system = SystemFolder(folders);
  std::string text;
  for (const VersionedFile& file : kVersionedFiles) {
    std::string version;
    if (system) {
      // An empty folder leaves a single backslash before the name; "\\Q455" puts the file one
      // level below the system folder.
      const std::string path = *system + file.folder + "\\" + file.name;
      const std::optional<std::string> bytes = files.ReadLibraryFile(path, kVersionFileLimit);
      if (bytes) version = FileVersionOf(*bytes);
    }
    // Appended even when no version was found, so the box keeps one line per listed file.
    text += file.name;
    text += ":  ";
    text += version;
    text += '\n';
  }
  return text;
}

VersionController::VersionController(q455::MaintenancePlatform& platform) : platform_(platform) {}

bool VersionController::OnInitDialog(q455::DialogWindow& window) {
  (void)window;
  // Reading the files here, not in OnPaint, keeps repaints free of file access.
  text_ = VersionText(platform_.folders, platform_.files);
  return true;
}

void VersionController::OnCommand(q455::DialogWindow& window, int id, int notificationCode) {
  if (id == kVersionOkButton && notificationCode == q455::dialog::kBnClicked) window.EndDialog(q455::dialog::kIdOk);
}

void VersionController::OnPaint(q455::DialogWindow& window) { window.SetDlgItemText(kVersionTextId, text_); }

int32_t ShowVersion(const MaintenanceContext& context) {
  // The controller keeps a reference to the platform, and its text must last as long as the modal
  // loop paints.
  VersionController controller(context.platform);
  context.platform.dialogs.DoModal(VersionDialog(), controller);
  // DoModal's result is not consulted, so the way the box was closed makes no difference.
  return 1;
}

}  // namespace zeb
