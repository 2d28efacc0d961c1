// The cartridge installation wizard: the printer goes into cartridge-change
// mode, the user states what is now in each holder (dialog 107), the
// statement is checked against what the printer reports, the ink counters
// of changed cartridges are cleared, and an alignment is advised.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "maintenance/maintenance_context.h"
#include "platform/dialog.h"

namespace zeb {

// Cartridge kinds as the printer reports them; kNotQueried until it has.
inline constexpr uint8_t kCartridgeColor = 3;
inline constexpr uint8_t kCartridgeColorHigh = 5;
inline constexpr uint8_t kCartridgeBlack = 1;
inline constexpr uint8_t kCartridgeBlackHigh = 4;
inline constexpr uint8_t kCartridgePhoto = 2;
inline constexpr uint8_t kNotQueried = 20;

inline constexpr int kCartridgeDialogId = 107;
inline constexpr int kCartridgeOkButton = 1098;
inline constexpr int kCartridgeHelpButton = 1140;
inline constexpr int kCartridgeCancelButton = 1099;
inline constexpr int kCartridgePromptStatic = 1145;
inline constexpr int kLeftOld = 1134, kLeftColor = 1135, kLeftColorHigh = 1148;
inline constexpr int kRightOld = 1136, kRightBlack = 1137, kRightBlackHigh = 1149, kRightPhoto = 1139;

// The caller's result block: four 16-bit words.
inline constexpr size_t kCartridgeResultSize = 8;
inline constexpr size_t kCartridgeResultLeft = 0;
inline constexpr size_t kCartridgeResultRight = 2;
inline constexpr size_t kCartridgeResultUnused = 4;  // stays 20
inline constexpr size_t kCartridgeResultChanged = 6;

// The outcome word: no change (or cancelled), a change found and its
// counters cleared, or closed without the Ok button's checks.
inline constexpr uint16_t kNothingChanged = 0;
inline constexpr uint16_t kCartridgeChanged = 1;
inline constexpr uint16_t kClosedUnchecked = 100;

inline constexpr const char* kChangePrompt =
    "Open the front panel and change the cartridge.\nPlease check the following settings, then click OK button.";
inline constexpr const char* kCheckPrompt =
    "Please ensure you have stripped the wrapper and fixed the cartridge well.\nConfirm your settings, then click OK "
    "button.";
inline constexpr const char* kWrongSelection = "your selection is wrong!\nPlease push help button!";
inline constexpr const char* kAlignAdvice =
    "To get the best print-outs, you must align your cartridge.\nPlease close the front panel of the printer, then "
    "load the plain paper to start alignment.";
inline constexpr const char* kWizardCaption = "Error";
// Below the system folder, at its own topic.
inline constexpr const char* kWizardHelpFile = "\\Q455\\PELOhelp.chm";
inline constexpr uint32_t kWizardHelpContext = 19;

// What the wizard holds while its dialog is open.
struct CartridgeWizard {
  MonitorArgs args;
  Monitor* monitor = nullptr;
  uint8_t currentLeft = kNotQueried, currentRight = kNotQueried;
  uint8_t chosenLeft = kNotQueried, chosenRight = kNotQueried;
  std::string prompt = kChangePrompt;
  uint16_t changed = kClosedUnchecked;
  int leftChoice = -1, rightChoice = -1;  // radio ids, -1: none
};

q455::DialogDescription CartridgeDialog();

class CartridgeController final : public q455::DialogController {
 public:
  CartridgeController(CartridgeWizard& wizard, const MaintenanceContext& context);

  bool OnInitDialog(q455::DialogWindow& window) override;
  void OnCommand(q455::DialogWindow& window, int id, int notificationCode) override;
  // Enter closes as confirmed without the Ok button's checks.
  void OnOk(q455::DialogWindow& window) override { window.EndDialog(q455::dialog::kIdOk); }
  void OnCancel(q455::DialogWindow& window) override;
  void OnPaint(q455::DialogWindow& window) override;

 private:
  void Confirm(q455::DialogWindow& window);
  void Message(q455::DialogWindow& window, const char* text);

  CartridgeWizard& wizard_;
  const MaintenanceContext& context_;
};

// 1 when the monitor library and its functions were found (the block then
// holds the kinds queried after the dialog and the outcome word), else 0;
// a null block is refused before anything is done.
int32_t DoInstallCartridge(const MaintenanceContext& context, MonitorArgs args, uint8_t* result);

}  // namespace zeb
