// Files the version tests read, built byte by byte from the layouts the
// readers take apart: version blocks (32- and 16-bit), a minimal PE image
// and a minimal NE file around one, and a minimal ELF file with a
// ".q455_version" section.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zeb::testing {

// Little-endian bytes appended one field at a time.
class Bytes {
 public:
  Bytes& U8(uint8_t v) {
    text_.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
  Bytes& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
  Bytes& U64(uint64_t v) { return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32)); }
  Bytes& Raw(std::string_view bytes) {
    text_.append(bytes);
    return *this;
  }
  // Each character as one UTF-16 unit, then the terminating zero.
  Bytes& Utf16z(std::string_view text) {
    for (unsigned char c : text) U16(c);
    return U16(0);
  }
  Bytes& Zeros(size_t n) {
    text_.append(n, '\0');
    return *this;
  }
  Bytes& PadTo4() { return Zeros((4 - text_.size() % 4) % 4); }
  Bytes& PadTo(size_t size) { return Zeros(size > text_.size() ? size - text_.size() : 0); }

  size_t size() const { return text_.size(); }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

inline void PutU16(std::string& bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<char>(v);
  bytes[at + 1] = static_cast<char>(v >> 8);
}
inline void PutU32(std::string& bytes, size_t at, uint32_t v) {
  PutU16(bytes, at, static_cast<uint16_t>(v));
  PutU16(bytes, at + 2, static_cast<uint16_t>(v >> 16));
}

// A version block: wLength, wValueLength, wType, the key, padding, the
// value, padding, the children; wLength is computed here. A text value
// (type 1) counts its characters with the terminator, a binary one its bytes.
struct VersionNode {
  explicit VersionNode(std::string key, uint16_t type = 1, std::string value = {}, uint16_t valueLength = 0)
      : key(std::move(key)), type(type), value(std::move(value)), valueLength(valueLength) {}

  std::string key;
  uint16_t type = 1;
  std::string value;  // the encoded value
  uint16_t valueLength = 0;
  std::vector<VersionNode> children;

  static VersionNode Text(std::string key, std::string_view text) {
    VersionNode n(std::move(key));
    n.value = Bytes().Utf16z(text).str();
    n.valueLength = static_cast<uint16_t>(text.size() + 1);
    return n;
  }
  static VersionNode Translation(std::vector<std::pair<uint16_t, uint16_t>> pairs) {
    VersionNode n("Translation", 0);
    Bytes b;
    for (auto [language, codePage] : pairs) b.U16(language).U16(codePage);
    n.value = b.str();
    n.valueLength = static_cast<uint16_t>(b.size());
    return n;
  }
  static VersionNode Group(std::string key, std::vector<VersionNode> children) {
    VersionNode n(std::move(key));
    n.children = std::move(children);
    return n;
  }

  std::string Encode() const {
    Bytes b;
    b.U16(0).U16(valueLength).U16(type).Utf16z(key).PadTo4().Raw(value);
    for (const VersionNode& child : children) b.PadTo4().Raw(child.Encode());
    std::string out = b.str();
    PutU16(out, 0, static_cast<uint16_t>(out.size()));
    return out;
  }
};

// VS_FIXEDFILEINFO (52 bytes): signature, structure version, then the
// binary versions and flags, here 1.2.3.4 and zeros.
inline std::string FixedFileInfo() {
  return Bytes().U32(0xFEEF04BD).U32(0x00010000).U32(0x00010002).U32(0x00030004).Zeros(36).str();
}

// A whole VS_VERSIONINFO with one string table per entry of `tables` (key,
// FileVersion) and the translation pairs.
inline std::string VersionInfo(const std::vector<std::pair<std::string, std::string>>& tables,
                               const std::vector<std::pair<uint16_t, uint16_t>>& pairs) {
  VersionNode stringFileInfo = VersionNode::Group("StringFileInfo", {});
  for (const auto& [key, version] : tables) {
    stringFileInfo.children.push_back(
        VersionNode::Group(key, {VersionNode::Text("CompanyName", "Q455"), VersionNode::Text("FileVersion", version)}));
  }
  VersionNode root("VS_VERSION_INFO", 0, FixedFileInfo(), 52);
  root.children = {stringFileInfo, VersionNode::Group("VarFileInfo", {VersionNode::Translation(pairs)})};
  return root.Encode();
}

// A PE image with one section, ".rsrc" at RVA 0x1000 and file offset 0x200,
// holding a resource tree of one version resource (type 16, id 1, language
// 0x409) whose data is `block`. Offsets in the section:
//   0x00 root directory, 1 numbered entry: id 16 -> subdirectory 0x18
//   0x18 name directory, 1 numbered entry: id 1  -> subdirectory 0x30
//   0x30 language directory, 1 entry: 0x409      -> data entry 0x48
//   0x48 data entry: RVA 0x1058, size of `block`
//   0x58 the block
struct PeLayout {
  static constexpr size_t kPeHeader = 0x40;
  static constexpr size_t kCoff = kPeHeader + 4;
  static constexpr size_t kOptional = kCoff + 20;
  static constexpr size_t kSectionFileOffset = 0x200;
  static constexpr uint32_t kSectionRva = 0x1000;
  static constexpr size_t kTree = kSectionFileOffset;
  static constexpr size_t kBlock = kTree + 0x58;

