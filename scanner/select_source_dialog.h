// The data-source selection dialog (dialog 130, "Select DS"): a list of the
// sources the wrapper reports; OK keeps the choice in "source.dat".
#pragma once

#include "platform/dialog.h"

namespace q455::scanner {

class CScanHostDialog;

inline constexpr int kSelectSourceDialogId = 130;
inline constexpr int kSourceListId = 1000;

// The main window's hidden dialog (102): four disabled owner-drawn buttons.
inline constexpr int kHostDialogId = 102;
DialogDescription HostDialogDescription();

class CSelectSourceDialog final : public DialogController {
 public:
  // Refreshes the host's source names from the wrapper.
  explicit CSelectSourceDialog(CScanHostDialog& host);

  static DialogDescription Description();

  bool OnInitDialog(DialogWindow& window) override;
  void OnOk(DialogWindow& window) override;

 private:
  CScanHostDialog& host_;
};

}  // namespace q455::scanner
