#include "maintenance/version_info.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include "recorder/bytes.h"

namespace zeb {
namespace {

// Bounds-checked little-endian reads over the file's bytes. Offsets and
// lengths are 64 bits wide so that sums of values read from the file never
// wrap.
class ByteView {
 public:
  ByteView() = default;
  ByteView(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
  explicit ByteView(std::string_view text) : data_(reinterpret_cast<const uint8_t*>(text.data())), size_(text.size()) {}

  uint64_t size() const { return size_; }
  bool Has(uint64_t at, uint64_t length) const { return at <= size_ && length <= size_ - at; }

  std::optional<uint16_t> U16(uint64_t at) const {
    if (!Has(at, 2)) return std::nullopt;
    return pelo::LoadU16(data_ + at);
  }
  std::optional<uint32_t> U32(uint64_t at) const {
    if (!Has(at, 4)) return std::nullopt;
    return pelo::LoadU32(data_ + at);
  }
  std::optional<uint64_t> U64(uint64_t at) const {
    if (!Has(at, 8)) return std::nullopt;
    return pelo::LoadU32(data_ + at) | (static_cast<uint64_t>(pelo::LoadU32(data_ + at + 4)) << 32);
  }
  uint8_t At(uint64_t at) const { return data_[at]; }  // caller checked Has(at, 1)

  std::optional<ByteView> Slice(uint64_t at, uint64_t length) const {
    if (!Has(at, length)) return std::nullopt;
    return ByteView(data_ + at, length);
  }

 private:
  const uint8_t* data_ = nullptr;
  uint64_t size_ = 0;
};

std::optional<uint64_t> Widen(std::optional<uint32_t> v) {
  if (!v) return std::nullopt;
  return *v;
}

uint64_t Align4(uint64_t offset) { return (offset + 3) & ~uint64_t{3}; }

char AsciiLower(uint32_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

// ---- VS_VERSIONINFO ------------------------------------------------------
//
// Every block of a 32-bit file: wLength (the whole block, children
// included), wValueLength, wType (1: the value is text, its length in
// characters; 0: binary, in bytes), szKey (UTF-16, zero-terminated),
// padding to 4 bytes, the value, padding to 4 bytes, the children (each
// starting 4-byte aligned) up to wLength. A 16-bit file's blocks have no
// wType, their keys and text values are 8-bit, and wValueLength counts
// bytes. Offsets here are relative to the block's start, which the resource
// puts on a 4-byte boundary.

enum class BlockKind { kWide, kNarrow };

struct Block {
  BlockKind kind = BlockKind::kWide;
  uint64_t start = 0;
  uint64_t end = 0;  // start + wLength
  uint16_t valueLength = 0;
  uint16_t type = 0;
  uint64_t keyStart = 0;
  uint64_t keyChars = 0;  // without its terminator
  uint64_t valueStart = 0;
};

uint64_t HeaderSize(BlockKind kind) { return kind == BlockKind::kWide ? 6 : 4; }
uint64_t CharSize(BlockKind kind) { return kind == BlockKind::kWide ? 2 : 1; }

// One character of a key or a text value; the caller checked that it lies
// inside the block.
uint16_t CharAt(ByteView bytes, BlockKind kind, uint64_t at) {
  return kind == BlockKind::kWide ? *bytes.U16(at) : bytes.At(at);
}

// The block at `at`, which must lie within [at, parentEnd); no value when
// its length or key does not fit.
std::optional<Block> ReadBlock(ByteView bytes, BlockKind kind, uint64_t at, uint64_t parentEnd) {
  const uint64_t headerSize = HeaderSize(kind);
  if (parentEnd > bytes.size() || at > parentEnd || parentEnd - at < headerSize) return std::nullopt;
  const uint16_t length = *bytes.U16(at);
  if (length < headerSize || length > parentEnd - at) return std::nullopt;
  Block b;
  b.kind = kind;
  b.start = at;
  b.end = at + length;
  b.valueLength = *bytes.U16(at + 2);
  b.type = kind == BlockKind::kWide ? *bytes.U16(at + 4) : 0;
  b.keyStart = at + headerSize;
  const uint64_t charSize = CharSize(kind);
  uint64_t p = b.keyStart;
  for (;;) {
    if (b.end - p < charSize) return std::nullopt;  // no terminator inside the block
    if (CharAt(bytes, kind, p) == 0) break;
    p += charSize;
  }
  b.keyChars = (p - b.keyStart) / charSize;
  b.valueStart = Align4(p + charSize);
  return b;
}

bool KeyIs(ByteView bytes, const Block& b, std::string_view key) {
  if (b.keyChars != key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    const uint16_t c = CharAt(bytes, b.kind, b.keyStart + CharSize(b.kind) * i);
    if (c > 0x7F || AsciiLower(c) != AsciiLower(static_cast<unsigned char>(key[i]))) return false;
  }
  return true;
}

// Calls `visit` on each child of `parent` in order until it answers true;
// stops at the first child that does not fit (a malformed rest is ignored).
// Each step moves on by at least a header, so the loop is bounded by the
// parent's length.
std::optional<Block> FindChild(ByteView bytes, const Block& parent, const std::function<bool(const Block&)>& visit) {
  const uint64_t valueBytes = parent.type == 1 ? uint64_t{parent.valueLength} * 2 : parent.valueLength;
  uint64_t at = Align4(parent.valueStart + valueBytes);
  while (at < parent.end) {
    const std::optional<Block> child = ReadBlock(bytes, parent.kind, at, parent.end);
    if (!child) return std::nullopt;
    if (visit(*child)) return child;
    at = Align4(child->end);
  }
  return std::nullopt;
}

std::optional<Block> FindChildByKey(ByteView bytes, const Block& parent, std::string_view key) {
  return FindChild(bytes, parent, [&](const Block& b) { return KeyIs(bytes, b, key); });
}

// The value of a String block as 8-bit text. A 16-bit file's text is
// already 8-bit, in the code page its table names, and is kept as it is.
std::string StringValue(ByteView bytes, const Block& b) {
  std::string out;
  uint64_t p = b.valueStart;
  if (b.kind == BlockKind::kNarrow) {
    for (; p < b.end && bytes.At(p) != 0; ++p) out.push_back(static_cast<char>(bytes.At(p)));
    return out;
  }
  while (p < b.end && b.end - p >= 2) {
    const uint16_t unit = *bytes.U16(p);
    p += 2;
    if (unit == 0) break;
    if (unit <= 0xFF) {
      out.push_back(static_cast<char>(unit));
      continue;
    }
    out.push_back('?');
    // A high surrogate followed by a low one is a single code point.
    if (unit >= 0xD800 && unit <= 0xDBFF && b.end - p >= 2) {
      const uint16_t next = *bytes.U16(p);
      if (next >= 0xDC00 && next <= 0xDFFF) p += 2;
    }
  }
  return out;
}

std::string TableKey(uint16_t language, uint16_t codePage) {
  static constexpr char kHex[] = "0123456789abcdef";
  const uint32_t both = (uint32_t{language} << 16) | codePage;
  std::string key(8, '0');
  for (int i = 0; i < 8; ++i) key[i] = kHex[(both >> (28 - 4 * i)) & 0xF];
  return key;
}

std::string FileVersionOfBlock(ByteView bytes, BlockKind kind) {
  const std::optional<Block> root = ReadBlock(bytes, kind, 0, bytes.size());
  if (!root || !KeyIs(bytes, *root, "VS_VERSION_INFO")) return {};

  // \VarFileInfo\Translation: pairs of 16-bit language and code page.
  std::optional<uint32_t> pair;
  FindChild(bytes, *root, [&](const Block& varFileInfo) {
    if (!KeyIs(bytes, varFileInfo, "VarFileInfo")) return false;
    const std::optional<Block> var = FindChildByKey(bytes, varFileInfo, "Translation");
    if (var && var->valueLength >= 4 && var->valueStart <= var->end && var->end - var->valueStart >= 4) {
      pair = *bytes.U32(var->valueStart);
    }
    return pair.has_value();
  });
  if (!pair) return {};
  const std::string tableKey = TableKey(static_cast<uint16_t>(*pair), static_cast<uint16_t>(*pair >> 16));

  // The nesting is fixed (root, StringFileInfo, table, string): three
  // levels of loops, no recursion however the blocks nest.
  std::optional<Block> value;
  FindChild(bytes, *root, [&](const Block& stringFileInfo) {
    if (!KeyIs(bytes, stringFileInfo, "StringFileInfo")) return false;
    const std::optional<Block> table = FindChildByKey(bytes, stringFileInfo, tableKey);
    if (table) value = FindChildByKey(bytes, *table, "FileVersion");
    return value.has_value();
  });
  if (!value) return {};
  return StringValue(bytes, *value);
}

// ---- PE ------------------------------------------------------------------

constexpr uint16_t kMzSignature = 0x5A4D;         // "MZ"
constexpr uint64_t kNewHeaderOffsetField = 0x3C;  // e_lfanew
constexpr uint32_t kPeSignature = 0x00004550;     // "PE\0\0"
constexpr uint64_t kCoffHeaderSize = 20;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr uint64_t kSectionHeaderSize = 40;
constexpr uint32_t kRtVersion = 16;
constexpr uint32_t kHighBit = 0x80000000;

struct Section {
  uint32_t virtualAddress = 0;
  uint64_t fileOffset = 0;
  uint64_t size = 0;  // bytes of the file that back the section
};

class PeImage {
 public:
  static std::optional<PeImage> Open(ByteView file) {
    if (file.U16(0) != kMzSignature) return std::nullopt;
    const std::optional<uint32_t> peOffset = file.U32(kNewHeaderOffsetField);
    if (!peOffset || file.U32(*peOffset) != kPeSignature) return std::nullopt;
    const uint64_t coff = uint64_t{*peOffset} + 4;
    const std::optional<uint16_t> sectionCount = file.U16(coff + 2);
    const std::optional<uint16_t> optionalSize = file.U16(coff + 16);
    if (!sectionCount || !optionalSize) return std::nullopt;
    const uint64_t optional = coff + kCoffHeaderSize;

    uint64_t countField = 0;
    switch (file.U16(optional).value_or(0)) {
      case kPe32Magic:
        countField = 92;
        break;
      case kPe32PlusMagic:
        countField = 108;
        break;
      default:
        return std::nullopt;
    }
    // The directories follow their count; the resource one must lie inside
    // the optional header as its size gives it.
    const uint64_t directory = optional + countField + 4 + 8 * kResourceDirectoryIndex;
    const std::optional<uint32_t> directoryCount = file.U32(optional + countField);
    if (!directoryCount || *directoryCount <= kResourceDirectoryIndex) return std::nullopt;
    if (directory + 8 > optional + *optionalSize) return std::nullopt;
    const std::optional<uint32_t> resourceRva = file.U32(directory);
    if (!resourceRva || *resourceRva == 0) return std::nullopt;

    const uint64_t table = optional + *optionalSize;
    if (!file.Has(table, kSectionHeaderSize * *sectionCount)) return std::nullopt;
    PeImage image;
    image.file_ = file;
    image.sectionTable_ = table;
    image.sectionCount_ = *sectionCount;
    image.resourceRva_ = *resourceRva;
    return image;
  }

  uint32_t resourceRva() const { return resourceRva_; }

  // The file bytes from `rva` to the end of the section holding it, or no
  // value when no section's file bytes hold it.
  std::optional<ByteView> FromRva(uint32_t rva) const {
    for (uint32_t i = 0; i < sectionCount_; ++i) {
      const Section s = SectionAt(i);
      if (rva < s.virtualAddress || rva - s.virtualAddress >= s.size) continue;
      const uint64_t into = rva - s.virtualAddress;
      return file_.Slice(s.fileOffset + into, s.size - into);
    }
    return std::nullopt;
  }

 private:
  Section SectionAt(uint32_t i) const {
    const uint64_t h = sectionTable_ + kSectionHeaderSize * i;
    const uint32_t virtualSize = *file_.U32(h + 8);
    const uint32_t rawSize = *file_.U32(h + 16);
    Section s;
    s.virtualAddress = *file_.U32(h + 12);
    s.fileOffset = *file_.U32(h + 20);
    // Raw data is padded to the file alignment; what lies past the virtual
    // size is not part of the section. A virtual size of 0 means the raw one.
    s.size = virtualSize != 0 && virtualSize < rawSize ? virtualSize : rawSize;
    // Only what the file holds is readable.
    if (s.fileOffset >= file_.size()) {
      s.size = 0;
    } else if (s.size > file_.size() - s.fileOffset) {
      s.size = file_.size() - s.fileOffset;
    }
    return s;
  }

  ByteView file_;
  uint64_t sectionTable_ = 0;
  uint32_t sectionCount_ = 0;
  uint32_t resourceRva_ = 0;
};

// A resource directory: 16 bytes whose last two 16-bit fields count the
// named and the numbered entries that follow, 8 bytes each (name or id,
// then the offset of a subdirectory, high bit set, or of a data entry).
// Offsets are from the start of the resource tree.
struct DirectoryEntry {
  uint32_t name = 0;
  uint32_t offset = 0;
};

std::optional<DirectoryEntry> EntryOf(ByteView tree, uint32_t directory, std::optional<uint16_t> id) {
  const std::optional<uint16_t> named = tree.U16(uint64_t{directory} + 12);
  const std::optional<uint16_t> numbered = tree.U16(uint64_t{directory} + 14);
  if (!named || !numbered) return std::nullopt;
  const uint32_t count = uint32_t{*named} + *numbered;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t entry = uint64_t{directory} + 16 + 8 * uint64_t{i};
    const std::optional<uint32_t> name = tree.U32(entry);
    const std::optional<uint32_t> offset = tree.U32(entry + 4);
    if (!name || !offset) return std::nullopt;
    if (!id || ((*name & kHighBit) == 0 && *name == *id)) return DirectoryEntry{*name, *offset};
  }
  return std::nullopt;
}

std::optional<uint32_t> Subdirectory(const std::optional<DirectoryEntry>& entry) {
  if (!entry || (entry->offset & kHighBit) == 0) return std::nullopt;
  return entry->offset & ~kHighBit;
}

std::string PeFileVersion(ByteView file) {
  const std::optional<PeImage> image = PeImage::Open(file);
  if (!image) return {};
  const std::optional<ByteView> tree = image->FromRva(image->resourceRva());
  if (!tree) return {};
  // Type RT_VERSION, its first name, its first language, then the data.
  const std::optional<uint32_t> names = Subdirectory(EntryOf(*tree, 0, kRtVersion));
  if (!names) return {};
  const std::optional<uint32_t> languages = Subdirectory(EntryOf(*tree, *names, std::nullopt));
  if (!languages) return {};
  const std::optional<DirectoryEntry> leaf = EntryOf(*tree, *languages, std::nullopt);
  if (!leaf || (leaf->offset & kHighBit) != 0) return {};
  // The data entry: the data's RVA (not a tree offset) and size.
  const std::optional<uint32_t> dataRva = tree->U32(leaf->offset);
  const std::optional<uint32_t> dataSize = tree->U32(uint64_t{leaf->offset} + 4);
  if (!dataRva || !dataSize) return {};
  const std::optional<ByteView> data = image->FromRva(*dataRva);
  if (!data) return {};
  const std::optional<ByteView> block = data->Slice(0, *dataSize);
  if (!block) return {};
  return FileVersionOfBlock(*block, BlockKind::kWide);
}

// ---- NE ------------------------------------------------------------------
//
// A 16-bit Windows file: the "MZ" header's e_lfanew leads to the "NE"
// header, whose field at 0x24 gives the resource table's offset from that
// header and whose field at 0x26 the resident-name table's, which follows
// it (equal offsets: no resources). The table is an alignment shift, then
// type entries up to a type id of 0: the type id (high bit set: a number),
// the count of resources, 4 reserved bytes, then per resource 12 bytes
// whose first two 16-bit fields are its offset and length in the file, in
// units of 1 << shift bytes.

constexpr uint16_t kNeSignature = 0x454E;  // "NE"
constexpr uint64_t kNeResourceTableField = 0x24;
constexpr uint64_t kNeResidentNamesField = 0x26;
constexpr uint16_t kNeNumberedType = 0x8000;
constexpr uint64_t kNeTypeEntrySize = 8;
constexpr uint64_t kNeResourceEntrySize = 12;
// Offsets and lengths are 16-bit counts of units; shifts past this would
// address more than a 16-bit file can be.
constexpr uint16_t kNeMaxAlignShift = 24;

std::optional<uint64_t> NeHeaderOf(ByteView file) {
  if (file.U16(0) != kMzSignature) return std::nullopt;
  const std::optional<uint32_t> offset = file.U32(kNewHeaderOffsetField);
  if (!offset || file.U16(*offset) != kNeSignature) return std::nullopt;
  return *offset;
}

std::string NeFileVersion(ByteView file) {
  const std::optional<uint64_t> header = NeHeaderOf(file);
  if (!header) return {};
  const std::optional<uint16_t> tableOffset = file.U16(*header + kNeResourceTableField);
  const std::optional<uint16_t> namesOffset = file.U16(*header + kNeResidentNamesField);
  if (!tableOffset || !namesOffset || *namesOffset <= *tableOffset) return {};
  // The table ends where the resident names begin.
  const std::optional<ByteView> table = file.Slice(*header + *tableOffset, *namesOffset - *tableOffset);
  if (!table) return {};
  const std::optional<uint16_t> shift = table->U16(0);
  if (!shift || *shift > kNeMaxAlignShift) return {};
  // Each type entry moves on by at least its 8 bytes, so the walk ends
  // within the table.
  uint64_t at = 2;
  for (;;) {
    const std::optional<uint16_t> type = table->U16(at);
    const std::optional<uint16_t> count = table->U16(at + 2);
    if (!type || *type == 0 || !count) return {};
    const uint64_t resources = at + kNeTypeEntrySize;
    if (!table->Has(resources, kNeResourceEntrySize * *count)) return {};
    if (*type == (kNeNumberedType | kRtVersion) && *count > 0) {
      const uint64_t offset = uint64_t{*table->U16(resources)} << *shift;
      const uint64_t length = uint64_t{*table->U16(resources + 2)} << *shift;
      // The length is rounded up to whole units; the block's own wLength
      // says how much of it is the resource.
      const std::optional<ByteView> block =
          file.Slice(offset, std::min<uint64_t>(length, file.size() > offset ? file.size() - offset : 0));
      if (!block) return {};
      return FileVersionOfBlock(*block, BlockKind::kNarrow);
    }
    at = resources + kNeResourceEntrySize * *count;
  }
}

// ---- ELF -----------------------------------------------------------------

constexpr std::string_view kElfMagic =
    "\x7f"
    "ELF";
constexpr uint8_t kElfClass32 = 1;
constexpr uint8_t kElfClass64 = 2;
constexpr uint8_t kElfLittleEndian = 1;
constexpr uint32_t kShtNoBits = 8;
constexpr std::string_view kVersionSection = ".q455_version";
constexpr std::string_view kFileVersionKey = "FileVersion=";

// Where the fields of the file header and of a section header lie in each
// class.
struct ElfLayout {
  uint64_t shoff, shentsize, shnum, shstrndx;
  uint64_t headerSize, nameField, typeField, offsetField, sizeField;
  bool wide;  // 64-bit offset and size fields
};
constexpr ElfLayout kElf32 = {0x20, 0x2E, 0x30, 0x32, 40, 0, 4, 16, 20, false};
constexpr ElfLayout kElf64 = {0x28, 0x3A, 0x3C, 0x3E, 64, 0, 4, 24, 32, true};

struct ElfSection {
  uint32_t name = 0;
  uint32_t type = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
};

std::string ElfFileVersion(ByteView file) {
  if (!file.Has(0, 16)) return {};
  const uint8_t elfClass = file.At(4);
  if (file.At(5) != kElfLittleEndian) return {};
  const ElfLayout* layout = elfClass == kElfClass32 ? &kElf32 : elfClass == kElfClass64 ? &kElf64 : nullptr;
  if (layout == nullptr) return {};
  const std::optional<uint64_t> shoff = layout->wide ? file.U64(layout->shoff) : Widen(file.U32(layout->shoff));
  const std::optional<uint16_t> entrySize = file.U16(layout->shentsize);
  const std::optional<uint16_t> count = file.U16(layout->shnum);
  const std::optional<uint16_t> namesIndex = file.U16(layout->shstrndx);
  // Extended numbering (a count of 0 or an escaped name index beyond
  // 0xff00 sections) is not used by libraries of this size.
  if (!shoff || !entrySize || !count || !namesIndex) return {};
  if (*entrySize < layout->headerSize || *count == 0 || *namesIndex >= *count) return {};
  if (!file.Has(*shoff, uint64_t{*entrySize} * *count)) return {};

  auto sectionAt = [&](uint16_t i) {
    const uint64_t h = *shoff + uint64_t{*entrySize} * i;
    ElfSection s;
    s.name = *file.U32(h + layout->nameField);
    s.type = *file.U32(h + layout->typeField);
    s.offset = layout->wide ? *file.U64(h + layout->offsetField) : *file.U32(h + layout->offsetField);
    s.size = layout->wide ? *file.U64(h + layout->sizeField) : *file.U32(h + layout->sizeField);
    return s;
  };
  const ElfSection names = sectionAt(*namesIndex);
  const std::optional<ByteView> nameBytes = file.Slice(names.offset, names.size);
  if (names.type == kShtNoBits || !nameBytes) return {};

  for (uint16_t i = 0; i < *count; ++i) {
    const ElfSection s = sectionAt(i);
    // The name must end with its zero inside the name table.
    if (!nameBytes->Has(s.name, kVersionSection.size() + 1)) continue;
    bool same = nameBytes->At(s.name + kVersionSection.size()) == 0;
    for (size_t k = 0; same && k < kVersionSection.size(); ++k) {
      same = nameBytes->At(s.name + k) == static_cast<uint8_t>(kVersionSection[k]);
    }
    if (!same || s.type == kShtNoBits) continue;
    const std::optional<ByteView> content = file.Slice(s.offset, s.size);
    if (!content) return {};
    // "key=value" lines; a zero ends a line too (each object file's text is
    // zero-terminated where the linker joined several).
    uint64_t lineStart = 0;
    for (uint64_t p = 0; p <= content->size(); ++p) {
      if (p < content->size() && content->At(p) != '\n' && content->At(p) != 0) continue;
      const uint64_t length = p - lineStart;
      bool isKey = length >= kFileVersionKey.size();
      for (size_t k = 0; isKey && k < kFileVersionKey.size(); ++k) {
        isKey = content->At(lineStart + k) == static_cast<uint8_t>(kFileVersionKey[k]);
      }
      if (isKey) {
        std::string value;
        for (uint64_t q = lineStart + kFileVersionKey.size(); q < p; ++q)
          value.push_back(static_cast<char>(content->At(q)));
        return value;
      }
      lineStart = p + 1;
    }
    return {};
  }
  return {};
}

}  // namespace

std::string VersionInfoFileVersion(std::string_view block) {
  return FileVersionOfBlock(ByteView(block), BlockKind::kWide);
}

std::string VersionInfo16FileVersion(std::string_view block) {
  return FileVersionOfBlock(ByteView(block), BlockKind::kNarrow);
}

std::string FileVersionOf(std::string_view file) {
  if (file.substr(0, 2) == "MZ") {
    const ByteView bytes(file);
    return NeHeaderOf(bytes) ? NeFileVersion(bytes) : PeFileVersion(bytes);
  }
  if (file.substr(0, 4) == kElfMagic) return ElfFileVersion(ByteView(file));
  return {};
}

}  // namespace zeb
