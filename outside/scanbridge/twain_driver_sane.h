// Host-only additions to the SANE implementation of CTwainDriver
// (twain_driver_sane.cpp): settings for command-line tools, the source
// event message, and the reason of the last failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace scanbridge {

// The window message a data source posts for its events (WM_APP + 0x455):
// wParam 1 transfer ready, 2 close request; lParam names the driver object.
// Only TwainFilter needs to understand it.
inline constexpr uint32_t kSourceEventMessage = 0x8000 + 0x455;

// For every driver of the process from the next OpenDS (device) or EnableDS
// (page limit) on: `saneDevice` replaces the product table's device of
// whichever source is opened (its options are still set); `pageLimit`
// (1 or more) ends a batch after that many pages, on a flatbed as on a
// feeder. std::nullopt gives the table's device and no limit back.
void SetHostOverrides(std::optional<std::string> saneDevice, std::optional<int> pageLimit);

// Why the most recent failing call of any driver in the process failed,
// e.g. "OpenDS: option \"mode\" of test:0: value \"Colour\" not in its list".
// Problems of the product table found at LoadSM are reported here too.
std::string LastError();

// The product table's file: $Q455_ROOT/windows/TWain_32/scanbridge.conf.
std::string SourceTablePath();

}  // namespace scanbridge
