/*
 * Answers the two text questions that depend on the system code page or the user's locale, through
 * one shared stateless object.
 */
#include <windows.h>

#include <climits>

#include "platform/code_page.h"

namespace q455 {
namespace {

class WinCodePage final : public CodePage {
 public:
  bool IsLeadByte(uint8_t byte) const override { return ::IsDBCSLeadByte(byte) != FALSE; }

  // As lstrcmpiA compares: the user's locale, letter case ignored.
  bool EqualIgnoringCase(std::string_view a, std::string_view b) const override {
    if (a.size() > INT_MAX || b.size() > INT_MAX) return false;
    // An empty view may carry a null pointer, so it is settled here before CompareStringA sees it.
    if (a.empty() || b.empty()) return a.empty() && b.empty();
    return ::CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                            static_cast<int>(b.size())) == CSTR_EQUAL;
  }
};

}  // namespace

const CodePage& SystemCodePage() {
  static const WinCodePage codePage;
  return codePage;
}

}  // namespace q455
