// The exported entry points: unpack the arguments, run the core on the one
// current job, and turn every failure into the result 0. No exception leaves
// this file.
#include <memory>
#include <new>
#include <utility>

#include "recorder/pelo32.h"
#include "recorder/print_job.h"

namespace {

// The one job of the process; calls arrive one at a time, so no lock.
std::unique_ptr<pelo::PrintJob> g_currentJob;

template <typename F>
int32_t Guarded(F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return 0;
  }
}

template <typename F>
int32_t WithJob(F&& body) noexcept {
  return Guarded([&]() -> int32_t {
    if (!g_currentJob) return 0;
    return body(*g_currentJob);
  });
}

template <typename T>
const T* Ptr(uintptr_t v) {
  return reinterpret_cast<const T*>(v);
}

}  // namespace

extern "C" {

int32_t Q455_STDCALL StartDoc32(PELO32_ARGS) {
  return Guarded([&]() -> int32_t {
    auto started = pelo::StartDoc(Ptr<uint8_t>(a1), Ptr<char>(a2), q455::DefaultRecorderPlatform());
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
    pelo::OnePageDump(job);
    return 1;
  });
}

int32_t Q455_CDECL EndDoc32(PELO32_ARGS) {
  return Guarded([&]() -> int32_t {
    if (!g_currentJob) return 0;
    pelo::EndDoc(std::move(g_currentJob), Ptr<uint8_t>(a1));
    return 1;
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

int32_t Q455_STDCALL Pixel32(PELO32_ARGS) {
  return WithJob([](pelo::PrintJob&) { return 1; });
}

int32_t Q455_STDCALL DIBBlt32(PELO32_ARGS) {
  return WithJob([](pelo::PrintJob&) { return 1; });
}

int32_t Q455_STDCALL BitmapBits32(PELO32_ARGS) {
  return WithJob([](pelo::PrintJob&) { return 1; });
}

int32_t Q455_STDCALL DeviceSelectBitmap32(PELO32_ARGS) {
  return WithJob([](pelo::PrintJob&) {
    pelo::DeviceSelectBitmap(q455::DefaultRecorderPlatform());
    return 1;
  });
}

}  // extern "C"
