// pelo-dump: lists a spool stream file and checks its structure.

#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "spool/spool_reader.h"
#include "spool/text_decoder.h"

namespace {

// Scripts and the CLI test rely on these three values, and kHelp spells them out in its "Exit
// status" part, so a change here has to be made there too.
constexpr int kExitOk = 0;
constexpr int kExitBadFile = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: pelo-dump [--summary] [--glyphs] FILE\n"
    "       pelo-dump --help\n";

constexpr const char* kHelp =
    "Lists a spool stream (the recorder's print job output) and checks its\n"
    "structure: header fields, then every sheet, band and record.\n"
    "\n"
    "  --summary   list the header and one line per sheet only\n"
    "  --glyphs    draw every glyph image of the text records as text art below\n"
    "              its glyph's line: one line per pixel row, top row first,\n"
    "              '.' for no ink (0), ':' '+' '*' for rising grey values\n"
    "              (1-85, 86-170, 171-254) and '#' for full ink (255)\n"
    "  --help      show this text\n"
    "  --          end of options (for a FILE starting with '-')\n"
    "\n"
    "\"@N\" in the listing is the byte offset N in the file, in decimal; \"at N\"\n"
    "within a record's lines counts from the record's first payload byte.\n"
    "The listing goes to standard output; the first problem found ends it\n"
    "with one message on standard error naming the offset of the problem.\n"
    "\n"
    "Exit status:\n"
    "  0  the stream is well formed\n"
    "  1  the stream is malformed, or FILE cannot be read\n"
    "  2  usage error (no FILE, unknown option, more than one FILE)\n";

// Returns the exit status instead of calling exit, so main can report a usage error with a single
// return statement. The text goes to standard error and leaves the listing's stream untouched.
int Usage(std::string_view problem) {
  std::cerr << "pelo-dump: " << problem << '\n' << kUsage;
  return kExitUsage;
}

}  // namespace

// Arguments are handled strictly left to right, and the first one that settles the outcome wins:
// "a --help" prints the help and exits 0, while "a b --help" stops at b with status 2. Options may
// stand before or after FILE.
int main(int argc, char** argv) {
  pelo::dump::DumpOptions options;
  std::string path;
  // Kept apart from path because an empty argument also counts as a FILE; path.empty() could not
  // tell the two cases apart.
  bool havePath = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg == "--help") {
      std::cout << kUsage << '\n' << kHelp;
      return kExitOk;
    }
    if (!optionsEnded && arg == "--summary") {
      options.summary = true;
    } else if (!optionsEnded && arg == "--glyphs") {
      // Replaces the decoder for type 84 and leaves the other entries alone. With --summary the
      // reader discards what decoders print, so no glyphs show, but the records are still checked.
      options.decoders[84] = pelo::dump::TextPayloadDecoder({.glyphImages = true});
    } else if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      // A lone "-" fails the size test above and is taken as a file name, as is anything after
      // "--".
      return Usage("unknown option " + std::string(arg));
    } else if (havePath) {
      return Usage("only one FILE may be given");
    } else {
      path = arg;
      havePath = true;
    }
  }
  if (!havePath) return Usage("no FILE given");

  std::vector<uint8_t> bytes;
  if (!pelo::dump::ReadStreamFile(path, bytes)) {
    std::cerr << "pelo-dump: " << path << ": cannot read the file\n";
    return kExitBadFile;
  }

  // The listing is written while the stream is being checked, so on a malformed file everything
  // before the problem has already been printed when the result comes back.
  const pelo::dump::DumpResult result = pelo::dump::DumpSpool(bytes, std::cout, options);
  std::cout.flush();
  if (!result.ok) {
    std::cerr << "pelo-dump: " << path << ": offset " << result.offset << ": " << result.message
              << '\n';
    return kExitBadFile;
  }
  return kExitOk;
}
