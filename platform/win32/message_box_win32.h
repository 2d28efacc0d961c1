// The message box port on ::MessageBoxA.
#pragma once

#include <cstdint>
#include <string>

#include "platform/message_box.h"

namespace q455::win32 {

// Each box is owned by the calling thread's active window (none when it has
// none), so it stays in front of the dialog that asked for it.
class Win32MessageBoxes final : public MessageBoxes {
 public:
  int MessageBoxA(const std::string &text, const std::string &caption, uint32_t type) override;
};

}  // namespace q455::win32
