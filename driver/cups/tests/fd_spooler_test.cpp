/*
 * Checks the spooler that holds a document back and writes it to a file descriptor only when the
 * document ends. The tests drive the printer calls in their required order (open, start, write,
 * end) and compare the descriptor's content with the expected bytes. Others abort or drop the
 * document, let the descriptor fail, or call out of order. Bytes come in by plain writes and by
 * appending ranges of another file, and both have to end up in the order of the calls.
 */
#include "platform/posix/fd_spooler_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/defaults_posix.h"
#include "platform/posix/file_transfer_posix.h"

namespace q455::posix {
namespace {

// Owns its descriptor and closes it on destruction; the spooler under test is only lent the
// number, so this object has to be declared before it.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("fd-spooler-test", MFD_CLOEXEC)) {}
  // An unnamed file in `folder`, as the recorder's spill file is.
  explicit MemoryFile(const char* folder) : fd_(::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)) {}
  ~MemoryFile() { ::close(fd_); }
  int fd() const { return fd_; }
  std::vector<uint8_t> Bytes() const {
    // Seeking to the end yields the size and leaves the offset there, where further writes belong.
    // pread then reads from 0 without moving it, so looking at the content between documents does
    // not disturb them.
    std::vector<uint8_t> out(static_cast<size_t>(::lseek(fd_, 0, SEEK_END)));
    if (!out.empty()) {
      EXPECT_EQ(::pread(fd_, out.data(), out.size(), 0), static_cast<ssize_t>(out.size()));
    }
    return out;
  }

 private:
  int fd_;
};

// Seed 1 gives 1, 8, 15 and so on, modulo 256. Different seeds make pieces distinguishable, so a
// swapped or shifted piece shows up in the comparison.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> v(size);
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

bool Write(PrinterConnection& c, const std::vector<uint8_t>& v) {
  return c.WritePrinter(v.data(), static_cast<uint32_t>(v.size()));
}

TEST(FdSpooler, ADocumentThatEndsWellReachesTheDescriptorExactly) {
  MemoryFile out;
  auto spooler = MakeFdPrinterSpooler(out.fd());
  // The odd name shows that opening does not depend on the name given.
  auto printer = spooler->OpenPrinterA("any name at all / even this");
  ASSERT_NE(printer, nullptr);
  ASSERT_NE(printer->StartDocPrinterA("doc", "RAW"), 0u);
  const auto small = Pattern(10, 1), large = Pattern(200000, 2), spilled = Pattern(70000, 3);
  ASSERT_TRUE(printer->StartPagePrinter());
  ASSERT_TRUE(Write(*printer, small));
  ASSERT_TRUE(Write(*printer, large));
  ASSERT_TRUE(printer->EndPagePrinter());
  // The recorder's spill file arrives through the file-to-file path.
  MemoryFile spill("/tmp");
  ASSERT_EQ(::write(spill.fd(), spilled.data(), spilled.size()), static_cast<ssize_t>(spilled.size()));
  // Appending from a file is a separate interface that the printer object also implements, hence
  // the cast.
  auto* document = dynamic_cast<FileBackedDocument*>(printer.get());
  ASSERT_NE(document, nullptr);
  // Starting at byte 5 proves that the offset is honoured. No value means that the copy is not
  // possible here and the caller must write the bytes; false means that it was tried and failed.
  const auto appended = document->AppendFromFile(spill.fd(), 5, spilled.size() - 5);
  if (!appended.has_value()) {
    // The kernel cannot copy between these two files: the caller writes.
    ASSERT_TRUE(printer->WritePrinter(spilled.data() + 5, static_cast<uint32_t>(spilled.size() - 5)));
  } else {
    ASSERT_TRUE(*appended);
  }
  EXPECT_TRUE(out.Bytes().empty()) << "nothing is written before the document ends";
  ASSERT_TRUE(printer->EndDocPrinter());
  std::vector<uint8_t> want = small;
  want.insert(want.end(), large.begin(), large.end());
  want.insert(want.end(), spilled.begin() + 5, spilled.end());
  EXPECT_EQ(out.Bytes(), want);

  // A second document follows the first.
  ASSERT_NE(printer->StartDocPrinterA("doc 2", "RAW"), 0u);
  ASSERT_TRUE(Write(*printer, small));
  ASSERT_TRUE(printer->EndDocPrinter());
  want.insert(want.end(), small.begin(), small.end());
  EXPECT_EQ(out.Bytes(), want);
  EXPECT_TRUE(printer->ClosePrinter());
}

