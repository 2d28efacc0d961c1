/*
 * Lets the user type a paper width and length and writes the confirmed pair back into a caller's
 * buffer of 16-bit words. DoCustSize loads and limits the two numbers, hands them by reference to
 * a PaperSizeController and runs the modal dialog described by PaperSizeDialog. While the dialog
 * is open the controller works on its own copy, and the referenced pair changes only when the OK
 * button finds both fields in range. DoCustSize then stores the pair and sets the confirmed word,
 * so a cancelled dialog leaves the caller's width and length as they were.
 */
#include "maintenance/paper_size.h"

#include <algorithm>

#include "maintenance/localize.h"
#include "recorder/bytes.h"

namespace zeb {
namespace {

using q455::ControlKind;
using q455::dialog::kEsNumber;
using q455::dialog::kNoId;

// Index 0 is the width and index 1 the length, the same order as size_ and stored_, which are
// walked with one index.
constexpr std::array<NumberField, 2> kFields = {{
    {kWidthEdit, kWidthSpin, kMinWidth, kMaxWidth},
    {kLengthEdit, kLengthSpin, kMinLength, kMaxLength},
}};

}  // namespace

q455::DialogDescription PaperSizeDialog() {
  q455::DialogDescription d;
  d.resourceId = kPaperDialogId;
  d.caption = "Custom paper";
  d.cx = 204;
  d.cy = 71;
  d.fontName = "System";
  d.fontPoints = 10;
  d.okButtonId = kPaperOkButton;
  d.controls = {
      {ControlKind::kStatic, kNoId, "Paper Width", 0, 7, 10, 50, 10},
      {ControlKind::kEdit, kWidthEdit, "", kEsNumber, 60, 8, 45, 13},
      {ControlKind::kSpin, kWidthSpin, "", 0, 105, 8, 10, 13, kWidthEdit},
      {ControlKind::kStatic, kNoId, "MM", 0, 118, 10, 18, 10},
      {ControlKind::kStatic, kNoId, "Paper Length", 0, 7, 32, 50, 10},
      {ControlKind::kEdit, kLengthEdit, "", kEsNumber, 60, 30, 45, 13},
      {ControlKind::kSpin, kLengthSpin, "", 0, 105, 30, 10, 13, kLengthEdit},
      {ControlKind::kStatic, kNoId, "MM", 0, 118, 32, 18, 10},
      {ControlKind::kPushButton, kPaperOkButton, "OK", 0, 147, 8, 50, 14},
      {ControlKind::kPushButton, q455::dialog::kIdCancel, "Cancel", 0, 147, 30, 50, 14},
  };
  return d;
}

PaperSizeController::PaperSizeController(std::array<int, 2>& size, const TextTable& texts)
    : size_(size), texts_(texts) {}

bool PaperSizeController::OnInitDialog(q455::DialogWindow& window) {
  // A request may carry a width of up to 256, but the field takes at most 215, so 256 is shown as
  // 215 here. size_ keeps the 256 until OK.
  for (size_t i = 0; i < kFields.size(); ++i) stored_[i] = std::clamp(size_[i], kFields[i].minimum, kFields[i].maximum);
  ShowNumberFields(window, kFields, stored_);
  LocalizeWindow(texts_, window);
  return true;
}

bool PaperSizeController::OnSpinDelta(q455::DialogWindow& window, int spinId, int position, int delta) {
  for (size_t i = 0; i < kFields.size(); ++i) {
    if (kFields[i].spinId != spinId) continue;
    // A step past the end stops at the limit: 214 plus 5 gives 215.
    stored_[i] = std::clamp(stored_[i] + delta, kFields[i].minimum, kFields[i].maximum);
    ShowNumberFields(window, kFields, stored_);
    // The step is applied here, from the stored value: the spin must not
    // apply its own from the edit's text.
    return true;
  }
  return false;
}

void PaperSizeController::OnCommand(q455::DialogWindow& window, int id, int notificationCode) {
  if (id != kPaperOkButton || notificationCode != q455::dialog::kBnClicked) return;
  std::array<int, 2> read = stored_;
  const bool inRange = ReadNumberFields(window, kFields, read, texts_);
  // What OK read is the fields' stored value even when the check refuses
  // it: the next spin step starts from the typed number, and a step on the
  // other field writes it back unchanged.
  stored_ = read;
  if (!inRange) return;
  size_ = read;
  window.EndDialog(q455::dialog::kIdOk);
}

void PaperSizeController::OnOk(q455::DialogWindow& window) { ApplyNumberFields(window, kFields, stored_, texts_); }

int32_t DoCustSize(const MaintenanceContext& context, uint8_t* request) {
  if (request == nullptr) return 0;
  std::array<int, 2> size = {std::clamp<int>(pelo::LoadI16(request + kPaperWidth), kMinWidth, kMaxRequestWidth),
                             std::clamp<int>(pelo::LoadI16(request + kPaperLength), kMinLength, kMaxLength)};
  // Cleared before the dialog opens, because the function returns 1 for Cancel as well: this word
  // tells the caller whether a size was confirmed.
  pelo::StoreI16(request + kPaperConfirmed, 0);
  PaperSizeController controller(size, context.texts);
  if (context.platform.dialogs.DoModal(PaperSizeDialog(), controller) != q455::dialog::kIdOk) return 1;
  pelo::StoreI16(request + kPaperWidth, static_cast<int16_t>(size[0]));
  pelo::StoreI16(request + kPaperLength, static_cast<int16_t>(size[1]));
  pelo::StoreI16(request + kPaperConfirmed, 1);
  return 1;
}

}  // namespace zeb
