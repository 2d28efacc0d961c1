// The version box (dialog 106): the file versions of the printer driver's
// five files, one line each, "name:  version\n", in a static control that
// is filled on every paint. The box is shown in English only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "maintenance/maintenance_context.h"
#include "platform/dialog.h"
#include "platform/file_reader.h"
#include "platform/system_folders.h"

namespace zeb {

inline constexpr int kVersionDialogId = 106;
inline constexpr int kVersionTextId = 1153;
inline constexpr int kVersionOkButton = 1151;

// A file read for its version is never larger than this; a larger one
// shows no version.
inline constexpr size_t kVersionFileLimit = size_t{64} << 20;

// A file of the list: its name as the box shows it and the folder it lies
// in, appended to the system folder (empty: the system folder itself).
struct VersionedFile {
  const char* name;
  const char* folder;
};
inline constexpr std::array<VersionedFile, 5> kVersionedFiles = {{
    {"Pelo.drv", ""},
    {"ZebAdv32.dll", ""},
    {"Pelomon.dll", ""},
    {"Pelo32.dll", ""},
    {"Pelodpp.dll", "\\Q455"},
}};

q455::DialogDescription VersionDialog();

// The box's text: every file of the list with the FileVersion its library
// file carries, empty for a file that is missing or has none (for every
// file when the system folder is unknown).
std::string VersionText(q455::SystemFolders& folders, q455::FileReader& files);

class VersionController final : public q455::DialogController {
 public:
  explicit VersionController(q455::MaintenancePlatform& platform);

  bool OnInitDialog(q455::DialogWindow& window) override;
  void OnCommand(q455::DialogWindow& window, int id, int notificationCode) override;
  void OnPaint(q455::DialogWindow& window) override;

 private:
  q455::MaintenancePlatform& platform_;
  std::string text_;  // built when the box opens
};

// Shows the box until it is closed, in any way; always 1.
int32_t ShowVersion(const MaintenanceContext& context);

}  // namespace zeb
