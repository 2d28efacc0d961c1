/*
 * Shows a message box through the ANSI API and returns the pressed button's code unchanged, or 0
 * when no box could be shown.
 */
#include "platform/win32/message_box_win32.h"

#include <windows.h>

#include "platform/win32/defaults_win32.h"

namespace q455::win32 {

int Win32MessageBoxes::MessageBoxA(const std::string &text, const std::string &caption, uint32_t type) {
  return ::MessageBoxA(::GetActiveWindow(), text.c_str(), caption.c_str(), type);
}

MessageBoxes &DefaultMessageBoxes() {
  static Win32MessageBoxes boxes;
  return boxes;
}

}  // namespace q455::win32
