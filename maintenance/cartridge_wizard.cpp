/*
 * Runs the cartridge change as one modal dialog between the monitor's start and end calls, then
 * reports the outcome in the caller's result block. DoInstallCartridge owns the monitor and a
 * CartridgeWizard on its stack, and the controller works on that same state by reference. Radio
 * clicks record the user's claim and the prompt to show, and Ok has Confirm test the claim against
 * the monitor before any counter is cleared. The dialog's own return value is ignored: the outcome
 * travels only through wizard.changed.
 */
#include "maintenance/cartridge_wizard.h"

#include "maintenance/localize.h"
#include "maintenance/system_folder.h"
#include "platform/message_box.h"
#include "recorder/bytes.h"

namespace zeb {
namespace {

using q455::ControlDescription;
using q455::ControlKind;
using q455::dialog::kNoId;
using q455::dialog::kWsGroup;

// Which kind each radio stands for, and the prompt it brings.
struct RadioChoice {
  int id;
  // Selects which of the two holders the choice is recorded for.
  bool left;
  uint8_t kind;
  const char* prompt;
};
// On each side the Old entry and the first New entry record the same kind and differ only in the
// prompt they bring.
constexpr RadioChoice kRadios[] = {
    {kLeftOld, true, kCartridgeColor, kChangePrompt},
    {kLeftColor, true, kCartridgeColor, kCheckPrompt},
    {kLeftColorHigh, true, kCartridgeColorHigh, kCheckPrompt},
    {kRightOld, false, kCartridgeBlack, kChangePrompt},
    {kRightBlack, false, kCartridgeBlack, kCheckPrompt},
    {kRightBlackHigh, false, kCartridgeBlackHigh, kCheckPrompt},
    {kRightPhoto, false, kCartridgePhoto, kCheckPrompt},
};

// A change flag of 0 or 1 means the cartridge did not change.
uint8_t ChangeFlag(uint8_t reported) { return reported <= 1 ? 0 : reported; }

}  // namespace

// Describes the dialog in code, with the control ids that OnInitDialog, OnPaint and OnCommand rely
// on. A control with kWsGroup starts a new group, so the one on the Ok button also ends the
// right-hand radio group.
q455::DialogDescription CartridgeDialog() {
  q455::DialogDescription d;
  d.resourceId = kCartridgeDialogId;
  d.caption = "Install Cartridge";
  d.cx = 266;
  d.cy = 213;
  d.fontName = "System";
  d.fontPoints = 12;
  d.okButtonId = kCartridgeOkButton;
  d.controls = {
      {ControlKind::kStatic, kNoId, "Prompt :", 0, 7, 7, 40, 10},
      {ControlKind::kStatic, kCartridgePromptStatic, kChangePrompt, 0, 50, 7, 209, 28},
      {ControlKind::kGroupBox, 1144, "Cartridge", 0, 7, 38, 252, 86},
      // The holders' picture: at the group's left edge, below its title.
      {ControlKind::kPicture, kNoId, "#265", 0, 7, 48, 200, 47},
      {ControlKind::kStatic, kNoId, "Color/(High) Cartridge", 0, 14, 106, 80, 10},
      {ControlKind::kStatic, kNoId, "Black/(high) Cartridge", 0, 100, 106, 80, 10},
      {ControlKind::kStatic, kNoId, "Photo Cartridge", 0, 186, 106, 70, 10},
      {ControlKind::kGroupBox, kNoId, "LCartridge :", kWsGroup, 7, 128, 124, 62},
      {ControlKind::kRadioButton, kLeftOld, "Old  Cartridge", kWsGroup, 14, 140, 110, 10},
      {ControlKind::kRadioButton, kLeftColor, "New color Cartridge", 0, 14, 153, 110, 10},
      {ControlKind::kRadioButton, kLeftColorHigh, "New Color(High)", 0, 14, 166, 110, 10},
      {ControlKind::kGroupBox, kNoId, "RCartridge :", kWsGroup, 135, 128, 124, 62},
      {ControlKind::kRadioButton, kRightOld, "Old  Cartridge", kWsGroup, 142, 140, 110, 10},
      {ControlKind::kRadioButton, kRightBlack, "New Black Cartridge", 0, 142, 151, 110, 10},
      {ControlKind::kRadioButton, kRightBlackHigh, "New Black(High)", 0, 142, 162, 110, 10},
      {ControlKind::kRadioButton, kRightPhoto, "New Photo Cartridge", 0, 142, 173, 110, 10},
      {ControlKind::kPushButton, kCartridgeOkButton, "Ok", kWsGroup, 7, 194, 50, 14},
      {ControlKind::kPushButton, kCartridgeHelpButton, "Help", 0, 108, 194, 50, 14},
      {ControlKind::kPushButton, kCartridgeCancelButton, "Cancel", 0, 209, 194, 50, 14},
  };
  return d;
}

CartridgeController::CartridgeController(CartridgeWizard& wizard, const MaintenanceContext& context)
    : wizard_(wizard), context_(context) {}

bool CartridgeController::OnInitDialog(q455::DialogWindow& window) {
  // Keep the right call second: the left range, 1134 to 1148, also spans the right-hand ids 1136,
  // 1137 and 1139, so a call that unchecks its whole range would undo a right choice made earlier.
  // A choice of -1 leaves that side without a checked radio.
  if (wizard_.leftChoice >= 0) window.CheckRadioButton(kLeftOld, kLeftColorHigh, wizard_.leftChoice);
  if (wizard_.rightChoice >= 0) window.CheckRadioButton(kRightOld, kRightPhoto, wizard_.rightChoice);
  LocalizeWindow(context_.texts, window);
  return true;
}

// The prompt is written on each paint, so OnCommand changes it by storing the new text and
// invalidating the window.
void CartridgeController::OnPaint(q455::DialogWindow& window) {
  window.SetDlgItemText(kCartridgePromptStatic, context_.texts.Translate(wizard_.prompt));
}

void CartridgeController::Message(q455::DialogWindow& window, const char* text) {
  window.MessageBoxA(context_.texts.Translate(text), context_.texts.Translate(kWizardCaption), q455::message_box::kOk);
}

void CartridgeController::OnCommand(q455::DialogWindow& window, int id, int notificationCode) {
  // Other notifications from the same controls must not count as a choice or a button press.
  if (notificationCode != q455::dialog::kBnClicked) return;
  for (const RadioChoice& radio : kRadios) {
    // Ids not in the table fall through the loop to the push buttons below.
    if (radio.id != id) continue;
    (radio.left ? wizard_.chosenLeft : wizard_.chosenRight) = radio.kind;
    wizard_.prompt = radio.prompt;
    window.InvalidateRect();
    return;
  }
  if (id == kCartridgeOkButton) {
    Confirm(window);
  } else if (id == kCartridgeCancelButton) {
    OnCancel(window);
  } else if (id == kCartridgeHelpButton) {
    const std::optional<std::string> system = SystemFolder(context_.platform.folders);
    // Without a system folder there is no path to the help file, so the button does nothing.
    if (system)
      context_.platform.help.HtmlHelpA(*system + kWizardHelpFile, q455::help::kHelpContext, kWizardHelpContext);
  }
}

void CartridgeController::OnCancel(q455::DialogWindow& window) {
  // Set explicitly because the initial value, kClosedUnchecked, would otherwise be reported for a
  // cancelled dialog.
  wizard_.changed = kNothingChanged;
  window.EndDialog(q455::dialog::kIdCancel);
}

// Handles Ok in a fixed order: compare the claimed kinds, ask which holders changed, query the
// kinds again, then clear counters. Only a wrong selection leaves the dialog open; the other paths
// end it with kIdOk and differ in the value of changed.
void CartridgeController::Confirm(q455::DialogWindow& window) {
  Monitor& monitor = *wizard_.monitor;
  // DoInstallCartridge does not require the clear and change-check functions, so they are tested
  // here before use. If one is missing, changed keeps its kClosedUnchecked value.
  if (!monitor.Has({MonitorFunction::kQueryCartridgeId, MonitorFunction::kSetDotCountClear,
                    MonitorFunction::kCheckCartChange})) {
    Message(window, kMonitorFunctionMissing);
    window.EndDialog(q455::dialog::kIdOk);
    return;
  }
  monitor.QueryCartridgeId(&wizard_.currentLeft, &wizard_.currentRight);
  // Both sides must match. With kind 3 on the left and 5 chosen, the user is told and can choose
  // again, and the next Ok starts with a new query.
  if (wizard_.currentRight != wizard_.chosenRight || wizard_.currentLeft != wizard_.chosenLeft) {
    Message(window, kWrongSelection);
    return;
  }
  // From here currentLeft and currentRight hold change flags instead of kinds, so the comparison
  // above has to come first.
  monitor.CheckCartChange(&wizard_.currentLeft, &wizard_.currentRight);
  const uint8_t leftFlag = ChangeFlag(wizard_.currentLeft);
  const uint8_t rightFlag = ChangeFlag(wizard_.currentRight);
  wizard_.currentLeft = leftFlag;
  wizard_.currentRight = rightFlag;
  if (leftFlag == 0 && rightFlag == 0) {
    wizard_.changed = kNothingChanged;
    window.EndDialog(q455::dialog::kIdOk);
    return;
  }
  wizard_.changed = kCartridgeChanged;
  // The clear call needs kinds, which the current fields no longer hold, so they are read again
  // into the chosen fields.
  monitor.QueryCartridgeId(&wizard_.chosenLeft, &wizard_.chosenRight);
  // A holder whose cartridge stayed gets its flag, 0, which leaves its
  // counter alone.
  uint8_t clearLeft = leftFlag == 0 ? leftFlag : wizard_.chosenLeft;
  uint8_t clearRight = rightFlag == 0 ? rightFlag : wizard_.chosenRight;
  // With flags 1 on the left and 2 on the right, and kind 4 now on the right, the call gets 0 and
  // 4. It takes pointers, so local copies keep the wizard's fields out of its reach.
  monitor.SetDotCountClear(&clearLeft, &clearRight);
  Message(window, kAlignAdvice);
  window.EndDialog(q455::dialog::kIdOk);
}

int32_t DoInstallCartridge(const MaintenanceContext& context, MonitorArgs args, uint8_t* result) {
  if (result == nullptr) return 0;
  const MonitorHost host = context.Monitors();
  std::unique_ptr<Monitor> monitor = LoadMonitor(host, args);
  if (!monitor) return 0;
  // Sets all four words to 20 before the function check, so a caller that gets 0 because a
  // function is missing still finds a filled block. If the library did not load, the block is
  // untouched.
  for (size_t offset = 0; offset < kCartridgeResultSize; offset += 2) pelo::StoreU16(result + offset, kNotQueried);
  if (!RequireFunctions(
          host, *monitor,
          {MonitorFunction::kInstallCartStart, MonitorFunction::kQueryCartridgeId, MonitorFunction::kInstallCartEnd})) {
    return 0;
  }

  CartridgeWizard wizard;
  wizard.args = args;
  wizard.monitor = monitor.get();
  // No return lies between this call and InstallCartEnd, so however the dialog is closed, the end
  // call follows.
  monitor->InstallCartStart();
  monitor->QueryCartridgeId(&wizard.currentLeft, &wizard.currentRight);
  // Starting the claim from the reported kinds lets Ok pass the comparison without a radio click,
  // as long as the same kinds are still reported.
  wizard.chosenLeft = wizard.currentLeft;
  wizard.chosenRight = wizard.currentRight;
  // An unexpected kind, such as 20, leaves the choice at -1 and no radio is preselected.
  if (wizard.currentLeft == kCartridgeColor || wizard.currentLeft == kCartridgeColorHigh) wizard.leftChoice = kLeftOld;
  if (wizard.currentRight == kCartridgeBlack || wizard.currentRight == kCartridgeBlackHigh ||
      wizard.currentRight == kCartridgePhoto) {
    wizard.rightChoice = kRightOld;
  }

  // The controller keeps references to wizard and context, so both must outlive the modal call.
  CartridgeController controller(wizard, context);
  context.platform.dialogs.DoModal(CartridgeDialog(), controller);

  uint8_t left = 0, right = 0;
  // Queried afresh because the wizard's current fields may hold change flags by now.
  monitor->QueryCartridgeId(&left, &right);
  pelo::StoreU16(result + kCartridgeResultLeft, left);
  pelo::StoreU16(result + kCartridgeResultRight, right);
  pelo::StoreU16(result + kCartridgeResultChanged, wizard.changed);
  monitor->InstallCartEnd();
  return 1;
}

}  // namespace zeb
