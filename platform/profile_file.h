// Reading INI-style profile files by the rules of GetPrivateProfileStringA.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace q455 {

// The value of `key` in `section` of the file's text:
//   [ Section ]        the name matched ignoring ASCII case and the spaces
//                      around it; anything after the "]" is ignored
//   Key = value        the key likewise; the value without the spaces around
//                      it, and without its quotes when it is wrapped in a
//                      matching pair of " or '
// Only the first section of a name is searched, and the first line of the
// key in it counts. Lines without "=" (comments among them) and lines before
// the first section are ignored; lines end in CR LF or LF. No value when the
// section or the key is missing. The value is not truncated: that is the
// caller's buffer's business.
std::optional<std::string> ReadProfileString(std::string_view fileBytes, std::string_view section,
                                             std::string_view key);

}  // namespace q455