// Sheets appended from the spill file are sent from there, in their place
// between the bytes written around them, also when the recorder has closed
// the spill file before the end; an unended document keeps nothing open.
TEST(FdSpooler, AppendedPiecesKeepTheirPlaceAndOutliveTheCallersDescriptor) {
  MemoryFile out;
  auto spooler = MakeFdPrinterSpooler(out.fd());
  auto printer = spooler->OpenPrinterA("Q455");
  ASSERT_NE(printer->StartDocPrinterA("doc", "RAW"), 0u);
  auto* document = dynamic_cast<FileBackedDocument*>(printer.get());
  // Sizes from 5 to 300000 bytes mix tiny and large pieces, so both plain writes and appended
  // ranges are tried at different scales.
  const auto head = Pattern(114, 1), sheet1 = Pattern(300000, 2), middle = Pattern(7, 3), sheet2 = Pattern(5, 4),
             tail = Pattern(70000, 5);
  const int spill = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(spill, 0);
  ASSERT_EQ(::write(spill, sheet1.data(), sheet1.size()), static_cast<ssize_t>(sheet1.size()));
  ASSERT_EQ(::write(spill, sheet2.data(), sheet2.size()), static_cast<ssize_t>(sheet2.size()));
  ASSERT_TRUE(Write(*printer, head));
  // Comparing with an engaged true refuses both a failure and "cannot copy", so this test insists
  // on the file-to-file path.
  ASSERT_EQ(document->AppendFromFile(spill, 0, sheet1.size()), std::optional<bool>(true));
  ASSERT_TRUE(Write(*printer, middle));
  // The sheets lie back to back in the spill file, so the second begins at 300000, the size of the
  // first.
  ASSERT_EQ(document->AppendFromFile(spill, sheet1.size(), sheet2.size()), std::optional<bool>(true));
  ASSERT_TRUE(Write(*printer, tail));
  ::close(spill);
  EXPECT_TRUE(out.Bytes().empty());
  ASSERT_TRUE(printer->EndDocPrinter());
  std::vector<uint8_t> want = head;
  for (const auto* part : {&sheet1, &middle, &sheet2, &tail}) want.insert(want.end(), part->begin(), part->end());
  EXPECT_EQ(out.Bytes(), want);

  // An unended document gives back the descriptors it took.
  const int before = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(before);
  ASSERT_NE(printer->StartDocPrinterA("doc 2", "RAW"), 0u);
  const int spill2 = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_EQ(::write(spill2, sheet2.data(), sheet2.size()), static_cast<ssize_t>(sheet2.size()));
  ASSERT_EQ(document->AppendFromFile(spill2, 0, sheet2.size()), std::optional<bool>(true));
  ::close(spill2);
  EXPECT_TRUE(printer->ClosePrinter());
  const int after = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(after, before) << "a descriptor stayed open";
  ::close(after);
  EXPECT_EQ(out.Bytes(), want);
}

// Covers three ways of not ending: an explicit abort, a close, and plain destruction at the end of
// the scope.
TEST(FdSpooler, AnAbortedOrUnendedDocumentWritesNothing) {
  MemoryFile out;
  auto spooler = MakeFdPrinterSpooler(out.fd());
  {
    auto printer = spooler->OpenPrinterA("Q455");
    ASSERT_NE(printer->StartDocPrinterA("aborted", "RAW"), 0u);
    ASSERT_TRUE(Write(*printer, Pattern(100000, 4)));
    EXPECT_TRUE(printer->AbortPrinter());
    // After an abort there is no document left to end, so this must fail instead of sending the
    // held bytes.
    EXPECT_FALSE(printer->EndDocPrinter());
  }
  {
    auto printer = spooler->OpenPrinterA("Q455");
    ASSERT_NE(printer->StartDocPrinterA("closed unended", "RAW"), 0u);
    ASSERT_TRUE(Write(*printer, Pattern(100, 5)));
    EXPECT_TRUE(printer->ClosePrinter());
  }
  {
    auto printer = spooler->OpenPrinterA("Q455");
    ASSERT_NE(printer->StartDocPrinterA("dropped unended", "RAW"), 0u);
    ASSERT_TRUE(Write(*printer, Pattern(100, 6)));
  }
  EXPECT_TRUE(out.Bytes().empty());
}

TEST(FdSpooler, AFailingDescriptorFailsTheDocument) {
  // Writes to /dev/full fail with "no space left". WritePrinter still succeeds because the bytes
  // are only held; the failure surfaces at EndDocPrinter.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  auto spooler = MakeFdPrinterSpooler(full);
  auto printer = spooler->OpenPrinterA("Q455");
  ASSERT_NE(printer->StartDocPrinterA("doc", "RAW"), 0u);
  ASSERT_TRUE(Write(*printer, Pattern(1000, 7)));
  EXPECT_FALSE(printer->EndDocPrinter());
  ::close(full);

  const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // The spooler is a temporary that is gone after this statement, so the printer has to work
  // without it.
  auto printer2 = MakeFdPrinterSpooler(readOnly)->OpenPrinterA("Q455");
  ASSERT_NE(printer2->StartDocPrinterA("doc", "RAW"), 0u);
  ASSERT_TRUE(Write(*printer2, Pattern(10, 8)));
  EXPECT_FALSE(printer2->EndDocPrinter());
  ::close(readOnly);
}

TEST(FdSpooler, CallsOutOfOrderFail) {
  MemoryFile out;
  auto printer = MakeFdPrinterSpooler(out.fd())->OpenPrinterA("Q455");
  const uint8_t byte = 1;
  EXPECT_FALSE(printer->WritePrinter(&byte, 1));
  EXPECT_FALSE(printer->StartPagePrinter());
  EXPECT_FALSE(printer->EndDocPrinter());
  ASSERT_NE(printer->StartDocPrinterA("doc", "RAW"), 0u);
  // 0 is the failure value of a document start; a second start inside an open document is refused.
  EXPECT_EQ(printer->StartDocPrinterA("again", "RAW"), 0u);
  // A document is open but no page was started.
  EXPECT_FALSE(printer->EndPagePrinter());
  EXPECT_TRUE(printer->ClosePrinter());
  EXPECT_FALSE(printer->ClosePrinter());
  EXPECT_EQ(printer->StartDocPrinterA("closed", "RAW"), 0u);
}

TEST(FdSpooler, StdoutIsChosenByTheSetting) {
  ::setenv("Q455_SPOOLER", "stdout", 1);
  EXPECT_NE(DefaultPrinterSpooler().OpenPrinterA("whatever"), nullptr);
  ::setenv("Q455_SPOOLER", "stdou", 1);
  // A value that is almost right must not be taken for stdout. The setting is changed between the
  // two calls, so it has to be looked up again each time.
  EXPECT_EQ(DefaultPrinterSpooler().OpenPrinterA("whatever"), nullptr);
  ::unsetenv("Q455_SPOOLER");
}

}  // namespace
}  // namespace q455::posix
