// Byte counts beyond 2^31: the typed copies of classes 4-7 go in pieces of
// 0x7FFFFFE0 bytes, the other classes and the zero fills count bytes in 64
// bits. Every class must move exactly the bytes a single copy would.
#include <sys/mman.h>

#include <cstring>

#include <gtest/gtest.h>

#include "primitives/copy/copy.h"
#include "primitives/copy/copy_classes.h"
#include "primitives/zerofill/zerofill.h"
#include "primitives/zerofill/zerofill_classes.h"
#include "tests/support/bits.h"
#include "tests/support/class_fixture.h"

namespace {

using CopyFn = int32_t (*)(const void*, void*, int32_t);
using FillFn = int32_t (*)(void*, int32_t);
// Indexed by Cls(), so the order is the class number: Sse2 is 0, Avx is 4, Avx512 is 7.
const lv_test::ClassTable<CopyFn> kCopyFloat32 = {
    &VectorCopyFloat32Sse2, &VectorCopyFloat32Sse3, &VectorCopyFloat32Ssse3,          &VectorCopyFloat32Sse42,
    &VectorCopyFloat32Avx,  &VectorCopyFloat32Avx2, &VectorCopyFloat32Avx512ManyCore, &VectorCopyFloat32Avx512};
const lv_test::ClassTable<FillFn> kFillComplex = {
    &VectorZeroFillComplexFloat32Sse2, &VectorZeroFillComplexFloat32Sse3, &VectorZeroFillComplexFloat32Ssse3,
    &VectorZeroFillComplexFloat32Sse42, &VectorZeroFillComplexFloat32Avx, &VectorZeroFillComplexFloat32Avx2,
    &VectorZeroFillComplexFloat32Avx512ManyCore, &VectorZeroFillComplexFloat32Avx512};

struct Mapping {
  explicit Mapping(size_t bytes) : size(bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null; turning it into null lets the tests
    // assert on data and the destructor skip munmap.
    data = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  ~Mapping() {
    if (data != nullptr) munmap(data, size);
  }
  uint8_t* data;
  size_t size;
};

class HugeTest : public lv_test::PerClassByNameTest {};

TEST_P(HugeTest, CopyOfMoreThanTwoGiB) {
  const int32_t n = 0x20000000 + 37;  // floats: 2 GiB + 148 bytes
  // Widening before the multiplication matters: the product, 2147483796, does not fit in int32_t.
  const size_t bytes = size_t{4} * n;
  // The 64 spare bytes are 4 in front, which offset both ranges from the page start, and 60 behind
  // for the canaries.
  Mapping src(bytes + 64), dst(bytes + 64);
  ASSERT_NE(src.data, nullptr);
  ASSERT_NE(dst.data, nullptr);
  // Sparse marks suffice because untouched anonymous pages read as zero. The stride is 3 short of
  // 4096, so each mark sits 3 bytes earlier in its page than the last.
  for (size_t i = 0; i < bytes; i += 4093) src.data[i + 4] = static_cast<uint8_t>(i * 7 + 1);
  // The dense tail spans the seam between pieces: the first ends at 0x7FFFFFE0, leaving 180 bytes
  // for the second.
  for (size_t i = bytes - 4096; i < bytes; ++i) src.data[i + 4] = static_cast<uint8_t>(i);
  std::memset(dst.data + 4 + bytes, 0xA5, 60);
  ASSERT_EQ(kCopyFloat32[Cls()](src.data + 4, dst.data + 4, n), StatusOk);
  EXPECT_TRUE(lv_test::SameBytes(src.data + 4, dst.data + 4, bytes));
  for (size_t i = 0; i < 60; ++i) ASSERT_EQ(dst.data[4 + bytes + i], 0xA5);
}

TEST_P(HugeTest, ZeroFillOfMoreThanTwoGiB) {
  const int32_t n = 0x10000000 + 5;  // complex: 2 GiB + 40 bytes
  const size_t bytes = size_t{8} * n;
  Mapping buf(bytes + 64);
  ASSERT_NE(buf.data, nullptr);
  // Fresh pages are already zero, so without this nonzero fill a skipped store would go unnoticed.
  std::memset(buf.data, 0x3C, bytes + 64);
  ASSERT_EQ(kFillComplex[Cls()](buf.data + 8, n), StatusOk);
  EXPECT_EQ(buf.data[7], 0x3C);
  // One byte per 4096 is sampled here; the next loop checks the last 4096 bytes in full.
  for (size_t i = 8; i < bytes + 8; i += 4096) ASSERT_EQ(buf.data[i], 0) << i;
  for (size_t i = bytes + 8 - 4096; i < bytes + 8; ++i) ASSERT_EQ(buf.data[i], 0) << i;
  EXPECT_EQ(buf.data[bytes + 8], 0x3C);
}

LV_INSTANTIATE_PER_CLASS(HugeTest);

}  // namespace
