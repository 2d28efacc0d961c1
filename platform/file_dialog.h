// Port: the common save-file dialog (GetSaveFileNameA, explorer style,
// with a hook procedure for the type change and the confirmation).
#pragma once

#include <optional>
#include <string>

#include "platform/window_messages.h"

namespace q455 {

struct SaveFileRequest {
  // The dialog's filter in the "Description|pattern|...||" form; types are
  // numbered from 1 in their order.
  std::string filter;
  int filterIndex = 1;
  std::string defaultExtension;  // without the dot; empty: none
  std::string fileName;          // the name box's text when the dialog opens
  std::string initialFolder;     // empty: the current directory
  WindowHandle owner = kNoWindow;
  bool overwritePrompt = false;  // replacing an existing file is confirmed
  bool pathMustExist = false;
  // The dialog takes the system's menu font for itself and its controls and
  // comes to the foreground when it opens.
  bool menuFontAndForeground = false;
};

// The hook's notifications, on the thread that shows the dialog.
class SaveFileHooks {
 public:
  virtual ~SaveFileHooks() = default;
  // The user picked type `index`; `name` is the name box's text. The new
  // text of the name box, or no value to leave it.
  virtual std::optional<std::string> OnTypeChange(const std::string& name, int index) {
    (void)name, (void)index;
    return std::nullopt;
  }
  // The user confirmed `name` in `folder` (no trailing separator) with type
  // `index`: true accepts it, false keeps the dialog open.
  virtual bool OnFileNameOk(const std::string& folder, const std::string& name, int index) {
    (void)folder, (void)name, (void)index;
    return true;
  }
};

struct SaveFileResult {
  std::string path;  // the folder and the name as the dialog composed them
  int filterIndex = 1;
};

// What a dialog asks of the files behind it, in the paths it composes.
class FileDialogPaths {
 public:
  virtual ~FileDialogPaths() = default;
  virtual bool FileExists(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
};

// The texts of the system dialog's own boxes, as Wine's dialog shows them
// under the dialog's caption: the question before an existing file is
// replaced (yes and no, warning icon), and the refusal of a folder that
// does not exist (OK, warning icon).
inline constexpr const char* kReplaceQuestion = "File already exists.\nDo you want to replace it?";
inline constexpr const char* kPathMissing = "Path does not exist";

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Shows the dialog; no value when it was cancelled or could not be shown.
  virtual std::optional<SaveFileResult> GetSaveFileNameA(const SaveFileRequest& request, SaveFileHooks& hooks) = 0;
};

}  // namespace q455
