// rastertoq455: the CUPS filter of the Q455. Reads a CUPS raster document
// (standard input, or the file named by the sixth argument) and writes the
// printer's spool stream to standard output, as CUPS filters do; messages
// go to standard error in CUPS's form (INFO:, PAGE:, ERROR:, DEBUG:).
//
// Nothing reaches standard output unless the whole document was printed:
// the recorder writes through the descriptor spooler, which holds the
// document until it ends.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/cups/raster_job.h"
#include "driver/recorder_entry_points.h"

namespace {

ssize_t ReadDescriptor(void* context, unsigned char* buffer, size_t length) {
  const int fd = *static_cast<const int*>(context);
  for (;;) {
    const ssize_t n = ::read(fd, buffer, length);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

std::string ExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  std::string folder(path);
  const size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// Under cupsd the filter's environment is clean, so without Q455_ROOT an
// installed filter uses the root installed with it (<filter dir>/../../q455/root,
// e.g. /usr/lib/q455/root beside /usr/lib/cups/filter), when that holds the
// scaling library; otherwise the root compiled into Pelo32 stays in force.
void ChooseRoot() {
  const char* root = std::getenv("Q455_ROOT");
  if (root != nullptr && root[0] != '\0') return;
  const std::string folder = ExecutableFolder();
  if (folder.empty()) return;
  const std::string installed = folder + "/../../q455/root";
  struct stat st {};
  if (::stat((installed + "/windows/system32/libQuenpix.so").c_str(), &st) != 0) return;
  char resolved[PATH_MAX];
  if (::realpath(installed.c_str(), resolved) == nullptr) return;
  ::setenv("Q455_ROOT", resolved, 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argc > 0 ? argv[0] : "rastertoq455");
    return 1;
  }
  // A closed standard output fails the write (and so the document) instead
  // of ending the process.
  ::signal(SIGPIPE, SIG_IGN);

  int fd = STDIN_FILENO;
  if (argc == 7) {
    fd = ::open(argv[6], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "ERROR: cannot open %s: %s\n", argv[6], std::strerror(errno));
      return 1;
    }
  }
  ChooseRoot();
  ::setenv("Q455_SPOOLER", "stdout", 1);
  if (const char* root = std::getenv("Q455_ROOT")) std::fprintf(stderr, "DEBUG: Q455_ROOT=%s\n", root);

  q455::driver::cups::RasterJobRequest request;
  request.read = ReadDescriptor;
  request.context = &fd;
  request.title = argv[3];
  request.options = argv[5];
  request.pagePrinted = [](int page) {
    std::fprintf(stderr, "INFO: Printed page %d\n", page);
    std::fprintf(stderr, "PAGE: %d 1\n", page);
  };
  std::fprintf(stderr, "INFO: Printing job %s \"%s\"\n", argv[1], argv[3]);
  const auto result = q455::driver::cups::PrintRasterJob(q455::driver::LinkedPelo32(), request);
  if (!result.error.empty()) {
    // One line, whatever the message holds.
    std::string line = result.error;
    for (char& c : line) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    std::fprintf(stderr, "ERROR: %s\n", line.c_str());
    return 1;
  }
  std::fprintf(stderr, "INFO: Sent %d page%s to the printer\n", result.pages, result.pages == 1 ? "" : "s");
  return 0;
}
