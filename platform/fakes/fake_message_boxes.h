// A message box host for tests: records every box and answers OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace q455::fakes {

struct ShownMessage {
  std::string text;
  std::string caption;
  uint32_t type = 0;

  friend bool operator==(const ShownMessage&, const ShownMessage&) = default;
};

class FakeMessageBoxes final : public MessageBoxes {
 public:
  std::vector<ShownMessage> shown;

  int MessageBoxA(const std::string& text, const std::string& caption, uint32_t type) override {
    shown.push_back({text, caption, type});
    return message_box::kIdOk;
  }
};

}  // namespace q455::fakes
