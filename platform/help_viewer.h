// Port: the HTML help viewer (HtmlHelpA with no owner window). How the
// viewer is found is the adapter's business: on Windows the help control
// is bound at the first call, on the host a viewer program is named by a
// setting.
#pragma once

#include <cstdint>
#include <string>

namespace q455 {

namespace help {
// Opens the topic whose context id is the call's data.
inline constexpr uint32_t kHelpContext = 15;
}  // namespace help

class HelpViewer {
 public:
  virtual ~HelpViewer() = default;
  // Asks the viewer to show `data` of the help file `file` (a path in
  // Windows form) as `command` says. False when no viewer could be reached;
  // a file or topic the viewer lacks is the viewer's to report.
  virtual bool HtmlHelpA(const std::string& file, uint32_t command, uintptr_t data) = 0;
};

}  // namespace q455
