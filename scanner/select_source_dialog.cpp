/*
 * Describes the hidden host window and runs the dialog for choosing a data source. The constructor
 * refills the host's sourceNames, OnInitDialog lists them and preselects one, and OnOk stores the
 * choice in the host's sourceName and in "source.dat". The host is held by reference and must
 * outlive the dialog.
 */
#include "scanner/select_source_dialog.h"

#include <cstring>

#include "scanner/scan_host_dialog.h"
#include "scanner/scan_settings.h"

namespace q455::scanner {

DialogDescription HostDialogDescription() {
  DialogDescription d;
  d.resourceId = kHostDialogId;
  d.cx = 32;
  d.cy = 8;
  // 1000 and 1001 are the ids the host handles as its reopen and select commands.
  for (int id : {dialog::kIdOk, dialog::kIdCancel, 1000, 1001}) {
    // Owner-drawn (BS_OWNERDRAW) and disabled: nothing a person could press.
    d.controls.push_back({ControlKind::kPushButton, id, "", 0x0000000B | dialog::kWsDisabled, 0, 0, 1, 1});
  }
  return d;
}

CSelectSourceDialog::CSelectSourceDialog(CScanHostDialog& host) : host_(host) {
  // The current source name serves as the match text; strnlen keeps the read inside the field. It
  // is copied before the name table is cleared and refilled.
  const std::string match(host_.sourceName.data(), strnlen(host_.sourceName.data(), host_.sourceName.size()));
  host_.sourceNames = {};
  if (host_.twain) host_.twain->GetAllDriverName(host_.sourceNames[0].data(), match.c_str());
}

DialogDescription CSelectSourceDialog::Description() {
  DialogDescription d;
  d.resourceId = kSelectSourceDialogId;
  d.caption = "Select DS";
  d.cx = 186;
  d.cy = 62;
  d.controls = {
      {ControlKind::kComboBox, kSourceListId, "", 0, 7, 7, 172, 80},
      {ControlKind::kDefPushButton, dialog::kIdOk, "OK", 0, 38, 40, 50, 14},
      {ControlKind::kPushButton, dialog::kIdCancel, "Cancel", 0, 98, 40, 50, 14},
  };
  return d;
}

bool CSelectSourceDialog::OnInitDialog(DialogWindow& window) {
  for (const auto& field : host_.sourceNames) {
    const size_t length = strnlen(field.data(), field.size());
    // The first empty field ends the list, as the table was zeroed before it was filled.
    if (length == 0) break;
    window.ComboAddString(kSourceListId, std::string_view(field.data(), length));
  }
  ScanFiles& files = host_.platform().files;
  const std::string preselect = SourceToPreselect(files.ReadFileStart("C:\\windows\\temp\\file.dat", kSourceNameField));
  // If no entry equals the name, nothing is selected here.
  for (int i = 0; i < window.ComboGetCount(kSourceListId); ++i) {
    if (window.ComboGetLBText(kSourceListId, i) == preselect) {
      window.ComboSetCurSel(kSourceListId, i);
      break;
    }
  }
  return true;
}

void CSelectSourceDialog::OnOk(DialogWindow& window) {
  const int selected = window.ComboGetCurSel(kSourceListId);
  // With no selection, OK closes the dialog and leaves the earlier choice unchanged.
  if (selected != dialog::kCbErr) {
    const std::string name = window.ComboGetLBText(kSourceListId, selected).value_or("");
    host_.sourceName = {};
    // Copies at most one byte less than the field, so the zeroed last byte stays as terminator.
    std::memcpy(host_.sourceName.data(), name.data(), std::min(name.size(), host_.sourceName.size() - 1));
    host_.platform().files.WriteFile(host_.platform().files.TempPath() + "source.dat", name);
  }
  window.EndDialog(dialog::kIdOk);
}

}  // namespace q455::scanner
