// The scan program's start: one instance at a time, then the hidden main
// window until it closes.
#pragma once

#include <string>

#include "platform/code_page.h"
#include "platform/scan_platform.h"
#include "scanner/scan_host_dialog.h"
#include "scanner/string_table.h"

namespace q455::scanner {

// The mutex is named after the program; when another instance holds it,
// this one ends at once and silently. The exit code.
int RunZorvexMfp(ScanPlatform& platform, const StringTable& strings, const CodePage& codePage,
                 const TwainFactory& makeTwain, Destinations& destinations, const std::string& programName);

}  // namespace q455::scanner
