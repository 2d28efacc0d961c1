/*
 * Streams each finished sheet to the end of one temporary file and later sends chosen ranges of
 * that file to the printer. Add serialises through a SpoolWriter into SpillSink, which advances
 * size_, and the returned offset and length are the only record of where a sheet lies. CopyTo
 * takes those records in whatever order the caller wants.
 */
#include "recorder/sheet_spill.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

namespace pelo {
namespace {

// The buffer of the copy back; large pieces keep the spooler's writes few.
constexpr uint64_t kCopyPiece = 4u << 20;
constexpr size_t kTempPathRoom = 256;

// Appends to the spill file and counts what it took.
class SpillSink final : public ByteSink {
 public:
  SpillSink(q455::SpillFile& file, uint64_t& size) : file_(file), size_(size) {}
  bool Put(const uint8_t* data, size_t n) override {
    if (!file_.Append(data, n)) return false;
    // Counted only after a successful append, since size_ supplies the offset of the next sheet.
    size_ += n;
    return true;
  }

 private:
  q455::SpillFile& file_;
  uint64_t& size_;
};

}  // namespace

SheetSpill::SheetSpill(q455::SystemFolders& folders, q455::FileAccess& files) : folders_(folders), files_(files) {}

std::optional<SpilledSheet> SheetSpill::Add(Sheet& sheet) {
  // After a failure size_ may no longer match the file's real end, so no further offsets are
  // handed out.
  if (broken_) return std::nullopt;
  if (!file_) {
    const std::optional<std::string> folder = folders_.GetTempPathA(kTempPathRoom);
    if (folder) file_ = files_.CreateSpillFile(*folder);
    if (!file_) {
      broken_ = true;
      return std::nullopt;
    }
  }
  SpilledSheet where{size_, 0};
  SpillSink sink(*file_, size_);
  SpoolWriter out(sink);
  WriteSheet(sheet, out);
  // Bytes still gathered in the writer must reach the sink before failure is tested and the length
  // is taken from size_.
  out.Flush();
  if (out.failed()) {
    broken_ = true;
    return std::nullopt;
  }
  where.length = size_ - where.offset;
  return where;
}

bool SheetSpill::CopyTo(const std::vector<SpilledSheet>& sheets, SpoolWriter& out,
                        q455::PrinterConnection& printer) {
  uint64_t largest = 0;
  for (const SpilledSheet& s : sheets) largest = std::max(largest, s.length);
  // With nothing to send, success does not depend on a file having been created.
  if (largest == 0) return true;
  if (!file_) return false;
  std::unique_ptr<uint8_t[]> buffer;
  size_t room = 0;
  // Sheets that follow each other in the file go as one run.
  for (size_t i = 0; i < sheets.size();) {
    uint64_t offset = sheets[i].offset;
    uint64_t length = sheets[i].length;
    // Records {0, 100}, {100, 50} and {150, 70} become one run of 220 bytes; in reversed order
    // they stay three runs.
    for (++i; i < sheets.size() && sheets[i].offset == offset + length; ++i) length += sheets[i].length;
    if (length == 0) continue;
    // SendTo bypasses `out`, so earlier bytes must leave first to keep the stream in order.
    out.Flush();
    // An empty result selects the read-back path below, while false means the transfer failed and
    // ends the copy.
    if (const std::optional<bool> sent = file_->SendTo(offset, length, printer)) {
      if (!*sent) return false;
      continue;
    }
    if (!buffer) {
      // No run is longer than the file, so a small spill gets a small buffer; a 10 MiB run goes as
      // pieces of 4, 4 and 2 MiB.
      room = static_cast<size_t>(std::min(kCopyPiece, size_));
      buffer.reset(new uint8_t[room]);
    }
    while (length > 0) {
      const auto n = static_cast<size_t>(std::min<uint64_t>(length, room));
      if (!file_->ReadAt(offset, buffer.get(), n)) return false;
      out.Write(buffer.get(), n);
      if (out.failed()) return false;
      offset += n;
      length -= n;
    }
  }
  return true;
}

}  // namespace pelo
