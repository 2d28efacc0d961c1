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

// The host file of a library path in Windows form, by the loader's rule:
// "X.dll" (the extension in any case) in a folder is "libX.so" in the same
// folder; other names are only mapped as paths.
std::string HostLibraryPath(const std::string& windowsPath);

// The library file a reader finds for `windowsPath`: HostLibraryPath's file
// when it exists; else, since Windows names ignore case (the version box
// asks for "Pelomon.dll", whose host file is "libpelomon.so"), the first
// entry in name order of the same folder whose name equals it regardless
// of ASCII case. HostLibraryPath's result when neither exists. The loader
// itself does not fall back: it loads the exact name.
std::string FindHostLibraryFile(const std::string& windowsPath);

}  // namespace q455::posix
