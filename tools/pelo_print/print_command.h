// pelo-print's command line: flags mapped onto the driver's print options
// (each checked by driver::SetOption), the files, and a page selection.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/print_options.h"

namespace q455::pelo_print {

// Pages first..last, counted from 1, last >= first.
struct PageRange {
  int first = 0, last = 0;
  bool operator==(const PageRange&) const = default;
};

// "1-3,5", "7", "2-2": ranges of pages counted from 1, in the order given.
// Empty when the text is malformed (an empty part, 0, a range that runs
// backwards, a number past 99999).
std::optional<std::vector<PageRange>> ParsePageRanges(std::string_view text);

struct PrintCommand {
  driver::PrintOptions options;
  bool documentGiven = false;     // --document: else the first file's base name
  std::vector<PageRange> pages;   // --pages: PDF pages to print; empty: all
  std::vector<std::string> files;
  bool help = false;
};

struct CommandResult {
  std::optional<PrintCommand> command;
  std::string error;  // one line, when there is no command
};

// The arguments after the program name. Flags take their value as the next
// argument or after "=" (--paper=A5). "--" ends the flags.
CommandResult ParseCommand(std::span<const std::string_view> args);

}  // namespace q455::pelo_print
