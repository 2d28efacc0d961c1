// The state folder on the host: "pelomon" below the root that stands for
// drive C, looked up on every call so a test can point Q455_ROOT elsewhere.
#include "outside/pelomon/monitor.h"
#include "platform/posix/host_root_posix.h"

namespace pelomon {

std::filesystem::path StateFolder() { return std::filesystem::path(q455::posix::HostRoot()) / "pelomon"; }

}  // namespace pelomon
