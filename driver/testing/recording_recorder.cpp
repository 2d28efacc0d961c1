/*
 * Decodes and logs recorder calls in place of Pelo32. EntryPoints hands a driver five plain
 * functions; each builds a RecordedCall, copies what its pointer arguments lead to, appends it to
 * the log and returns a preset answer. The log and the answers are shared by the whole process, so
 * Reset belongs before each test.
 */
#include "driver/testing/recording_recorder.h"

#include <cstdlib>
#include <cstring>

#include "recorder/bytes.h"

namespace q455::driver::testing {
namespace {

std::vector<RecordedCall> g_calls;

const uint8_t* Bytes(uintptr_t v) { return reinterpret_cast<const uint8_t*>(v); }

void ReadShorts(uintptr_t at, int16_t (&out)[4]) {
  for (int i = 0; i < 4; ++i) out[i] = pelo::LoadI16(Bytes(at) + 2 * i);
}

// Copies the colour table and bits, so the log stays valid after the driver reuses or frees its
// buffers. info must lead to a BITMAPINFOHEADER with its colour table behind it.
void ReadDib(RecordedCall& c, uintptr_t info, uintptr_t bits) {
  const uint8_t* h = Bytes(info);
  c.dibWidth = pelo::LoadI32(h + 4);
  c.dibHeight = pelo::LoadI32(h + 8);
  c.dibBitCount = pelo::LoadU16(h + 14);
  if (c.dibBitCount <= 8) {
    uint32_t entries = pelo::LoadU32(h + 32);
    // Zero entries means a full table: 8 bits give 256 entries, 1024 bytes.
    if (entries == 0) entries = 1u << c.dibBitCount;
    const uint32_t size = pelo::LoadU32(h);
    c.colourTable.assign(h + size, h + size + 4 * entries);
  }
  // Rows are padded to 4 bytes: 2 pixels of 24 bits are 48 bits, and (48 + 31) / 32 * 4 is 8
  // bytes.
  const size_t stride = (static_cast<size_t>(c.dibWidth) * c.dibBitCount + 31) / 32 * 4;
  // A DIB's height may be negative, which marks the top row as first; the row count needs its size
  // alone.
  const size_t rows = static_cast<size_t>(std::abs(c.dibHeight));
  c.bits.assign(Bytes(bits), Bytes(bits) + stride * rows);
}

int32_t Q455_STDCALL StartDoc(PELO32_ARGS) {
  RecordedCall c;
  c.name = "StartDoc32";
  std::memcpy(c.settings.bytes.data(), Bytes(a1), pelo::JobSettings::kSize);
  c.documentName = reinterpret_cast<const char*>(a2);
  g_calls.push_back(std::move(c));
  return RecordingRecorder::startDocResult;
}

int32_t Q455_STDCALL OnePageDump(PELO32_ARGS) {
  RecordedCall c;
  c.name = "OnePageDump32";
  g_calls.push_back(std::move(c));
  return RecordingRecorder::pageResult;
}

int32_t Q455_CDECL EndDoc(PELO32_ARGS) {
  RecordedCall c;
  c.name = "EndDoc32";
  g_calls.push_back(std::move(c));
  return RecordingRecorder::endDocResult;
}

int32_t Q455_STDCALL DibitsToDevice(PELO32_ARGS) {
  RecordedCall c;
  c.name = "DIBitsToDevice32";
  c.x = pelo::TruncI16(static_cast<int64_t>(a1 & 0xFFFF));
  c.y = pelo::TruncI16(static_cast<int64_t>(a2 & 0xFFFF));
  ReadShorts(a5, c.clip);
  ReadDib(c, a8, a7);
  g_calls.push_back(std::move(c));
  return RecordingRecorder::drawResult;
}

int32_t Q455_STDCALL StretchDib(PELO32_ARGS) {
  RecordedCall c;
  c.name = "StretchDIB32";
  ReadShorts(a1, c.dest);
  ReadShorts(a2, c.source);
  ReadShorts(a7, c.clip);
  c.rop = static_cast<uint32_t>(a5);
  ReadDib(c, a4, a3);
  g_calls.push_back(std::move(c));
  return RecordingRecorder::drawResult;
}

}  // namespace

int32_t RecordingRecorder::startDocResult = 1;
int32_t RecordingRecorder::endDocResult = 1;
int32_t RecordingRecorder::drawResult = 1;
int32_t RecordingRecorder::pageResult = 1;

void RecordingRecorder::Reset() {
  g_calls.clear();
  startDocResult = 1;
  endDocResult = 1;
  drawResult = 1;
  pageResult = 1;
}

std::vector<RecordedCall>& RecordingRecorder::Calls() { return g_calls; }

RecorderEntryPoints RecordingRecorder::EntryPoints() {
  RecorderEntryPoints e;
  e.startDoc = StartDoc;
  e.onePageDump = OnePageDump;
  e.endDoc = EndDoc;
  e.dibitsToDevice = DibitsToDevice;
  e.stretchDib = StretchDib;
  return e;
}

}  // namespace q455::driver::testing