  // Where the optional header's fields and the section table lie.
  static size_t DirectoryCount(bool plus) { return kOptional + (plus ? 108 : 92); }
  static size_t ResourceDirectory(bool plus) { return DirectoryCount(plus) + 4 + 2 * 8; }
  static size_t SectionTable(bool plus) { return kOptional + (plus ? 240 : 224); }
};

// The image around a resource section of our own making (at RVA 0x1000).
inline std::string PeImageOfSection(const std::string& section, bool plus) {
  const uint32_t sectionSize = static_cast<uint32_t>(section.size());
  Bytes b;
  b.Raw("MZ").PadTo(0x3C).U32(PeLayout::kPeHeader);
  b.Raw(std::string_view("PE\0\0", 4));
  // COFF header: machine, one section, time, symbols, optional header
  // size, characteristics (executable, DLL).
  b.U16(plus ? 0x8664 : 0x14C).U16(1).U32(0).U32(0).U32(0).U16(plus ? 240 : 224).U16(0x2102);
  // Optional header up to the directory count; only the magic and the
  // count matter to the reader. Then 16 directories, the resource one set.
  b.U16(plus ? 0x20B : 0x10B).PadTo(PeLayout::DirectoryCount(plus)).U32(16);
  for (uint32_t i = 0; i < 16; ++i) {
    if (i == 2) {
      b.U32(PeLayout::kSectionRva).U32(sectionSize);
    } else {
      b.U32(0).U32(0);
    }
  }
  // The section header: name, virtual size, RVA, raw size, raw offset,
  // relocations and line numbers, characteristics.
  b.Raw(std::string_view(".rsrc\0\0\0", 8)).U32(sectionSize).U32(PeLayout::kSectionRva).U32(sectionSize);
  b.U32(PeLayout::kSectionFileOffset).U32(0).U32(0).U16(0).U16(0).U32(0x40000040);
  b.PadTo(PeLayout::kSectionFileOffset).Raw(section);
  return b.str();
}

inline std::string PeImage(const std::string& block, bool plus) {
  Bytes tree;
  // Directory: characteristics, time, version, named count, numbered
  // count, then its one entry.
  auto directory = [&](uint32_t id, uint32_t offset) { tree.U32(0).U32(0).U32(0).U16(0).U16(1).U32(id).U32(offset); };
  directory(16, 0x80000000 | 0x18);
  directory(1, 0x80000000 | 0x30);
  directory(0x409, 0x48);
  // Data entry: RVA, size, code page, reserved.
  tree.U32(PeLayout::kSectionRva + 0x58).U32(static_cast<uint32_t>(block.size())).U32(0).U32(0);
  tree.Raw(block);
  return PeImageOfSection(tree.str(), plus);
}

// A 16-bit version block (the form NE files carry): wLength, wValueLength,
// the 8-bit key and its zero, padding, the value, padding, the children.
// `value` is the encoded value and `valueLength` its length in bytes (a
// text's with its terminator).
struct VersionNode16 {
  std::string key;
  std::string value;
  std::vector<VersionNode16> children;

  static VersionNode16 Text(std::string key, std::string_view text) {
    return {std::move(key), std::string(text) + '\0', {}};
  }

  std::string Encode() const {
    Bytes b;
    b.U16(0).U16(static_cast<uint16_t>(value.size())).Raw(key).U8(0).PadTo4().Raw(value);
    for (const VersionNode16& child : children) b.PadTo4().Raw(child.Encode());
    std::string out = b.str();
    PutU16(out, 0, static_cast<uint16_t>(out.size()));
    return out;
  }
};

// A whole 16-bit VS_VERSIONINFO with one string table (US English, code
// page 1252) holding CompanyName and FileVersion.
inline std::string VersionInfo16(std::string_view version) {
  VersionNode16 table{"040904E4", "", {VersionNode16::Text("CompanyName", "Q455"), VersionNode16::Text("FileVersion", version)}};
  VersionNode16 translation{"Translation", Bytes().U16(0x0409).U16(0x04E4).str(), {}};
  VersionNode16 root{"VS_VERSION_INFO", FixedFileInfo(), {}};
  root.children = {VersionNode16{"StringFileInfo", "", {table}}, VersionNode16{"VarFileInfo", "", {translation}}};
  return root.Encode();
}

// A 16-bit Windows (NE) file whose resource table holds the resources
// given, each (type, data). The layout, in file offsets:
//   0x00  "MZ" header, e_lfanew (0x3C) = 0x40
//   0x40  "NE" header (64 bytes): resource table at +0x40, resident names
//         right after it
//   0x80  resource table: alignment shift 4, one type entry of one
//         resource per entry of `resources`, a zero type, an empty name
//   then  the resident names (the module name and a zero), and each
//         resource's data at the next 16-byte boundary
struct NeLayout {
  static constexpr size_t kNeHeader = 0x40;
  static constexpr size_t kTable = 0x80;
  static constexpr uint16_t kShift = 4;
};

