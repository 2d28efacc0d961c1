// Running a built command-line tool from a test: its exit status and what
// it wrote to standard output and standard error.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace q455::testing {

struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs `program args` with its output captured in files in `dir`.
inline ProgramRun RunProgram(const std::string& program, const std::string& args, const std::filesystem::path& dir) {
  const std::filesystem::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  const std::string command =
      "\"" + program + "\" " + args + " >\"" + out.string() + "\" 2>\"" + err.string() + "\"";
#if defined(_WIN32)
  // cmd.exe drops the first and the last quote of a line that starts with
  // one; a pair around the whole line keeps the program's own.
  const int status = std::system(("\"" + command + "\"").c_str());
#else
  int status = std::system(command.c_str());
  status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  ProgramRun run{status, ReadText(out), ReadText(err)};
#if defined(_WIN32)
  // Tools write text: lines end in CR LF on Windows.
  for (std::string* text : {&run.out, &run.err}) {
    std::string lf;
    for (size_t i = 0; i < text->size(); ++i) {
      if (!((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n')) lf += (*text)[i];
    }
    *text = lf;
  }
#endif
  return run;
}

}  // namespace q455::testing
