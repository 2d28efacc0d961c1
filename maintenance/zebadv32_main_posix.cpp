// The library's load and unload hooks on the host: run by the dynamic
// loader, as DllMain is on Windows.
#include "maintenance/maintenance_library.h"

__attribute__((constructor)) static void ZebAdv32Loaded() { zeb::OnLibraryLoad(); }
__attribute__((destructor)) static void ZebAdv32Unloaded() { zeb::OnLibraryUnload(); }

// What the version resource holds on Windows, in a section of its own that
// a reader finds without loading the library: "key=value" lines.
__attribute__((section(".q455_version"), used)) static const char kVersionInfo[] =
    "FileVersion=" ZEBADV32_FILE_VERSION "\n";
