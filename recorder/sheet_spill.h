// Final sheets out of memory: each sheet, once no call can change it any
// more, is written in its stream form to a spill file in the temporary
// folder, and the document is put together from that file at its end. The
// memory a job holds is so bounded by its open sheets, whatever the length
// of the document.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system_folders.h"
#include "recorder/display_list.h"
#include "recorder/spool_stream.h"

namespace pelo {

// Where one final sheet's stream bytes lie in the spill file.
struct SpilledSheet {
  uint64_t offset = 0;
  uint64_t length = 0;
};

class SheetSpill {
 public:
  // The file is created on the first Add, in the folder GetTempPathA names.
  SheetSpill(q455::SystemFolders& folders, q455::FileAccess& files);

  // Writes the sheet as the stream carries it (see WriteSheet, which may
  // add the filler record to it). Nothing when the file cannot be created
  // or written: the spill is then broken, and every later Add fails too.
  std::optional<SpilledSheet> Add(Sheet& sheet);

  // Sends the sheets' bytes, in the order given, after what `out` gathered:
  // straight from the file to `printer` where the OS can, else read back
  // and written through `out` in large pieces. False when the file cannot
  // be read back or the transfer fails part way (what was sent stays sent:
  // the caller aborts the document).
  bool CopyTo(const std::vector<SpilledSheet>& sheets, SpoolWriter& out, q455::PrinterConnection& printer);

  uint64_t size() const { return size_; }

 private:
  q455::SystemFolders& folders_;
  q455::FileAccess& files_;
  std::unique_ptr<q455::SpillFile> file_;
  uint64_t size_ = 0;
  bool broken_ = false;
};

}  // namespace pelo
