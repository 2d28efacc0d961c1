/*
 * Turns the program's arguments into driver options, a file list and a page selection, or into one
 * line of error text. ParseCommand walks the arguments once, left to right, finds a flag in kFlags
 * and passes its value to driver::SetOption, so the rules for those values stay in the driver;
 * --pages, --help and -- are handled here. ParsePageRanges serves --pages and leaves the number
 * checks to PageNumber. The first problem ends the walk, and the options are tried together only
 * after the last argument.
 */
#include "tools/pelo_print/print_command.h"

#include <charconv>

namespace q455::pelo_print {
namespace {

std::optional<int> PageNumber(std::string_view text) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it cannot use, so "1.5" gives 1 but leaves end short
  // of the text and is refused. It skips no spaces, and a number too large for int is reported
  // through ec.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < 1 || v > 99999) {
    return std::nullopt;
  }
  return v;
}

// A flag and the driver option it sets; `fixed` is the value of a flag
// that takes none.
struct Flag {
  std::string_view flag;
  std::string_view option;
  const char* fixed = nullptr;
};

constexpr Flag kFlags[] = {
    {"--printer", "printer"},
    {"--paper", "PageSize"},
    {"--resolution", "Resolution"},
    {"--landscape", "orientation", "landscape"},
    {"--portrait", "orientation", "portrait"},
    {"--per-sheet", "PagesPerSheet"},
    {"--poster", "Poster"},
    {"--reverse", "ReverseOrder", "true"},
    {"--margins", "margins"},
    {"--document", "document"},
    {"--fit-to-page", "fit-to-page", "true"},
    {"--scaling", "scaling"},
    {"--ppi", "ppi"},
};

}  // namespace

std::optional<std::vector<PageRange>> ParsePageRanges(std::string_view text) {
  std::vector<PageRange> ranges;
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    const size_t dash = part.find('-');
    const auto first = PageNumber(part.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : PageNumber(part.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    ranges.push_back({*first, *last});
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return ranges;
}

CommandResult ParseCommand(std::span<const std::string_view> args) {
  PrintCommand command;
  bool flagsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // An empty argument and a lone "-" count as files; "-x" is refused unless "--" came before it.
    if (flagsEnded || arg.size() < 2 || arg.substr(0, 2) != "--") {
      if (!flagsEnded && arg.size() > 1 && arg[0] == '-') return {std::nullopt, "unknown option " + std::string(arg)};
      command.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      flagsEnded = true;
      continue;
    }
    if (arg == "--help") {
      command.help = true;
      continue;
    }
    const size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = arg.substr(equals + 1);

    const Flag* flag = nullptr;
    for (const Flag& f : kFlags) {
      if (f.flag == name) flag = &f;
    }
    if (flag == nullptr && name != "--pages") return {std::nullopt, "unknown option " + std::string(name)};
    // A null flag can only mean --pages from here on, since other unknown names have returned.
    const bool takesValue = flag == nullptr || flag->fixed == nullptr;
    if (!takesValue && value) return {std::nullopt, std::string(name) + " takes no value"};
    if (takesValue && !value) {
      if (i + 1 >= args.size()) return {std::nullopt, std::string(name) + " needs a value"};
      // The next argument is taken whatever it looks like, so "--document --reverse" names the
      // document "--reverse".
      value = args[++i];
    }

    if (flag == nullptr) {
      const auto ranges = ParsePageRanges(*value);
      if (!ranges) return {std::nullopt, "--pages: '" + std::string(*value) + "' is not a list of pages such as 1-3,5"};
      // A second --pages replaces the first list; it does not add to it.
      command.pages = *ranges;
      continue;
    }
    const std::string problem = driver::SetOption(command.options, flag->option, flag->fixed ? flag->fixed : *value);
    if (!problem.empty()) return {std::nullopt, std::string(name) + ": " + problem};
    if (flag->option == "document") command.documentGiven = true;
  }
  // Help needs no file, but a bad flag anywhere on the line still wins over it.
  if (command.help) return {std::move(command), {}};
  if (command.files.empty()) return {std::nullopt, "no file to print"};
  // Options that are fine one by one but not together (a poster of several
  // pages per sheet, margins that leave no paper) are refused here too.
  const driver::SettingsResult settings = driver::MakeJobSettings(command.options);
  if (!settings.settings) return {std::nullopt, settings.error};
  return {std::move(command), {}};
}

}  // namespace q455::pelo_print
