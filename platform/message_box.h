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
inline constexpr uint32_t kIconError = 0x00000010;
inline constexpr uint32_t kIconWarning = 0x00000030;
inline constexpr uint32_t kIconInformation = 0x00000040;
inline constexpr uint32_t kTopmost = 0x00040000;
// The answer of the OK button.
inline constexpr int kIdOk = 1;
}  // namespace message_box

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Shows `text` under `caption` with the buttons and icon `type` names;
  // the button chosen.
  virtual int MessageBoxA(const std::string& text, const std::string& caption, uint32_t type) = 0;
};

}  // namespace q455
