// Reading the FileVersion of a library file: VS_VERSIONINFO blocks (32- and
// 16-bit), PE images (32 and 64 bits) and NE files around them and ELF
// files with the version section, all built byte by byte here, and their
// damaged variants.
#include "maintenance/version_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "maintenance/tests/version_test_files.h"

namespace zeb {
namespace {

using testing::Bytes;
using testing::ElfFile;
using testing::MakeElf;
using testing::PeImage;
using testing::PeLayout;
using testing::PutU16;
using testing::PutU32;
using testing::VersionInfo;

// A VS_VERSIONINFO written field by field, every length worked out by hand
// (offsets from the block's start):
//     0 VS_VERSIONINFO  wLength 268, value 52 bytes, type 0
//     6   "VS_VERSION_INFO" 15 chars + 0 = 32 bytes -> 38, padding -> 40
//    40   VS_FIXEDFILEINFO 52 bytes -> 92 (aligned)
//    92   StringFileInfo  wLength 108 (to 200), type 1
//    98     "StringFileInfo" 15 units = 30 bytes -> 128 (aligned)
//   128     StringTable "040904b0"  wLength 72 (to 200)
//   134       key 9 units = 18 bytes -> 152 (aligned)
//   152       String "FileVersion"  wLength 48, value 8 chars, type 1
//   158         key 12 units = 24 bytes -> 182, padding -> 184
//   184         "1.2.3.4" + 0 = 16 bytes -> 200
//   200   VarFileInfo  wLength 68 (to 268), type 1
//   206     "VarFileInfo" 12 units = 24 bytes -> 230, padding -> 232
//   232     Var "Translation"  wLength 36, value 4 bytes, type 0
//   238       key 12 units = 24 bytes -> 262, padding -> 264
//   264       0x0409, 0x04b0 -> 268
std::string HandBlock() {
  Bytes b;
  b.U16(268).U16(52).U16(0).Utf16z("VS_VERSION_INFO").Zeros(2);
  b.Raw(testing::FixedFileInfo());
  b.U16(108).U16(0).U16(1).Utf16z("StringFileInfo");
  b.U16(72).U16(0).U16(1).Utf16z("040904b0");
  b.U16(48).U16(8).U16(1).Utf16z("FileVersion").Zeros(2).Utf16z("1.2.3.4");
  b.U16(68).U16(0).U16(1).Utf16z("VarFileInfo").Zeros(2);
  b.U16(36).U16(4).U16(0).Utf16z("Translation").Zeros(2).U16(0x0409).U16(0x04b0);
  EXPECT_EQ(b.size(), 268u);
  return b.str();
}

TEST(VersionInfoBlock, AHandWrittenBlockGivesItsFileVersion) {
  EXPECT_EQ(VersionInfoFileVersion(HandBlock()), "1.2.3.4");
}

TEST(VersionInfoBlock, EveryTruncationGivesNothing) {
  // The root's wLength (268) no longer fits.
  const std::string block = HandBlock();
  for (size_t size = 0; size < block.size(); ++size) {
    EXPECT_EQ(VersionInfoFileVersion(block.substr(0, size)), "") << size;
  }
}

TEST(VersionInfoBlock, DamagedFieldsGiveNothing) {
  struct Case {
    const char* what;
    size_t offset;  // of a 16-bit field of HandBlock
    uint16_t value;
  };
  const Case cases[] = {
      {"root wLength below a header", 0, 5},          {"root wLength past the bytes", 0, 269},
      {"root key not VS_VERSION_INFO", 6, 'W'},       {"StringFileInfo wLength 0 (no endless loop)", 92, 0},
      {"StringFileInfo past its parent", 92, 177},    {"StringFileInfo key changed", 98, 'T'},
      {"table key of another code page", 148, '1'},   {"table wLength 0", 128, 0},
      {"String key without its terminator", 152, 28}, {"String key changed", 158, 'f' + 1},
      {"VarFileInfo key changed", 206, 'W'},          {"Translation value shorter than a pair", 234, 2},
      {"Translation pair outside its Var", 232, 32},  {"Var wLength 0", 232, 0},
      {"Translation key changed", 238, 'S'},          {"Translation language without a table", 264, 0x0407},
  };
  for (const Case& c : cases) {
    std::string block = HandBlock();
    PutU16(block, c.offset, c.value);
    EXPECT_EQ(VersionInfoFileVersion(block), "") << c.what;
  }
}

TEST(VersionInfoBlock, TolerableVariantsStillGiveTheVersion) {
  struct Case {
    const char* what;
    size_t offset;
    uint16_t value;
    const char* expected;
  };
  const Case cases[] = {
      // The system's lookup ignores the case of keys.
      {"table key in upper case", 146, 'B', "1.2.3.4"},
      {"key in mixed case", 158, 'f', "1.2.3.4"},
      // The value ends at its block when its terminator is missing.
      {"String value without its terminator", 152, 46, "1.2.3.4"},
      {"String value cut short", 152, 42, "1.2.3"},
      // wValueLength of a text is unreliable (some tools count bytes).
      {"String wValueLength in bytes", 154, 16, "1.2.3.4"},
      {"String wValueLength 0", 154, 0, "1.2.3.4"},
  };
  for (const Case& c : cases) {
    std::string block = HandBlock();
    PutU16(block, c.offset, c.value);
    EXPECT_EQ(VersionInfoFileVersion(block), c.expected) << c.what;
  }
}

TEST(VersionInfoBlock, TheFirstTranslationPairNamesTheTable) {
  // 0x0407 and 0x04e4 make the table "040704e4"; the English table is
  // there too, with another version, and comes first.
  const std::string block =
      VersionInfo({{"040904b0", "9.9.9.9"}, {"040704e4", "2.5.0.9"}}, {{0x0407, 0x04e4}, {0x0409, 0x04b0}});
  EXPECT_EQ(VersionInfoFileVersion(block), "2.5.0.9");
  const std::string english =
      VersionInfo({{"040904b0", "9.9.9.9"}, {"040704e4", "2.5.0.9"}}, {{0x0409, 0x04b0}, {0x0407, 0x04e4}});
  EXPECT_EQ(VersionInfoFileVersion(english), "9.9.9.9");
  // Only the first pair counts: no table for it, no version.
  const std::string missing = VersionInfo({{"040904b0", "9.9.9.9"}}, {{0x0407, 0x04e4}, {0x0409, 0x04b0}});
  EXPECT_EQ(VersionInfoFileVersion(missing), "");
  // Language 0x0C0A, code page 0xFDE9: both as four lower-case digits.
  const std::string digits = VersionInfo({{"0c0afde9", "3.0"}}, {{0x0C0A, 0xFDE9}});
  EXPECT_EQ(VersionInfoFileVersion(digits), "3.0");
}

TEST(VersionInfoBlock, ValuesBecomeLatin1WithQuestionMarksBeyond) {
  struct Case {
    std::vector<uint16_t> units;
    std::string expected;
  };
  const Case cases[] = {
      {{'1', '.', '0'}, "1.0"},
      {{'G', 'r', 0xFC, 'n'}, "Gr\xFCn"},   // U+00FC: the byte 0xFC
      {{0x00FF, 0x0100}, "\xFF?"},          // 255 kept, 256 replaced
      {{'v', 0x20AC, '2'}, "v?2"},          // the euro sign is not Latin-1
      {{'a', 0xD83D, 0xDE00, 'b'}, "a?b"},  // one code point, one '?'
      {{'a', 0xD83D, 'b'}, "a?b"},          // a lone surrogate
      {{'1', 0, '2'}, "1"},                 // ends at the first zero
  };
  for (const Case& c : cases) {
    testing::VersionNode value("FileVersion");
    Bytes units;
    for (uint16_t u : c.units) units.U16(u);
    units.U16(0);
    value.value = units.str();
    value.valueLength = static_cast<uint16_t>(c.units.size() + 1);
    testing::VersionNode root("VS_VERSION_INFO", 0, testing::FixedFileInfo(), 52);
    root.children = {testing::VersionNode::Group("StringFileInfo", {testing::VersionNode::Group("040904b0", {value})}),
                     testing::VersionNode::Group("VarFileInfo", {testing::VersionNode::Translation({{0x409, 0x4b0}})})};
    EXPECT_EQ(VersionInfoFileVersion(root.Encode()), c.expected) << c.expected;
  }
}

TEST(VersionInfoPe, BothImageKindsGiveTheirResourcesVersion) {
  for (bool plus : {false, true}) {
    EXPECT_EQ(FileVersionOf(PeImage(HandBlock(), plus)), "1.2.3.4") << plus;
  }
}

TEST(VersionInfoPe, EveryTruncationGivesNothing) {
  // The image ends with the block, so every cut leaves part of it out.
  for (bool plus : {false, true}) {
    const std::string image = PeImage(HandBlock(), plus);
    for (size_t size = 0; size < image.size(); ++size) {
      EXPECT_EQ(FileVersionOf(image.substr(0, size)), "") << plus << " " << size;
    }
  }
}

TEST(VersionInfoPe, DamagedHeadersAndTreesGiveNothing) {
  struct Case {
    const char* what;
    size_t offset32, offset64;  // of the field in the PE32 and the PE32+ image
    uint32_t value;
    int width;  // bytes written: 2 or 4
  };
  constexpr size_t kTree = PeLayout::kTree;  // the tree's offsets: PeImage's comment
  const size_t section32 = PeLayout::SectionTable(false), section64 = PeLayout::SectionTable(true);
  const Case cases[] = {
      {"no MZ", 0, 0, 0x5A4E, 2},
      {"PE header past the end", 0x3C, 0x3C, 0x7FFFFFF0, 4},
      {"PE header offset wrapping", 0x3C, 0x3C, 0xFFFFFFFE, 4},
      {"no PE signature", PeLayout::kPeHeader, PeLayout::kPeHeader, 0x4551, 4},
      {"unknown optional header magic", PeLayout::kOptional, PeLayout::kOptional, 0x107, 2},
      {"two directories only", PeLayout::DirectoryCount(false), PeLayout::DirectoryCount(true), 2, 4},
      {"no resource directory", PeLayout::ResourceDirectory(false), PeLayout::ResourceDirectory(true), 0, 4},
      {"resources outside every section", PeLayout::ResourceDirectory(false), PeLayout::ResourceDirectory(true), 0x5000,
       4},
      // The resource directory ends at 120 (PE32) or 136 (PE32+).
      {"optional header too small for it", PeLayout::kCoff + 16, PeLayout::kCoff + 16, 100, 2},
      {"section table past the file", PeLayout::kCoff + 2, PeLayout::kCoff + 2, 0x4000, 2},
      {"no section", PeLayout::kCoff + 2, PeLayout::kCoff + 2, 0, 2},
      {"raw data past the file", section32 + 20, section64 + 20, 0x10000, 4},
      {"raw data offset wrapping", section32 + 20, section64 + 20, 0xFFFFFFF0, 4},
      {"no entries", kTree + 12, kTree + 12, 0, 4},
      {"no type 16", kTree + 16, kTree + 16, 6, 4},
      {"type 16 by name", kTree + 16, kTree + 16, 0x80000010, 4},
      {"type 16 not a directory", kTree + 20, kTree + 20, 0x18, 4},
      {"name level not a directory", kTree + 0x2C, kTree + 0x2C, 0x30, 4},
      {"language level a directory", kTree + 0x44, kTree + 0x44, 0x80000048, 4},
      {"subdirectory past the tree", kTree + 20, kTree + 20, 0xFFFFFFFF, 4},
      {"data entry past the tree", kTree + 0x44, kTree + 0x44, 0x7FFFFFF0, 4},
      {"data RVA outside the section", kTree + 0x48, kTree + 0x48, 0x2000, 4},
      {"data RVA wrapping", kTree + 0x48, kTree + 0x48, 0xFFFFFFFF, 4},
      {"data size past the section", kTree + 0x4C, kTree + 0x4C, 269, 4},
      {"data size past 4 GiB", kTree + 0x4C, kTree + 0x4C, 0xFFFFFFFF, 4},
  };
  for (bool plus : {false, true}) {
    for (const Case& c : cases) {
      std::string image = PeImage(HandBlock(), plus);
      const size_t at = plus ? c.offset64 : c.offset32;
      if (c.width == 2) {
        PutU16(image, at, static_cast<uint16_t>(c.value));
      } else {
        PutU32(image, at, c.value);
      }
      EXPECT_EQ(FileVersionOf(image), "") << c.what << (plus ? " (PE32+)" : " (PE32)");
    }
  }
}

TEST(VersionInfoPe, AVirtualSizeBelowTheRawSizeHidesTheRest) {
  // The raw data is padded; only the virtual size is the section's. Cut it
  // inside the block, and the block no longer fits.
  std::string image = PeImage(HandBlock(), false);
  PutU32(image, PeLayout::SectionTable(false) + 8, 0x58 + 100);
  EXPECT_EQ(FileVersionOf(image), "");
  // A virtual size of 0 means the raw size.
  PutU32(image, PeLayout::SectionTable(false) + 8, 0);
  EXPECT_EQ(FileVersionOf(image), "1.2.3.4");
}

TEST(VersionInfoPe, TheVersionIsFoundAmongOtherResources) {
  // Offsets in the section:
  //   0x00 root: 1 named, 2 numbered entries
  //   0x10   named "ABC" (string at 0x90) -> directory 0x28
  //   0x18   id 6 (string table)           -> directory 0x28
  //   0x20   id 16                         -> directory 0x40
  //   0x28 an empty directory -> 0x38, padding -> 0x40
  //   0x40 names: id 1 -> 0x60, id 2 -> 0x28 (the first counts) -> 0x60
  //   0x60 languages: 0x407 -> data 0x80, 0x409 -> nothing useful -> 0x80
  //   0x80 data entry: RVA 0x1000 + 0x98, the block's size -> 0x90
  //   0x90 the name: length 3, "ABC" -> 0x98
  //   0x98 the block
  const std::string block = HandBlock();
  Bytes t;
  t.U32(0).U32(0).U32(0).U16(1).U16(2);
  t.U32(0x80000000 | 0x90).U32(0x80000000 | 0x28);
  t.U32(6).U32(0x80000000 | 0x28);
  t.U32(16).U32(0x80000000 | 0x40);
  t.U32(0).U32(0).U32(0).U16(0).U16(0).PadTo(0x40);
  t.U32(0).U32(0).U32(0).U16(0).U16(2).U32(1).U32(0x80000000 | 0x60).U32(2).U32(0x80000000 | 0x28).PadTo(0x60);
  t.U32(0).U32(0).U32(0).U16(0).U16(2).U32(0x407).U32(0x80).U32(0x409).U32(0x7FFFFFF0);
  t.U32(PeLayout::kSectionRva + 0x98).U32(static_cast<uint32_t>(block.size())).U32(0).U32(0);
  t.U16(3).U16('A').U16('B').U16('C').Raw(block);
  ASSERT_EQ(t.size(), 0x98 + block.size());
  EXPECT_EQ(FileVersionOf(testing::PeImageOfSection(t.str(), false)), "1.2.3.4");
  EXPECT_EQ(FileVersionOf(testing::PeImageOfSection(t.str(), true)), "1.2.3.4");
}

// The 16-bit form, as an NE file carries it (offsets from the block's start):
//     0 VS_VERSIONINFO  wLength 168, value 52 bytes
//     4   "VS_VERSION_INFO" 15 chars + 0 -> 20 (aligned)
//    20   VS_FIXEDFILEINFO 52 bytes -> 72
//    72   StringFileInfo  wLength 60 (to 132)
//    76     "StringFileInfo" 14 + 1 -> 91, padding -> 92
//    92     StringTable "040904E4"  wLength 40 (to 132)
//    96       key 8 + 1 -> 105, padding -> 108
//   108       String "FileVersion"  wLength 24, value 8 bytes
//   112         key 11 + 1 -> 124
//   124         "3.1.0.2" + 0 -> 132
//   132   VarFileInfo  wLength 36 (to 168)
//   136     "VarFileInfo" 11 + 1 -> 148
//   148     Var "Translation"  wLength 20, value 4 bytes
//   152       key 11 + 1 -> 164
//   164       0x0409, 0x04E4 -> 168
std::string HandBlock16() {
  Bytes b;
  b.U16(168).U16(52).Raw(std::string_view("VS_VERSION_INFO\0", 16));
  b.Raw(testing::FixedFileInfo());
  b.U16(60).U16(0).Raw(std::string_view("StringFileInfo\0", 15)).Zeros(1);
  b.U16(40).U16(0).Raw(std::string_view("040904E4\0", 9)).Zeros(3);
  b.U16(24).U16(8).Raw(std::string_view("FileVersion\0", 12)).Raw(std::string_view("3.1.0.2\0", 8));
  b.U16(36).U16(0).Raw(std::string_view("VarFileInfo\0", 12));
  b.U16(20).U16(4).Raw(std::string_view("Translation\0", 12)).U16(0x0409).U16(0x04E4);
  EXPECT_EQ(b.size(), 168u);
  return b.str();
}

TEST(VersionInfoBlock16, AHandWrittenBlockGivesItsFileVersion) {
  EXPECT_EQ(VersionInfo16FileVersion(HandBlock16()), "3.1.0.2");
  EXPECT_EQ(VersionInfo16FileVersion(testing::VersionInfo16("5.1.2600.0")), "5.1.2600.0");
  // Neither form is read as the other.
  EXPECT_EQ(VersionInfoFileVersion(HandBlock16()), "");
  EXPECT_EQ(VersionInfo16FileVersion(HandBlock()), "");
}

TEST(VersionInfoBlock16, EveryTruncationGivesNothing) {
  const std::string block = HandBlock16();
  for (size_t size = 0; size < block.size(); ++size) {
    EXPECT_EQ(VersionInfo16FileVersion(block.substr(0, size)), "") << size;
  }
}

TEST(VersionInfoBlock16, DamagedAndTolerableFields) {
  struct Case {
    const char* what;
    size_t offset;  // of a 16-bit field of HandBlock16
    uint16_t value;
    const char* expected;
  };
  const Case cases[] = {
      {"root wLength below a header", 0, 3, ""},
      {"root wLength past the bytes", 0, 169, ""},
      {"root key not VS_VERSION_INFO", 4, 'W' | 'S' << 8, ""},
      {"StringFileInfo wLength 0 (no endless loop)", 72, 0, ""},
      {"table key of another code page", 102, 'E' | '5' << 8, ""},
      {"String key without its terminator", 108, 15, ""},
      {"Translation value shorter than a pair", 150, 2, ""},
      {"Translation language without a table", 164, 0x0407, ""},
      // As in the 32-bit form: keys in any case, values ending at their block.
      {"key in lower case", 112, 'f' | 'i' << 8, "3.1.0.2"},
      {"String value without its terminator", 108, 23, "3.1.0.2"},
      {"String value cut short", 108, 21, "3.1.0"},
  };
  for (const Case& c : cases) {
    std::string block = HandBlock16();
    PutU16(block, c.offset, c.value);
    EXPECT_EQ(VersionInfo16FileVersion(block), c.expected) << c.what;
  }
}

TEST(VersionInfoBlock16, ValuesKeepTheirBytes) {
  // 16-bit text is in the table's code page already: bytes pass unchanged.
  EXPECT_EQ(VersionInfo16FileVersion(testing::VersionInfo16("Gr\xFCn 1.0")), "Gr\xFCn 1.0");
}

// NeImage with the hand block alone (file offsets):
//   0x40 "NE"; 0x64 resource table offset 0x40, 0x66 resident names 0x59
//   0x80 shift 4; 0x82 type 0x8010, count 1; 0x8A offset 0x0B, 0x8C length 11
//   0xB0 the block (168 bytes) -> 0x158, padding -> 0x160
constexpr size_t kNeBlock = 0xB0;

TEST(VersionInfoNe, ANeFileGivesItsVersionResource) {
  const std::string file = testing::NeImage({{testing::kNeVersionType, HandBlock16()}});
  ASSERT_EQ(file.size(), 0x160u);
  EXPECT_EQ(file.substr(kNeBlock, 168), HandBlock16());
  EXPECT_EQ(FileVersionOf(file), "3.1.0.2");
  // Found after a resource of another type, and with the data aligned to
  // 512 bytes (shift 9: 0xB0 is not a multiple, so the file is moved).
  EXPECT_EQ(FileVersionOf(testing::NeImage({{testing::kNeStringType, std::string(40, 'x')},
                                            {testing::kNeVersionType, HandBlock16()}})),
            "3.1.0.2");
  std::string shifted = file;
  shifted.resize(0x200, '\0');
  shifted += HandBlock16();
  PutU16(shifted, 0x80, 9);
  PutU16(shifted, 0x8A, 1);
  PutU16(shifted, 0x8C, 1);
  EXPECT_EQ(FileVersionOf(shifted), "3.1.0.2");
}

TEST(VersionInfoNe, EveryTruncationOfTheBlockGivesNothing) {
  const std::string file = testing::NeImage({{testing::kNeVersionType, HandBlock16()}});
  for (size_t size = 0; size < kNeBlock + 168; ++size) {
    EXPECT_EQ(FileVersionOf(file.substr(0, size)), "") << size;
  }
  // The padding after the block is not needed.
  EXPECT_EQ(FileVersionOf(file.substr(0, kNeBlock + 168)), "3.1.0.2");
}

TEST(VersionInfoNe, DamagedFilesAndFilesWithoutAVersionGiveNothing) {
  struct Case {
    const char* what;
    size_t offset;  // of a 16-bit field of the file above
    uint16_t value;
  };
  const Case cases[] = {
      {"no NE signature", 0x40, 'N' | 'F' << 8},
      {"NE header past the end", 0x3C, 0x7FF0},
      {"no resources: the table where the names begin", 0x64, 0x59},
      {"names before the table", 0x66, 0x10},
      {"alignment shift beyond any file", 0x80, 25},
      {"only a string table", 0x82, 0x8006},
      {"type 16 by name, not by number", 0x82, 0x0010},
      {"no resource of the type", 0x84, 0},
      {"more resources than the table holds", 0x84, 2},
      {"resource past the file", 0x8A, 0x100},
      {"resource of length 0", 0x8C, 0},
      {"block longer than the resource's file bytes", kNeBlock, 400},
  };
  for (const Case& c : cases) {
    std::string file = testing::NeImage({{testing::kNeVersionType, HandBlock16()}});
    PutU16(file, c.offset, c.value);
    EXPECT_EQ(FileVersionOf(file), "") << c.what;
  }
  EXPECT_EQ(FileVersionOf(testing::NeImage({})), "");
  EXPECT_EQ(FileVersionOf(testing::NeImage({{testing::kNeStringType, std::string(40, 'x')}})), "");
  // A 32-bit block in an NE file is not its version.
  EXPECT_EQ(FileVersionOf(testing::NeImage({{testing::kNeVersionType, HandBlock()}})), "");
}

TEST(VersionInfoElf, BothClassesGiveTheSectionsFileVersion) {
  for (bool wide : {false, true}) {
    EXPECT_EQ(FileVersionOf(MakeElf(wide, std::string("FileVersion=1.0.0.3\n\0", 21)).bytes), "1.0.0.3") << wide;
  }
}

TEST(VersionInfoElf, TheLineKeyedFileVersionCounts) {
  struct Case {
    std::string content;
    std::string expected;
  };
  const Case cases[] = {
      {"Other=1\nFileVersion=2.0\n", "2.0"},
      {std::string("Other=1\n\0FileVersion=2.1\n\0", 26), "2.1"},  // two objects' texts joined
      {"FileVersion=2.2", "2.2"},                                  // no line feed at the end
      {"FileVersion=\n", ""},
      {"FileVersionX=2.3\n", ""},
      {"fileversion=2.4\n", ""},
      {" FileVersion=2.5\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileVersionOf(MakeElf(true, c.content).bytes), c.expected) << c.content;
  }
}

TEST(VersionInfoElf, OtherSectionNamesAreNotTheVersion) {
  for (const char* name : {".q455_versions", ".q455_versio", ".data"}) {
    EXPECT_EQ(FileVersionOf(MakeElf(true, "FileVersion=1\n", name).bytes), "") << name;
  }
}

TEST(VersionInfoElf, EveryTruncationGivesNothing) {
  // The section headers come last.
  for (bool wide : {false, true}) {
    const std::string file = MakeElf(wide, "FileVersion=1.0\n").bytes;
    for (size_t size = 0; size < file.size(); ++size) {
      EXPECT_EQ(FileVersionOf(file.substr(0, size)), "") << wide << " " << size;
    }
  }
}

TEST(VersionInfoElf, DamagedHeadersGiveNothing) {
  struct Case {
    const char* what;
    size_t offset32, offset64;  // in the file header, or (>= 0x1000) in the version section's header
    uint32_t value;
    int width;  // bytes written: 1, 2 or 4
  };
  constexpr size_t kSection = 0x1000;  // + offset within the third section header
  const Case cases[] = {
      {"big-endian", 5, 5, 2, 1},
      {"unknown class", 4, 4, 3, 1},
      {"section headers past the end", 0x20, 0x28, 0x7FFFFFF0, 4},
      {"section headers offset wrapping", 0x20, 0x28, 0xFFFFFFF0, 4},
      {"section header size too small", 0x2E, 0x3A, 16, 2},
      {"no sections", 0x30, 0x3C, 0, 2},
      {"section count past the end", 0x30, 0x3C, 0xFF00, 2},
      {"name table index out of range", 0x32, 0x3E, 3, 2},
      {"name past the name table", kSection + 0, kSection + 0, 0x1000, 4},
      {"name offset wrapping", kSection + 0, kSection + 0, 0xFFFFFFFF, 4},
      {"version section without file bytes", kSection + 4, kSection + 4, 8, 4},
      {"version section past the end", kSection + 16, kSection + 24, 0x7FFFFFF0, 4},
      {"version section size past the end", kSection + 20, kSection + 32, 0x7FFFFFF0, 4},
  };
  for (bool wide : {false, true}) {
    for (const Case& c : cases) {
      ElfFile elf = MakeElf(wide, "FileVersion=1.0\n");
      size_t at = wide ? c.offset64 : c.offset32;
      if (at >= kSection) at = elf.sectionHeaders + 2 * elf.headerSize + (at - kSection);
      if (c.width == 1) {
        elf.bytes[at] = static_cast<char>(c.value);
      } else if (c.width == 2) {
        PutU16(elf.bytes, at, static_cast<uint16_t>(c.value));
      } else {
        PutU32(elf.bytes, at, c.value);
      }
      EXPECT_EQ(FileVersionOf(elf.bytes), "") << c.what << (wide ? " (64)" : " (32)");
    }
  }
}

TEST(VersionInfoFiles, OtherBytesAreNoLibrary) {
  for (const std::string& bytes : {std::string(), std::string("M"), std::string("MZ"),
                                   std::string("\x7f"
                                               "EL"),
                                   std::string("FileVersion=1\n"), HandBlock()}) {
    EXPECT_EQ(FileVersionOf(bytes), "") << bytes.size();
  }
}

}  // namespace
}  // namespace zeb
