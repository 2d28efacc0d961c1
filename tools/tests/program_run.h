// Running a built command-line tool from a test: its exit status and what
// it wrote to standard output and standard error.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace q455::testing {

struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

// Empties `dir` and makes it a root of the host's folders for a program
// under test: the scaling library in windows/system32 and the printer
// folder printers/Q455. Returns `dir`.
inline std::filesystem::path MakeProgramRoot(const std::filesystem::path& dir, const std::filesystem::path& scaler) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "root" / "windows" / "system32");
  std::filesystem::create_directories(dir / "root" / "printers" / "Q455");
  std::filesystem::copy_file(scaler, dir / "root" / "windows" / "system32" / scaler.filename());
  return dir;
}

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

#if !defined(_WIN32)
// Starts `program` with an argument vector (no shell), its output captured
// in files in `dir`. `environment` holds NAME=VALUE entries that replace or
// add to this process's environment. The status is -1 when the program
// could not start or did not exit.
inline ProgramRun SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::filesystem::path& dir, const std::vector<std::string>& environment = {}) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argp;
  for (std::string& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  std::vector<std::string> env = environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& given : environment) replaced = replaced || given.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::filesystem::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ProgramRun run{-1, {}, {}};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argp.data(), envp.data()) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}
#endif

}  // namespace q455::testing