inline std::string NeImage(const std::vector<std::pair<uint16_t, std::string>>& resources) {
  const size_t tableSize = 2 + resources.size() * (8 + 12) + 2 + 1;
  const size_t namesAt = NeLayout::kTable + tableSize;
  // Resident names: the module name (length byte, text, ordinal 0), then
  // the zero that ends the table.
  const std::string names("\4PELO\0\0\0", 8);
  size_t dataAt = (namesAt + names.size() + 15) / 16 * 16;
  Bytes b;
  b.Raw("MZ").PadTo(0x3C).U32(NeLayout::kNeHeader);
  b.Raw("NE").PadTo(NeLayout::kNeHeader + 0x24);
  b.U16(static_cast<uint16_t>(NeLayout::kTable - NeLayout::kNeHeader));
  b.U16(static_cast<uint16_t>(namesAt - NeLayout::kNeHeader));
  b.PadTo(NeLayout::kTable).U16(NeLayout::kShift);
  std::vector<size_t> offsets;
  for (const auto& [type, data] : resources) {
    offsets.push_back(dataAt);
    // Type entry, then its one resource: offset and length in 16-byte
    // units, flags (moveable, pure), id 1 (numbered), 4 reserved bytes.
    b.U16(type).U16(1).U32(0);
    b.U16(static_cast<uint16_t>(dataAt >> NeLayout::kShift)).U16(static_cast<uint16_t>((data.size() + 15) >> NeLayout::kShift));
    b.U16(0x0030).U16(0x8001).U32(0);
    dataAt += (data.size() + 15) / 16 * 16;
  }
  b.U16(0).U8(0).Raw(names);
  for (size_t i = 0; i < resources.size(); ++i) b.PadTo(offsets[i]).Raw(resources[i].second);
  b.PadTo(dataAt);
  return b.str();
}

// The type id of a numbered NE resource type: RT_VERSION (16), RT_STRING (6).
constexpr uint16_t kNeVersionType = 0x8000 | 16;
constexpr uint16_t kNeStringType = 0x8000 | 6;

// An ELF file of the class (32 or 64 bits) with the sections null,
// ".shstrtab" and ".q455_version" holding `content`, little-endian unless
// told otherwise. The file header, then the name table at 0x40 (64 bits) or
// 0x34 (32), the content, then the section headers.
struct ElfFile {
  std::string bytes;
  size_t sectionHeaders = 0;  // offset of the first section header
  size_t headerSize = 0;      // of each section header
  size_t names = 0;           // offset of the name table
};

inline ElfFile MakeElf(bool wide, std::string_view content, std::string_view sectionName = ".q455_version") {
  const std::string nameTable = std::string("\0.shstrtab\0", 11) + std::string(sectionName) + '\0';
  const size_t fileHeader = wide ? 64 : 52;
  const size_t namesAt = fileHeader;
  const size_t contentAt = namesAt + nameTable.size();
  const size_t sectionsAt = (contentAt + content.size() + 7) / 8 * 8;
  ElfFile elf;
  elf.sectionHeaders = sectionsAt;
  elf.headerSize = wide ? 64 : 40;
  elf.names = namesAt;

  Bytes b;
  // e_ident: magic, class, data (1: little-endian), version, padding.
  b.Raw(
       "\x7f"
       "ELF")
      .U8(wide ? 2 : 1)
      .U8(1)
      .U8(1)
      .Zeros(9);
  b.U16(3).U16(wide ? 62 : 3).U32(1);  // shared object, machine, version
  if (wide) {
    b.U64(0).U64(0).U64(sectionsAt);  // entry, program headers, section headers
  } else {
    b.U32(0).U32(0).U32(static_cast<uint32_t>(sectionsAt));
  }
  // Flags, header size, program header size and count, section header
  // size, count and the name table's index.
  b.U32(0).U16(static_cast<uint16_t>(fileHeader)).U16(0).U16(0);
  b.U16(static_cast<uint16_t>(elf.headerSize)).U16(3).U16(1);
  b.Raw(nameTable).Raw(content).PadTo(sectionsAt);

  auto section = [&](uint32_t name, uint32_t type, size_t offset, size_t size) {
    b.U32(name).U32(type);
    if (wide) {
      b.U64(0).U64(0).U64(offset).U64(size).U32(0).U32(0).U64(1).U64(0);
    } else {
      b.U32(0).U32(0).U32(static_cast<uint32_t>(offset)).U32(static_cast<uint32_t>(size)).U32(0).U32(0).U32(1).U32(0);
    }
  };
  section(0, 0, 0, 0);
  section(1, 3, namesAt, nameTable.size());   // SHT_STRTAB
  section(11, 1, contentAt, content.size());  // SHT_PROGBITS
  elf.bytes = b.str();
  return elf;
}

}  // namespace zeb::testing
