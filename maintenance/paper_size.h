// The custom paper size: width and length in millimetres, typed into edits
// with attached spins (dialog 259), within what the printer accepts.
#pragma once

#include <array>
#include <cstdint>

#include "maintenance/maintenance_context.h"
#include "maintenance/number_fields.h"
#include "platform/dialog.h"

namespace zeb {

inline constexpr int kPaperDialogId = 259;
inline constexpr int kPaperOkButton = 1098;
inline constexpr int kWidthEdit = 1103, kWidthSpin = 1104;
inline constexpr int kLengthEdit = 1105, kLengthSpin = 1106;

// What the dialog accepts, and the wider width the export lets through to it.
inline constexpr int kMinWidth = 105, kMaxWidth = 215, kMaxRequestWidth = 256;
inline constexpr int kMinLength = 148, kMaxLength = 297;

// The caller's request: three signed 16-bit words.
inline constexpr size_t kPaperRequestSize = 6;
inline constexpr size_t kPaperWidth = 0;
inline constexpr size_t kPaperLength = 2;
inline constexpr size_t kPaperConfirmed = 4;

q455::DialogDescription PaperSizeDialog();

class PaperSizeController final : public q455::DialogController {
 public:
  // `size` (width, length) fills the dialog and receives the confirmed size.
  PaperSizeController(std::array<int, 2>& size, const TextTable& texts);

  bool OnInitDialog(q455::DialogWindow& window) override;
  void OnCommand(q455::DialogWindow& window, int id, int notificationCode) override;
  bool OnSpinDelta(q455::DialogWindow& window, int spinId, int position, int delta) override;
  void OnOk(q455::DialogWindow& window) override;

 private:
  std::array<int, 2>& size_;
  const TextTable& texts_;
  // The values last read from or written to the edits; spin steps start
  // from them, not from text typed since.
  std::array<int, 2> stored_{};
};

// Always 1. The request is refused (0) only when it is null.
int32_t DoCustSize(const MaintenanceContext& context, uint8_t* request);

}  // namespace zeb
