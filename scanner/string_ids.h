// Ids of the program's string table (program_strings.inc).
#pragma once

namespace q455::scanner {

// The registry key of the program's settings.
inline constexpr int kStringRegistryKey = 1;
// The caption of every message box; never translated.
inline constexpr int kStringCaption = 2;
// Message texts, shown through CMessageTable::LoadMessage.
inline constexpr int kMsgAcceptDataError = 7;
inline constexpr int kMsgNotEnoughMemory = 8;
inline constexpr int kMsgNoPrinter = 10;
inline constexpr int kMsgPrinterError = 11;
inline constexpr int kMsgTempFileError = 12;
inline constexpr int kMsgWriteFileError = 13;
inline constexpr int kMsgOpenApplicationError = 14;
inline constexpr int kMsgInvalidDirectory = 15;
// The data source's folder name when the settings name none.
inline constexpr int kStringDefaultPath = 16;
// Holds "%s", which the caller replaces with the missing program's name.
inline constexpr int kMsgNotFound = 17;

}  // namespace q455::scanner
