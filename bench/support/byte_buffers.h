// The source and destination of the byte copy benchmarks and of the floor
// loops timed beside them: 64 MiB each from the aligned allocator, written once
// before any timing so no first-touch fault lands inside a timed call, and the
// sizes they run, 4 KiB to 64 MiB in steps of four.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "primitives/alloc/alloc.h"

namespace lv_bench {

constexpr long kByteBenchMaxBytes = 64L << 20;

struct ByteBenchBuffers {
  uint8_t* src = nullptr;
  uint8_t* dst = nullptr;

  ByteBenchBuffers()
      : src(static_cast<uint8_t*>(VectorAllocateUint8(static_cast<int32_t>(kByteBenchMaxBytes)))),
        dst(static_cast<uint8_t*>(VectorAllocateUint8(static_cast<int32_t>(kByteBenchMaxBytes)))) {
    std::memset(src, 3, kByteBenchMaxBytes);
    std::memset(dst, 1, kByteBenchMaxBytes);
  }
  ~ByteBenchBuffers() {
    VectorFree(src);
    VectorFree(dst);
  }
  ByteBenchBuffers(const ByteBenchBuffers&) = delete;
  ByteBenchBuffers& operator=(const ByteBenchBuffers&) = delete;
};

inline std::vector<long> ByteBenchSizes() {
  std::vector<long> sizes;
  for (long b = 4096; b <= kByteBenchMaxBytes; b *= 4) {
    sizes.push_back(b);
  }
  return sizes;
}

}  // namespace lv_bench
