/*
 * Runs a save-file prompt as an ordinary dialog on whichever dialog host it was given. The request
 * fills the controls, a controller reacts to type changes and OK, and the hooks may rename or
 * refuse the file. An accepted choice is stored in the controller and read back once the modal
 * loop has returned, so the controller must live through that whole call.
 */
#include "platform/headless_file_dialogs.h"

#include "platform/message_box.h"

namespace q455 {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A name with a folder of its own: a full path ("C:\x", "\x", "/x").
bool IsFullPath(const std::string& name) {
  // The size test keeps name[2] in range; "C:x" has no separator there and so counts as relative.
  return (!name.empty() && IsSeparator(name[0])) || (name.size() > 2 && name[1] == ':' && IsSeparator(name[2]));
}

class SaveFileController final : public DialogController {
 public:
  SaveFileController(const SaveFileRequest& request, SaveFileHooks& hooks, FileDialogPaths& paths)
      : request_(request), hooks_(hooks), paths_(paths) {}

  bool OnInitDialog(DialogWindow& window) override {
    for (const std::string& description : FilterDescriptions(request_.filter)) {
      window.ComboAddString(kFileTypeListId, description);
    }
    // The request counts filters from 1 and the combo box from 0, so filter 5 is row 4; the
    // handlers below add the 1 back.
    window.ComboSetCurSel(kFileTypeListId, request_.filterIndex - 1);
    window.SetDlgItemText(kFileNameBoxId, request_.fileName);
    return true;
  }

  void OnCommand(DialogWindow& window, int id, int code) override {
    if (id != kFileTypeListId || code != dialog::kCbnSelChange) return;
    const int index = window.ComboGetCurSel(kFileTypeListId) + 1;
    // An empty optional from the hook leaves the typed name as it is.
    if (std::optional<std::string> name = hooks_.OnTypeChange(window.GetDlgItemText(kFileNameBoxId), index)) {
      window.SetDlgItemText(kFileNameBoxId, *name);
    }
  }

  void OnOk(DialogWindow& window) override {
    std::string name = window.GetDlgItemText(kFileNameBoxId);
    // An empty name returns without EndDialog, so the dialog stays open.
    if (name.empty()) return;
    std::string folder = request_.initialFolder;
    if (IsFullPath(name) || name.find_first_of("\\/") != std::string::npos) {
      const size_t cut = name.find_last_of("\\/");
      // A relative folder is joined to the initial one: "sub\scan" with "C:\out" gives folder
      // "C:\out\sub" and name "scan".
      folder = IsFullPath(name) ? name.substr(0, cut) : (folder.empty() ? "" : folder + "\\") + name.substr(0, cut);
      name = name.substr(cut + 1);
      if (name.empty()) return;
    }
    // The system's dialog adds the default extension to a name without one.
    if (!request_.defaultExtension.empty() && name.find('.') == std::string::npos) {
      name += "." + request_.defaultExtension;
    }
    const std::string path = folder.empty() ? name : folder + "\\" + name;
    // The system's checks come before the hook's: a folder that must exist,
    // then the question before an existing file is replaced. The dialog
    // stays open after either refusal.
    if (request_.pathMustExist && !folder.empty() && !paths_.FolderExists(folder)) {
      window.MessageBoxA(kPathMissing, window.GetWindowText(), message_box::kOk | message_box::kIconWarning);
      return;
    }
    if (request_.overwritePrompt && paths_.FileExists(path) &&
        window.MessageBoxA(kReplaceQuestion, window.GetWindowText(),
                           message_box::kYesNo | message_box::kIconWarning | message_box::kDefaultButton2) !=
            message_box::kIdYes) {
      return;
    }
    const int index = window.ComboGetCurSel(kFileTypeListId) + 1;
    if (!hooks_.OnFileNameOk(folder, name, index)) return;
    // Set only after every check has passed, and before the dialog ends, because the caller reads
    // it when DoModal returns.
    result = SaveFileResult{path, index};
    window.EndDialog(dialog::kIdOk);
  }

  std::optional<SaveFileResult> result;

 private:
  const SaveFileRequest& request_;
  SaveFileHooks& hooks_;
  FileDialogPaths& paths_;
};

}  // namespace

// Fields alternate between description and pattern, so the even ones are kept. "A|*.a|B|*.b||"
// gives "A" and "B": the empty field 4 ends the list. An empty filter gives no descriptions.
std::vector<std::string> FilterDescriptions(const std::string& filter) {
  std::vector<std::string> descriptions;
  size_t start = 0;
  for (size_t field = 0;; ++field) {
    const size_t bar = filter.find('|', start);
    const std::string part = filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (field % 2 == 0) {
      if (part.empty()) break;
      descriptions.push_back(part);
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return descriptions;
}

std::optional<SaveFileResult> HeadlessFileDialogs::GetSaveFileNameA(const SaveFileRequest& request,
                                                                    SaveFileHooks& hooks) {
  DialogDescription d;
  d.resourceId = kSaveFileDialogId;
  d.caption = "Save As";
  d.cx = 280;
  d.cy = 80;
  d.controls = {
      {ControlKind::kStatic, dialog::kNoId, "File &name:", 0, 7, 10, 50, 8},
      {ControlKind::kEdit, kFileNameBoxId, "", 0, 60, 8, 150, 12},
      {ControlKind::kStatic, dialog::kNoId, "Save as &type:", 0, 7, 28, 50, 8},
      {ControlKind::kComboBox, kFileTypeListId, "", 0, 60, 26, 150, 100},
      {ControlKind::kDefPushButton, dialog::kIdOk, "&Save", 0, 220, 8, 50, 14},
      {ControlKind::kPushButton, dialog::kIdCancel, "Cancel", 0, 220, 26, 50, 14},
  };
  SaveFileController controller(request, hooks, paths_);
  // Any result other than OK, such as Cancel or a forced close, means no file was chosen.
  if (dialogs_.DoModal(d, controller) != dialog::kIdOk) return std::nullopt;
  return controller.result;
}

}  // namespace q455
