/*
 * Maps Windows paths to host paths through HostPathFromWindows.
 */
#include "dib.h"
#include "platform/posix/host_root_posix.h"

namespace fotoquill {
std::string NativePath(const std::string& windowsPath) { return q455::posix::HostPathFromWindows(windowsPath); }
}  // namespace fotoquill
