// The exported entry points: unpack the arguments, run the core on the one
// current job, and turn every failure into the result 0. No exception leaves
// this file.
#include <memory>
#include <new>
#include <utility>

#include "recorder/attribute_blocks.h"
#include "recorder/block_transfer.h"
#include "recorder/figure_recording.h"
#include "recorder/image_recording.h"
#include "recorder/pelo32.h"
#include "recorder/print_job.h"
#include "recorder/text_recording.h"

namespace {

// The one job of the process; calls arrive one at a time, so no lock.
std::unique_ptr<pelo::PrintJob> g_currentJob;

// Runs the body and passes its result through. The catch-all is needed because the function is
// noexcept: an exception that got past it would end the whole process, the host program included,
// instead of failing one call.
template <typename F>
int32_t Guarded(F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    // Covers std::bad_alloc as well as other exceptions. Nothing is rolled back here, so what the
    // body changed before it threw is left to the body's own cleanup.
    return 0;
  }
}

// Lends the current job to the body by reference while g_currentJob keeps ownership, so a body
// must not replace or release that pointer. Without a job the body is not run and the result is 0.
template <typename F>
int32_t WithJob(F&& body) noexcept {
  return Guarded([&]() -> int32_t {
    if (!g_currentJob) return 0;
    return body(*g_currentJob);
  });
}

// A caller block the recorder reads and, where its rules say so, writes.
uint8_t* Block(uintptr_t v) { return reinterpret_cast<uint8_t*>(v); }

// Read-only counterpart of Block, for arguments the recorder must not write. Neither helper checks
// the address, so an argument of 0 reaches the core as a null pointer.
template <typename T>
const T* Ptr(uintptr_t v) {
  return reinterpret_cast<const T*>(v);
}

// 16-bit values travel in the low half of an argument.
int16_t I16(uintptr_t v) { return pelo::TruncI16(static_cast<int64_t>(v & 0xFFFF)); }

}  // namespace

