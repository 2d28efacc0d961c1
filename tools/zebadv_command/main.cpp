// zebadv: runs one export of the maintenance library from the command line,
// with its dialogs played by a script, and prints the result code and the
// words of the result block.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Export = int32_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                           uintptr_t, uintptr_t);

constexpr const char* kUsage =
    "usage: zebadv [--script FILE] [--library PATH] [--arg1 N] [--arg2 N] COMMAND\n"
    "commands:\n"
    "  align              DoAlign: print the alignment page, edit all five values\n"
    "  align6             DoAlign6: the same with A and B only\n"
    "  connect            QureyConnect: is the printer connected?\n"
    "  help FILE TOPIC    OnLineHelp: open topic 1, 2 or 3 of the help file\n"
    "--script FILE plays the dialogs' user (see the README); without one, OK is pressed.\n"
    "--arg1, --arg2 are the two values passed on to the printer monitor library (default 0).\n";

struct Options {
  std::string script;
  std::string library = ZEBADV32_LIBRARY;
  uintptr_t arg1 = 0, arg2 = 0;
  std::vector<std::string> command;
};

std::optional<uintptr_t> Number(const std::string& text) {
  if (text.empty() || text.size() > 20) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (v > (UINT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINTPTR_MAX) return std::nullopt;
  return static_cast<uintptr_t>(v);
}

std::optional<Options> ParseArguments(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool takesValue = a == "--script" || a == "--library" || a == "--arg1" || a == "--arg2";
    if (takesValue) {
      if (i + 1 >= argc) {
        std::cerr << "zebadv: " << a << " needs a value\n";
        return std::nullopt;
      }
      const std::string v = argv[++i];
      if (a == "--script") o.script = v;
      if (a == "--library") o.library = v;
      if (a == "--arg1" || a == "--arg2") {
        const std::optional<uintptr_t> n = Number(v);
        if (!n) {
          std::cerr << "zebadv: " << a << " takes a decimal number, not \"" << v << "\"\n";
          return std::nullopt;
        }
        (a == "--arg1" ? o.arg1 : o.arg2) = *n;
      }
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (a.rfind("--", 0) == 0) {
      std::cerr << "zebadv: unknown option " << a << "\n" << kUsage;
      return std::nullopt;
    } else {
      o.command.push_back(a);
    }
  }
  const size_t wanted = o.command.empty() ? 0 : o.command[0] == "help" ? 3 : 1;
  if (o.command.empty() || o.command.size() != wanted ||
      (o.command[0] != "align" && o.command[0] != "align6" && o.command[0] != "connect" && o.command[0] != "help")) {
    std::cerr << kUsage;
    return std::nullopt;
  }
  return o;
}

void PrintWords(const uint8_t* block, const std::vector<const char*>& names) {
  std::cout << "result block:";
  for (size_t i = 0; i < names.size(); ++i) {
    const unsigned word = block[2 * i] | (block[2 * i + 1] << 8);
    std::cout << " " << names[i] << "=" << word;
  }
  std::cout << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseArguments(argc, argv);
  if (!options) return 2;
  // The library reads the script when it loads.
  if (!options->script.empty()) ::setenv("Q455_DIALOG_SCRIPT", options->script.c_str(), 1);
  void* library = ::dlopen(options->library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::cerr << "zebadv: cannot load " << options->library << ": " << ::dlerror() << "\n";
    return 1;
  }
  const std::string& command = options->command[0];
  const char* name = command == "align"     ? "DoAlign"
                     : command == "align6"  ? "DoAlign6"
                     : command == "connect" ? "QureyConnect"
                                            : "OnLineHelp";
  auto call = reinterpret_cast<Export>(::dlsym(library, name));
  if (call == nullptr) {
    std::cerr << "zebadv: " << options->library << " has no export " << name << "\n";
    return 1;
  }

  // Six words: the largest block an export here writes. They start at 0, so
  // words an export leaves alone print as 0.
  uint8_t block[12] = {};
  int32_t result = 0;
  if (command == "help") {
    const std::optional<uintptr_t> topic = Number(options->command[2]);
    if (!topic) {
      std::cerr << "zebadv: the help topic is a decimal number, not \"" << options->command[2] << "\"\n";
      return 2;
    }
    result = call(0, reinterpret_cast<uintptr_t>(options->command[1].c_str()), 0, *topic, 0, 0, 0, 0, 0, 0);
  } else {
    result = call(options->arg1, options->arg2, reinterpret_cast<uintptr_t>(block), 0, 0, 0, 0, 0, 0, 0);
  }
  std::cout << name << " returned " << result << "\n";
  if (command == "align") PrintWords(block, {"A", "B", "D", "C", "H", "confirmed"});
  if (command == "align6") PrintWords(block, {"A", "B", "D", "C", "H", "confirmed"});
  if (command == "connect") PrintWords(block, {"connected"});
  ::dlclose(library);
  return 0;
}
