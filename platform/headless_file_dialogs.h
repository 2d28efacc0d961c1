// The save-file dialog as a dialog of the headless host (or any dialog
// host): a name box (1152), a type list (1136), Save (IDOK) and Cancel, the
// ids the system's dialog gives them, so a dialog script plays it:
//
//   pick 1136 5        choose the fifth type (the hook may rename the name)
//   type 1152 "scan"   type a name (a full path picks another folder)
//   enter              confirm (the hook may refuse: the dialog stays open)
//
// With no script the suggestion is confirmed as it stands. The request's
// checks are made as the system's dialog makes them, on the paths behind
// it: a folder that must exist (else "Path does not exist" and the dialog
// stays open), and a question before an existing file is replaced, which
// the script answers ("answer yes"); unanswered, it keeps its default, no,
// and the dialog stays open, so no file is replaced without a yes.
#pragma once

#include "platform/dialog.h"
#include "platform/file_dialog.h"

namespace q455 {

inline constexpr int kSaveFileDialogId = 1536;
inline constexpr int kFileNameBoxId = 1152;
inline constexpr int kFileTypeListId = 1136;

class HeadlessFileDialogs final : public FileDialogs {
 public:
  HeadlessFileDialogs(DialogHost& dialogs, FileDialogPaths& paths) : dialogs_(dialogs), paths_(paths) {}
  std::optional<SaveFileResult> GetSaveFileNameA(const SaveFileRequest& request, SaveFileHooks& hooks) override;

 private:
  DialogHost& dialogs_;
  FileDialogPaths& paths_;
};

// The descriptions of a "Description|pattern|...||" filter, in order.
std::vector<std::string> FilterDescriptions(const std::string& filter);

}  // namespace q455
