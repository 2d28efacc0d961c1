// zebadv: runs one export of the maintenance library from the command line,
// with its dialogs played by a script, and prints the result code and the
// words of the block the export was given.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Export = int32_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                           uintptr_t, uintptr_t);

// Printed to standard output by --help, and to standard error for an unknown option, a missing or
// unknown command or a wrong number of values. The text is written by hand, not built from
// Commands(), so a change there has to be made here too.
constexpr const char* kUsage =
    "usage: zebadv [OPTIONS] COMMAND [VALUES]\n"
    "commands:\n"
    "  align                   DoAlign: print the alignment page, edit all five values\n"
    "  align6                  DoAlign6: the same with A and B only\n"
    "  cartridge               DoInstallCartridge: the cartridge change wizard\n"
    "  paper WIDTH LENGTH      DoCustSize: the custom paper size, starting at WIDTH x LENGTH mm\n"
    "  color R G B BRI CON SAT DebugEgg: the colour settings (-50..50 each), starting at these\n"
    "  version                 ShowVersion: the versions of the driver's files\n"
    "  connect                 QureyConnect: is the printer connected?\n"
    "  help FILE TOPIC         OnLineHelp: open topic 1, 2 or 3 of the help file\n"
    "options:\n"
    "  --script FILE      plays the dialogs' user (see the README); without one, OK is pressed\n"
    "  --show             writes each dialog's texts to standard error as it ends\n"
    "  --pictures PREFIX  keeps the dialogs' pictures as PREFIX-<dialog>-<control>.png\n"
    "  --arg1 N, --arg2 N the two values passed on to the printer monitor library (default 0)\n"
    "  --library PATH     the maintenance library to load\n";

// How each command calls its export: which export, how many values it
// takes, where its block goes, and the names of the block's words.
enum class BlockAt { kNone, kFirst, kThird };
// One row of the table in Commands(). A row may name at most seven words, because PrintWords reads
// two bytes for each from main's 14-byte block.
struct Command {
  const char* name;
  const char* exportName;
  // The exact count, not a minimum. With kFirst it is also how many leading block words main fills
  // before the call.
  size_t values;
  BlockAt block;
  // In memory order, which is why D stands before C in the align rows; the names are only labels
  // for printing.
  std::vector<const char*> words;
  // Chooses how PrintWords shows the same 16 bits: 0xFFF9 prints as -7 when true and as 65529 when
  // false.
  bool signedWords;
};

// Built once, on the first call. Options::command keeps a pointer to a row, so the table has to
// stay unchanged for the rest of the run.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"align", "DoAlign", 0, BlockAt::kThird, {"A", "B", "D", "C", "H", "confirmed"}, false},
      {"align6", "DoAlign6", 0, BlockAt::kThird, {"A", "B", "D", "C", "H", "confirmed"}, false},
      {"cartridge", "DoInstallCartridge", 0, BlockAt::kThird, {"left", "right", "unused", "changed"}, false},
      {"paper", "DoCustSize", 2, BlockAt::kFirst, {"width", "length", "confirmed"}, true},
      {"color",
       "DebugEgg",
       6,
       BlockAt::kFirst,
       {"red", "green", "blue", "brightness", "contrast", "saturation", "confirmed"},
       true},
      {"version", "ShowVersion", 0, BlockAt::kNone, {}, false},
      {"connect", "QureyConnect", 0, BlockAt::kThird, {"connected"}, false},
      {"help", "OnLineHelp", 2, BlockAt::kNone, {}, false},
  };
  return commands;
}

// What ParseArguments hands to main. The values are still text here: main converts them later,
// because their meaning depends on the command.
struct Options {
  std::string script;
  std::string pictures;
  bool show = false;
  std::string library = ZEBADV32_LIBRARY;
  uintptr_t arg1 = 0, arg2 = 0;
  // Null only while parsing; ParseArguments returns no Options without a command, so main
  // dereferences it unchecked.
  const Command* command = nullptr;
  std::vector<std::string> values;
};

