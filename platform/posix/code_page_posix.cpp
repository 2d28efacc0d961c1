#include <algorithm>

#include "platform/code_page.h"

namespace q455 {
namespace {

// Host text is taken as single-byte; letters beyond ASCII compare exactly.
class PosixCodePage final : public CodePage {
 public:
  bool IsLeadByte(uint8_t) const override { return false; }

  bool EqualIgnoringCase(std::string_view a, std::string_view b) const override {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
  }

 private:
  static char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
};

}  // namespace

const CodePage& SystemCodePage() {
  static const PosixCodePage codePage;
  return codePage;
}

}  // namespace q455
