// The product table of the host's scanner layer: which SANE device, with
// which option settings, stands behind each data-source name the scan
// program sees. The file format is described in source_table.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scanbridge {

// The longest product name that still fits a 34-byte name field with its
// terminating zero.
inline constexpr size_t kMaxProductNameLength = 33;

struct SourceOption {
  std::string name;   // SANE option name, e.g. "resolution"
  std::string value;  // as written, quotes and escapes removed
};

struct SourceEntry {
  std::string product;                // data-source name, 1 to kMaxProductNameLength bytes
  std::string device;                 // SANE device name, e.g. "test:0"
  std::vector<SourceOption> options;  // in the order they are to be set
  int line = 0;                       // 1-based line of the file
};

struct SourceTable {
  std::vector<SourceEntry> sources;  // file order; the first is the default
  // One text per refused line ("line 3: ..."); the other lines still count.
  std::vector<std::string> problems;
};

SourceTable ParseSourceTable(std::string_view text);

// The entry whose product name equals `product` exactly, or null.
const SourceEntry* FindSource(const SourceTable& table, std::string_view product);

}  // namespace scanbridge
