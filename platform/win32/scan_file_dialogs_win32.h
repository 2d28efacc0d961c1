// The save-file dialog port on Windows: GetSaveFileNameA, explorer style,
// with a hook procedure that hands the type change and the confirmation to
// the caller's hooks.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_dialog.h"

namespace q455::win32 {

// A "Description|pattern|...||" filter in the dialog's form: every "|"
// becomes a NUL, and the text ends in two NULs whatever the filter's end.
std::string NulSeparatedFilter(std::string_view filter);

// The path the dialog returned, split at its last separator into the folder
// (without a trailing separator: "C:" for a file at the root) and the name.
void SplitDialogPath(const std::string& path, std::string& folder, std::string& name);

class Win32FileDialogs final : public FileDialogs {
 public:
  // The name box holds up to MAX_PATH * 4 characters: full paths are kept,
  // never cut.
  std::optional<SaveFileResult> GetSaveFileNameA(const SaveFileRequest& request, SaveFileHooks& hooks) override;
};

}  // namespace q455::win32
