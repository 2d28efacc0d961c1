/*
 * Hands Windows paths back unchanged, since no mapping is needed.
 */
#include "dib.h"

namespace fotoquill {
std::string NativePath(const std::string& windowsPath) { return windowsPath; }
}  // namespace fotoquill
