// The dialog port on the Windows dialog manager: each description becomes
// an in-memory template (dialog_template.h) run by DialogBoxIndirectParamA,
// and the controller's handlers are called from its dialog procedure in the
// order dialog.h gives.
//
// This header brings in <windows.h> without the four A/W name macros that
// would rename the port's methods (GetWindowText, SetWindowText,
// GetDlgItemText, SetDlgItemText); call the A functions by their full names.
#pragma once

#include <windows.h>

#undef GetWindowText
#undef SetWindowText
#undef GetDlgItemText
#undef SetDlgItemText

#include "platform/dialog.h"

namespace q455::win32 {

class Win32DialogHost final : public DialogHost {
 public:
  // `module` holds the bitmaps that picture controls name ("#N") and owns
  // the dialogs' windows; it must stay loaded while a dialog runs.
  explicit Win32DialogHost(HINSTANCE module);

  // A modal dialog owned by the calling thread's active window (none when
  // it has none). -1 when the description cannot become a template, the
  // dialog cannot be created, dialogs are nested too deeply, or a handler
  // threw (the dialog is then ended at once).
  int DoModal(const DialogDescription &description, DialogController &controller) override;

 private:
  HINSTANCE module_;
};

}  // namespace q455::win32
