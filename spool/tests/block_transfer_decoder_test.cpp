/*
 * Checks DecodeBlockTransfer against payloads assembled byte by byte, comparing the listing it
 * writes and the payload offset at which it reports a problem. Payload builds a well-formed record
 * with or without a source bitmap, and Decode pairs the returned problem with the text. Apart from
 * one short run of zeros, the malformed cases start from such a record and spoil one field or the
 * length, which ties the reported offset to that change.
 */
#include "spool/block_transfer_decoder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace pelo::dump {
namespace {

// Writes in place, low byte first; the vector must already reach at + 1.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, static_cast<uint16_t>(v));
  Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// A block transfer at (-3, 40), 10 x 2, rop 0x00CC0020, pattern brush; with
// a source: a 10 x 2 grey image, rows of 12 bytes.
std::vector<uint8_t> Payload(bool withSource, size_t extra = 0) {
  // 283 is 12 header bytes, a 270-byte brush and the source flag at 282; a source adds a 14-byte
  // bitmap header, up to 297, and 2 rows of 12 bytes. Fields not set below stay zero, hence "bits
  // 0" in the listing.
  std::vector<uint8_t> p(withSource ? 297 + 24 + extra : 283 + extra, 0);
  Put16(p, 0, static_cast<uint16_t>(-3));
  Put16(p, 2, 40);
  Put16(p, 4, 10);
  Put16(p, 6, 2);
  Put32(p, 8, 0x00CC0020);
  Put16(p, 12 + 2, 3);             // brush style 3
  Put32(p, 12 + 4, 0x00AABBCC);    // foreground
  Put32(p, 12 + 10, 0x00112233);   // background, first pattern bytes
  if (withSource) {
    p[282] = 1;
    Put16(p, 283, 5);   // bmType
    Put16(p, 285, 10);  // width
    Put16(p, 287, 2);   // height
    Put16(p, 289, 12);  // widthBytes
    p[291] = 1;
    p[292] = 8;
  }
  return p;
}

struct Decoded {
  std::optional<PayloadProblem> problem;
  std::string text;
};

Decoded Decode(const std::vector<uint8_t>& p) {
  std::ostringstream out;
  auto problem = DecodeBlockTransfer(p, out, "  ");
  return {problem, out.str()};
}

TEST(BlockTransferDecoder, ListsHeaderBrushAndBitmap) {
  const Decoded d = Decode(Payload(true));
  ASSERT_FALSE(d.problem) << d.problem->message;
  EXPECT_EQ(d.text,
            "  destination: left -3, top 40, width 10, height 2\n"
            "  rop: 0x00CC0020\n"
            "  brush: style 3, foreColor 0x00AABBCC, backColor 0x00112233\n"
            "  bitmap: type 5, 10 x 2, 8 bits per pixel, 12 bytes per row, planes 1, bits 0\n"
            "  pixels: 24 bytes\n");
}

TEST(BlockTransferDecoder, NoSourceAndNoBrush) {
  std::vector<uint8_t> p(283, 0);
  const Decoded d = Decode(p);
  ASSERT_FALSE(d.problem);
  EXPECT_NE(d.text.find("  brush: none\n  source: none\n"), std::string::npos) << d.text;
}

TEST(BlockTransferDecoder, ImagesLongerThanTheirBitmapAreAccepted) {
  const Decoded d = Decode(Payload(true, 36));
  ASSERT_FALSE(d.problem);
  EXPECT_NE(d.text.find("pixels: 24 bytes and 36 bytes after the image\n"), std::string::npos) << d.text;
}

TEST(BlockTransferDecoder, MalformedPayloadsNameTheirOffset) {
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    size_t offset;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than the header", std::vector<uint8_t>(200, 0), 200});
  {
    auto p = Payload(false);
    p[282] = 2;
    cases.push_back({"hasSource 2", p, 282});
  }
  cases.push_back({"bytes after a source-less record", Payload(false, 4), 283});
  {
    auto p = Payload(true);
    p.resize(290);
    cases.push_back({"cut inside the bitmap header", p, 290});
  }
  {
    auto p = Payload(true);
    p[292] = 4;
    cases.push_back({"4 bits per pixel", p, 292});
  }
  {
    auto p = Payload(true);
    // 10 pixels at 8 bits need 10 bytes, more than the 8 given here.
    Put16(p, 289, 8);
    cases.push_back({"rows too short for the width", p, 289});
  }
  {
    auto p = Payload(true);
    // Leaves 23 of 24 image bytes; the problem is placed at 297, where the image starts, not at
    // the cut.
    p.resize(p.size() - 1);
    cases.push_back({"image cut short", p, 297});
  }
  for (const auto& c : cases) {
    const Decoded d = Decode(c.payload);
    ASSERT_TRUE(d.problem) << c.what;
    EXPECT_EQ(d.problem->offset, c.offset) << c.what << ": " << d.problem->message;
  }
}

}  // namespace
}  // namespace pelo::dump
