// The CUPS spooler: printer P is the CUPS queue P of the scheduler that
// libcups names (CUPS_SERVER, read at each OpenPrinterA: a socket path or
// host[:port]; else the client configuration). Each raw document becomes one
// CUPS job titled after the document; a document that never ends is
// cancelled, so no part of it is ever printed.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/printer_spooler.h"

namespace q455::posix {

// How long any one wait on the scheduler may last before the call fails.
struct CupsTimeLimits {
  std::chrono::milliseconds connect{10000};
  // Longest silence while sending to or waiting for an answer from the
  // scheduler. libcups may wait twice on one silent socket (poll, then the
  // socket's own timeout), so a call to a scheduler that stopped answering
  // fails within about twice this (a write 17 s, the cancel that follows
  // 9 s, with the defaults).
  std::chrono::milliseconds answer{8000};
};

// The process-wide CUPS spooler, with the default limits.
PrinterSpooler& CupsPrinterSpooler();
// A CUPS spooler of its own (tests give it short limits).
std::unique_ptr<PrinterSpooler> MakeCupsPrinterSpooler(CupsTimeLimits limits);

// True when `name` names a CUPS queue and nothing else: 1 to 127 printable
// ASCII characters without / \ ? # % ' " or "..", and not ".". CUPS itself
// also takes UTF-8 names; the settings block carries the Windows code page,
// so bytes above 0x7F are refused rather than guessed at.
bool IsPlainCupsQueueName(const std::string& name);

// The job title CUPS is given for a document name: control characters
// (below 0x20 and 0x7F) and bytes that are not UTF-8 become '?', and the
// title is cut to 255 bytes at a character boundary (IPP's name limit).
std::string CupsJobTitle(const std::string& documentName);

}  // namespace q455::posix