extern "C" {

int32_t Q455_STDCALL StartDoc32(PELO32_ARGS) {
  return Guarded([&]() -> int32_t {
    auto started = pelo::StartDoc(Ptr<uint8_t>(a1), Ptr<char>(a2), q455::DefaultRecorderPlatform());
    // Leaving before g_currentJob is touched means that a failed start keeps an earlier job
    // current. The old job is given up only once its replacement exists.
    if (!started.job) return 0;
    // A job that was never ended is dropped, not leaked; its document is
    // aborted so a half-recorded document never prints.
    pelo::AbandonJob(std::move(g_currentJob));
    g_currentJob = std::move(started.job);
    return started.printerOpened ? 1 : 0;
  });
}

int32_t Q455_STDCALL OnePageDump32(PELO32_ARGS) {
  return WithJob([](pelo::PrintJob& job) {
    return pelo::OnePageDump(job) ? 1 : 0;
  });
}

// Uses Guarded with its own job test because EndDoc is handed the owning pointer, while WithJob
// could offer only a reference.
int32_t Q455_CDECL EndDoc32(PELO32_ARGS) {
  return Guarded([&]() -> int32_t {
    if (!g_currentJob) return 0;
    return pelo::EndDoc(std::move(g_currentJob), Ptr<uint8_t>(a1)) ? 1 : 0;
  });
}

int32_t Q455_STDCALL SetToLandscape(PELO32_ARGS) {
  return WithJob([](pelo::PrintJob& job) {
    pelo::SetToLandscape(job);
    return 1;
  });
}

int32_t Q455_STDCALL SetToPortrait(PELO32_ARGS) {
  return WithJob([](pelo::PrintJob& job) {
    pelo::SetToPortrait(job);
    return 1;
  });
}

int32_t Q455_STDCALL BitBlt32(PELO32_ARGS) {
  return WithJob([&](pelo::PrintJob& job) {
    // The members are filled by position, so this order must match BitBltCall. Several neighbours
    // share a type, and swapping two of them would still compile.
    const pelo::BitBltCall call{I16(a1),  I16(a2),          Ptr<uint8_t>(a3), I16(a4),
                                I16(a5),  I16(a6),          I16(a7),          static_cast<uint32_t>(a8),
                                pelo::PhysBrushOf(a9), Ptr<uint8_t>(a10), Ptr<uint8_t>(a11), Ptr<uint8_t>(a12)};
    return pelo::RecordBitBlt(job, call);
  });
}

int32_t Q455_STDCALL DevStretchBlt32(PELO32_ARGS) {
  return WithJob([&](pelo::PrintJob& job) {
    // The source bits come from a11, not from the argument after the clip rectangle; a8 to a10 and
    // a12 are not used.
    const pelo::DevStretchBltCall call{Ptr<uint8_t>(a1),      Ptr<uint8_t>(a2), Ptr<uint8_t>(a3),
                                       static_cast<uint32_t>(a4), pelo::PhysBrushOf(a5), Ptr<uint8_t>(a6),
                                       Ptr<uint8_t>(a7),      Ptr<uint8_t>(a11)};
    return pelo::RecordDevStretchBlt(job, call);
  });
}

int32_t Q455_STDCALL DIBitsToDevice32(PELO32_ARGS) {
  return WithJob([&](pelo::PrintJob& job) {
    // The clip rectangle and DrawMode go through Block because the recorder may write its changes
    // back into the caller's memory. The bits and DIB header stay const.
    const pelo::DibitsCall call{I16(a1), I16(a2), Block(a5), Block(a6), Ptr<uint8_t>(a7), Ptr<uint8_t>(a8)};
    return pelo::RecordDIBitsToDevice(job, call);
  });
}

int32_t Q455_STDCALL Output32(PELO32_ARGS) {
  return WithJob([&](pelo::PrintJob& job) {
    // Masking drops whatever the upper half holds: 0x00050012 becomes 0x12, which is 18, a
    // polyline.
    const pelo::FigureCall call{static_cast<uint16_t>(a1 & 0xFFFF),
                                static_cast<uint16_t>(a2 & 0xFFFF),
                                Ptr<uint8_t>(a3),
                                Ptr<uint8_t>(a4),
                                pelo::PhysBrushOf(a5),
                                Ptr<uint8_t>(a6),
                                Ptr<uint8_t>(a7),
                                Ptr<uint8_t>(a12)};
    return pelo::RecordOutput(job, call);
  });
}

int32_t Q455_STDCALL StretchDIB32(PELO32_ARGS) {
  return WithJob([&](pelo::PrintJob& job) {
    // Both boxes, the DrawMode and the clip rectangle are passed writable, so the caller may find
    // them changed after the call.
    const pelo::StretchDibCall call{Block(a1),       Block(a2), Ptr<uint8_t>(a3), Ptr<uint8_t>(a4),
                                    static_cast<uint32_t>(a5), Block(a6), Block(a7)};
    return pelo::RecordStretchDIB(job, call);
  });
}

int32_t Q455_STDCALL ExtTextOut32(PELO32_ARGS) {
  return WithJob([&](pelo::PrintJob& job) {
    // Filled by member name, so unlike the positional calls above this does not depend on the
    // order of TextCall's members.
    pelo::TextCall call;
    call.x = I16(a1);
    call.y = I16(a2);
    call.clipRect = Ptr<uint8_t>(a3);
    call.string = Ptr<uint8_t>(a4);
    call.count = I16(a5);
    call.fontInfo = Ptr<uint8_t>(a6);
    call.drawMode = Ptr<uint8_t>(a7);
    call.textXform = Ptr<uint8_t>(a8);
    call.charWidths = Ptr<uint8_t>(a9);
    call.opaqueRect = Ptr<uint8_t>(a10);
    call.options = I16(a11);
    call.bandWindow = Ptr<uint8_t>(a12);
    return pelo::RecordExtTextOut(job, call);
  });
}

int32_t Q455_STDCALL Pixel32(PELO32_ARGS) { return 1; }

int32_t Q455_STDCALL DIBBlt32(PELO32_ARGS) { return 1; }

int32_t Q455_STDCALL BitmapBits32(PELO32_ARGS) { return 1; }

// Guarded rather than WithJob, so it runs without a current job; only an exception turns the
// result into 0.
int32_t Q455_STDCALL DeviceSelectBitmap32(PELO32_ARGS) {
  return Guarded([] {
    pelo::DeviceSelectBitmap(q455::DefaultRecorderPlatform());
    return 1;
  });
}

}  // extern "C"
