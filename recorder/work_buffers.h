// Scratch memory the image recorders reuse from call to call within a job,
// so that large images do not allocate and fault in fresh pages per band.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pelo {

// A byte buffer that grows without clearing: Get(n) hands out n bytes whose
// contents are unset (whatever an earlier use left), so its user writes
// every byte it later reads. It grows by at least half its size, never
// shrinks, and is freed with the job (or by Release).
class ScratchBuffer {
 public:
  // n bytes, or null when n is 0 (as an empty vector's data()). Throws
  // std::bad_alloc when memory runs out; the buffer is then empty.
  uint8_t* Get(size_t n) {
    if (n == 0) return nullptr;
    if (n > capacity_) {
      // Half as much again as before, at least: bands whose slices grow by
      // a row or two do not each fault in a new buffer.
      const size_t grown = n > capacity_ + capacity_ / 2 ? n : capacity_ + capacity_ / 2;
      bytes_.reset();
      capacity_ = 0;
      bytes_ = std::make_unique_for_overwrite<uint8_t[]>(grown);
      capacity_ = grown;
    }
    return bytes_.get();
  }
  size_t capacity() const { return capacity_; }
  void Release() {
    bytes_.reset();
    capacity_ = 0;
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t capacity_ = 0;
};

// Two stages of an image on its way into a record: the pixels extracted
// from the caller's bitmap, and what they became (turned or scaled) before
// the last step writes the record. A recorder never holds a pointer into
// them past its call.
struct WorkBuffers {
  ScratchBuffer extracted;
  ScratchBuffer converted;

  void Release() {
    extracted.Release();
    converted.Release();
  }
};

}  // namespace pelo
