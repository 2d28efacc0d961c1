#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/help_viewer.h"
#include "platform/posix/defaults_posix.h"
#include "platform/posix/host_root_posix.h"

extern char** environ;

namespace q455::posix {
namespace {

// Help on the host: the program named by Q455_HELP_VIEWER is started with
// the help file (mapped onto the host) and the topic as its arguments, and
// left running, as a help window stays open. Every call is also appended
// to $Q455_ROOT/help.log, which is all that happens when no viewer is set.
class PosixHelpViewer final : public HelpViewer {
 public:
  bool HtmlHelpA(const std::string& file, uint32_t command, uintptr_t data) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ReapFinished();
    const char* viewer = std::getenv("Q455_HELP_VIEWER");
    const bool haveViewer = viewer != nullptr && viewer[0] != '\0';
    bool started = false;
    if (haveViewer) {
      const std::vector<std::string> args = {viewer, HostPathFromWindows(file), std::to_string(command),
                                             std::to_string(data)};
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      pid_t pid = 0;
      started = ::posix_spawnp(&pid, viewer, nullptr, nullptr, argv.data(), environ) == 0;
      if (started) children_.push_back(pid);
    }
    std::string outcome = "no viewer set";
    if (haveViewer) outcome = "viewer " + std::string(viewer) + (started ? " started" : " could not be started");
    std::ofstream log(HostRoot() + "/help.log", std::ios::app | std::ios::binary);
    log << "HtmlHelpA file \"" << file << "\" command " << command << " data " << data << ": " << outcome << "\n";
    return started;
  }

 private:
  // Viewers that have ended are collected, so none stays a zombie for
  // longer than the next help call.
  void ReapFinished() {
    std::vector<pid_t> running;
    for (pid_t pid : children_) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == 0) running.push_back(pid);
    }
    children_ = std::move(running);
  }

  std::mutex mutex_;
  std::vector<pid_t> children_;
};

}  // namespace

HelpViewer& DefaultHelpViewer() {
  static PosixHelpViewer viewer;
  return viewer;
}

}  // namespace q455::posix
