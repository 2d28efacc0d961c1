// The host folder that stands for drive C, and how Windows-style paths map
// onto it.
#pragma once

#include <string>

namespace q455::posix {

// $Q455_ROOT when set and not empty, else the root the build prepared.
std::string HostRoot();

// Maps a path built in Windows form onto the host: "C:\x\y" (any drive
// letter, either slash) and "\x\y" become "<root>/x/y"; every other path only
// has its backslashes turned into slashes.
std::string HostPathFromWindows(const std::string& path);

}  // namespace q455::posix
