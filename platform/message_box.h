// Port: message boxes (MessageBoxA). A host shows the box and returns the
// button the user chose; a headless host records it, answers it and writes
// it where a person running the program sees it.
#pragma once

#include <cstdint>
#include <string>

namespace q455 {

// The type bits the callers use, as Windows numbers them.
namespace message_box {
inline constexpr uint32_t kOk = 0x00000000;
inline constexpr uint32_t kOkCancel = 0x00000001;
inline constexpr uint32_t kYesNoCancel = 0x00000003;
inline constexpr uint32_t kYesNo = 0x00000004;
inline constexpr uint32_t kButtonsMask = 0x0000000F;
inline constexpr uint32_t kDefaultButton2 = 0x00000100;
inline constexpr uint32_t kDefaultButton3 = 0x00000200;
inline constexpr uint32_t kDefaultButtonMask = 0x00000F00;
inline constexpr uint32_t kIconError = 0x00000010;
inline constexpr uint32_t kIconWarning = 0x00000030;
inline constexpr uint32_t kIconInformation = 0x00000040;
inline constexpr uint32_t kTopmost = 0x00040000;
// The answers, one per button.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
}  // namespace message_box

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows `text` under `caption` with the buttons and icon `type` names;
  // the button chosen.
  virtual int MessageBoxA(const std::string& text, const std::string& caption, uint32_t type) = 0;
};

}  // namespace q455