// Accepts decimal digits alone: an empty text, a sign, a space or a hex prefix gives nullopt.
std::optional<uintptr_t> Number(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Checked before multiplying, so v * 10 + 9 cannot wrap. The limit is 1844674407370955160,
    // which makes 18446744073709551609 the largest number accepted.
    if (v > (UINT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  // Matters only where uintptr_t is narrower than 64 bits.
  if (v > UINTPTR_MAX) return std::nullopt;
  return static_cast<uintptr_t>(v);
}

// A decimal number that fits a signed 16-bit word.
std::optional<int16_t> Signed16(const std::string& text) {
  // Only one leading minus is taken off. "-" leaves an empty text and "--5" leaves "-5", and
  // Number refuses both.
  const bool negative = !text.empty() && text[0] == '-';
  const std::optional<uintptr_t> magnitude = Number(negative ? text.substr(1) : text);
  if (!magnitude || *magnitude > (negative ? 32768u : 32767u)) return std::nullopt;
  // Negated as 32 bits because the magnitude 32768 of "-32768" does not fit int16_t until it is
  // negative.
  return static_cast<int16_t>(negative ? -static_cast<int32_t>(*magnitude) : static_cast<int32_t>(*magnitude));
}

// Sorts the arguments into options and plain words; options may stand before, between or after the
// words. On nullopt the message is already written, and main only has to return 2.
std::optional<Options> ParseArguments(int argc, char** argv) {
  Options o;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // These take the next argument whatever it looks like: "--script --show" names a script called
    // "--show".
    const bool takesValue =
        a == "--script" || a == "--library" || a == "--arg1" || a == "--arg2" || a == "--pictures";
    if (takesValue) {
      if (i + 1 >= argc) {
        std::cerr << "zebadv: " << a << " needs a value\n";
        return std::nullopt;
      }
      // Stepping i here keeps the value from being read again as a word or an option.
      const std::string v = argv[++i];
      if (a == "--script") o.script = v;
      if (a == "--library") o.library = v;
      if (a == "--pictures") o.pictures = v;
      if (a == "--arg1" || a == "--arg2") {
        const std::optional<uintptr_t> n = Number(v);
        if (!n) {
          std::cerr << "zebadv: " << a << " takes a decimal number, not \"" << v << "\"\n";
          return std::nullopt;
        }
        (a == "--arg1" ? o.arg1 : o.arg2) = *n;
      }
    } else if (a == "--show") {
      o.show = true;
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      // Exits here because returning nullopt would end the program with status 2.
      std::exit(0);
    } else if (a.size() > 1 && a[0] == '-' && (a[1] < '0' || a[1] > '9')) {
      std::cerr << "zebadv: unknown option " << a << "\n" << kUsage;
      return std::nullopt;
    } else {
      // A dash followed by a digit also lands here, so "color -7 25 0 0 0 0" can pass negative
      // values.
      words.push_back(a);
    }
  }
  for (const Command& c : Commands()) {
    if (!words.empty() && words[0] == c.name) o.command = &c;
  }
  // The command itself is the extra 1: "paper 250 300" has three words for two values, while
  // "align extra" has two where one is expected.
  if (o.command == nullptr || words.size() != 1 + o.command->values) {
    std::cerr << kUsage;
    return std::nullopt;
  }
  o.values.assign(words.begin() + 1, words.end());
  return o;
}

// The block must hold at least two bytes for each name in command.words.
void PrintWords(const uint8_t* block, const Command& command) {
  std::cout << "result block:";
  for (size_t i = 0; i < command.words.size(); ++i) {
    // Low byte first: the bytes 2C 01 give 300.
    const unsigned word = block[2 * i] | (block[2 * i + 1] << 8);
    std::cout << " " << command.words[i] << "=";
    if (command.signedWords) {
      std::cout << static_cast<int16_t>(word);
    } else {
      std::cout << word;
    }
  }
  std::cout << "\n";
}

}  // namespace

// Returns 2 for a bad command line, 1 when the library or its export cannot be found, and 0 once
// the export has run, whatever it returned. Arguments are checked before the library is loaded, so
// a bad one never opens a dialog.
int main(int argc, char** argv) {
  const std::optional<Options> options = ParseArguments(argc, argv);
  if (!options) return 2;
  const Command& command = *options->command;

  // Seven words: the largest block an export writes. Values given on the
  // command line go first; the rest start at 0, so words an export leaves
  // alone print as 0.
  uint8_t block[14] = {};
  if (command.block == BlockAt::kFirst) {
    // At most six values, for color, so the "confirmed" word after them still starts at 0.
    for (size_t i = 0; i < options->values.size(); ++i) {
      const std::optional<int16_t> v = Signed16(options->values[i]);
      if (!v) {
        std::cerr << "zebadv: " << command.name << " takes numbers that fit 16 bits, not \"" << options->values[i]
                  << "\"\n";
        return 2;
      }
      // Written low byte first to match PrintWords: -7 is 0xFFF9 and is stored as F9 FF.
      block[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(*v) & 0xFF);
      block[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(*v) >> 8);
    }
  }
  // Set only for help; the call below uses its presence to pick the argument layout.
  std::optional<uintptr_t> topic;
  if (command.exportName == std::string("OnLineHelp")) {
    topic = Number(options->values[1]);
    if (!topic) {
      std::cerr << "zebadv: the help topic is a decimal number, not \"" << options->values[1] << "\"\n";
      return 2;
    }
  }

  // The library reads these when it loads.
  if (!options->script.empty()) ::setenv("Q455_DIALOG_SCRIPT", options->script.c_str(), 1);
  if (!options->pictures.empty()) ::setenv("Q455_DIALOG_PICTURES", options->pictures.c_str(), 1);
  // Without the option, a value inherited from the caller's environment stays in force. The same
  // goes for the script and the pictures.
  if (options->show) ::setenv("Q455_DIALOG_SHOW", "1", 1);
  // RTLD_NOW resolves function symbols here, so an unresolved one is reported as a load error
  // instead of ending the program in the middle of a dialog.
  void* library = ::dlopen(options->library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::cerr << "zebadv: cannot load " << options->library << ": " << ::dlerror() << "\n";
    return 1;
  }
  // The cast is unchecked: each export in the table has to be callable with ten pointer-sized
  // integers.
  auto call = reinterpret_cast<Export>(::dlsym(library, command.exportName));
  if (call == nullptr) {
    std::cerr << "zebadv: " << options->library << " has no export " << command.exportName << "\n";
    ::dlclose(library);
    return 1;
  }

  const auto blockArg = reinterpret_cast<uintptr_t>(block);
  int32_t result = 0;
  // Tested first because help is a kNone command and would otherwise get the all-zero call. The
  // file name's pointer stays valid during the call, as options lives until main returns.
  if (topic) {
    result = call(0, reinterpret_cast<uintptr_t>(options->values[0].c_str()), 0, *topic, 0, 0, 0, 0, 0, 0);
  } else if (command.block == BlockAt::kFirst) {
    result = call(blockArg, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  } else if (command.block == BlockAt::kThird) {
    // Only this layout passes on --arg1 and --arg2; the other commands accept the options but do
    // not use them.
    result = call(options->arg1, options->arg2, blockArg, 0, 0, 0, 0, 0, 0, 0);
  } else {
    result = call(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  std::cout << command.exportName << " returned " << result << "\n";
  // version and help have no words, so their output ends with the line above.
  if (!command.words.empty()) PrintWords(block, command);
  ::dlclose(library);
  return 0;
}
