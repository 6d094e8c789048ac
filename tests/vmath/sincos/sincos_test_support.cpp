/*
 * Backs the sine and cosine tests with lookups by class number, reproducible inputs and checks of
 * the results. A class number from 0 to 7 picks the same position in parallel tables of stubs,
 * kernels, records and costs, so their order must stay in step. ExpectMatchesModel runs a class's
 * stubs over an input list and compares the bits with the model. The callback recorder is
 * separate: it works through one global pointer, which a CallbackLog sets while it lives.
 */
#include "tests/vmath/sincos/sincos_test_support.h"

#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "cpu/dispatch.h"
#include "cpu/dispatch_testing.h"
#include "tests/vmath/sincos/sincos_model.h"
#include "tests/support/bits.h"

namespace sincos_test {
namespace {

// The callback carries no user pointer, so the live log is reached through this global. It has no
// lock, and a second log would replace the first and leave null behind when destroyed.
CallbackLog* g_log = nullptr;

// The recorder a CallbackLog installs: every call of MathErrorCallback from
// the kernels arrives here.
void RecordMathErrorCallback(int32_t code, int32_t index, const void* argument1, const void* argument2, void* result1,
                             void* result2, int32_t* statusCell) {
  CallbackLog* log = g_log;
  if (log == nullptr) {
    return;
  }
  // result1 is used as the start of the output array, so the affected element is found by adding
  // index.
  float* dst = static_cast<float*>(result1);
  log->calls.push_back({code, index, argument1, argument2, result1, result2, statusCell,
                        sincos_model::Bits(dst[index])});
  // The stored bits are recorded above before this overwrites them. Zero means no replacement, so
  // neither 0.0 nor -0.0 can be injected, while a NaN can, as it compares unequal to zero.
  if (log->replacement != 0.0f) {
    dst[index] = log->replacement;
  }
}

const lv_test::ClassTable<KernelFn> kSinStubs = {SinFloat32StubSse2, SinFloat32StubSse3, SinFloat32StubSsse3,
                               SinFloat32StubSse42, SinFloat32StubAvx,  SinFloat32StubAvx2,
                               SinFloat32StubAvx512ManyCore, SinFloat32StubAvx512};
const lv_test::ClassTable<KernelFn> kCosStubs = {CosFloat32StubSse2, CosFloat32StubSse3, CosFloat32StubSsse3,
                               CosFloat32StubSse42, CosFloat32StubAvx,  CosFloat32StubAvx2,
                               CosFloat32StubAvx512ManyCore, CosFloat32StubAvx512};
// Classes 1 to 3 share the SSE3 kernel here, although each has its own stub and record.
const KernelFn kSinKernels[8] = {SinFloat32KernelSse2,   SinFloat32KernelSse3,           SinFloat32KernelSse3,
                                 SinFloat32KernelSse3, SinFloat32KernelAvx,            SinFloat32KernelAvx2,
                                 SinFloat32KernelAvx512ManyCore, SinFloat32KernelAvx512};
const KernelFn kCosKernels[8] = {CosFloat32KernelSse2,   CosFloat32KernelSse3,           CosFloat32KernelSse3,
                                 CosFloat32KernelSse3, CosFloat32KernelAvx,            CosFloat32KernelAvx2,
                                 CosFloat32KernelAvx512ManyCore, CosFloat32KernelAvx512};
const VmathRecord<UnaryFloat32Kernel>* const kSinRecords[8] = {
    &SinFloat32RecordSse2, &SinFloat32RecordSse3, &SinFloat32RecordSsse3,          &SinFloat32RecordSse42,
    &SinFloat32RecordAvx,  &SinFloat32RecordAvx2, &SinFloat32RecordAvx512ManyCore, &SinFloat32RecordAvx512};
const VmathRecord<UnaryFloat32Kernel>* const kCosRecords[8] = {
    &CosFloat32RecordSse2, &CosFloat32RecordSse3, &CosFloat32RecordSsse3,          &CosFloat32RecordSse42,
    &CosFloat32RecordAvx,  &CosFloat32RecordAvx2, &CosFloat32RecordAvx512ManyCore, &CosFloat32RecordAvx512};

}  // namespace

const float kSinCost[8][3] = {{22.64f, 22.64f, 22.64f}, {11.95f, 15.63f, 9.04f}, {6.41f, 9.91f, 5.54f},
                              {5.51f, 9.95f, 4.90f},    {3.12f, 4.46f, 2.45f},   {1.79f, 3.19f, 1.38f},
                              {2.0f, 3.0f, 1.0f},       {2.0f, 3.0f, 1.0f}};
const float kCosCost[8][3] = {{22.34f, 22.34f, 22.34f}, {13.21f, 16.99f, 11.84f}, {6.65f, 9.39f, 5.79f},
                              {6.35f, 8.87f, 5.42f},    {3.19f, 6.44f, 2.62f},    {2.0f, 3.31f, 1.53f},
                              {2.0f, 3.0f, 1.0f},       {2.0f, 3.0f, 1.0f}};

lv_test::ClassCall<KernelFn> Stub(int cls, bool cosine) { return cosine ? kCosStubs[cls] : kSinStubs[cls]; }
// This lookup and the three below index plain arrays of eight without a check, so cls must be 0 to
// 7.
KernelFn SinKernel(int cls) { return kSinKernels[cls]; }
KernelFn CosKernel(int cls) { return kCosKernels[cls]; }
const VmathRecord<UnaryFloat32Kernel>& SinRecord(int cls) { return *kSinRecords[cls]; }
const VmathRecord<UnaryFloat32Kernel>& CosRecord(int cls) { return *kCosRecords[cls]; }

// Classes are grouped more coarsely than for the kernels: class 5 has its own AVX2 kernel but
// shares the AVX routine with class 4. Callers must test for null before calling the result.
SpecialFn SpecialRoutine(int cls) {
  if (cls == 0) {
    return SinFloat32SpecialValuesSse2;
  }
  if (cls <= 3) {
    return SinFloat32SpecialValuesSse3;
  }
  if (cls <= 5) {
    return SinFloat32SpecialValuesAvx;
  }
  return nullptr;
}

std::vector<float> MixedInputs(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<uint32_t> bits;
  std::uniform_real_distribution<float> fast(-10000.0f, 10000.0f);
  std::uniform_real_distribution<float> octant(0.0f, 0.785398163f);
  std::uniform_int_distribution<int> multiple(-6400, 6400);
  std::uniform_int_distribution<int> nudge(-3, 3);
  std::uniform_int_distribution<uint32_t> largeExp(141, 254);
  std::vector<float> v;
  v.reserve(n);
  // Groups take turns by i % 7, so n = 14 gives two inputs from each, and n below 7 leaves the
  // later groups out.
  for (size_t i = 0; v.size() < n; ++i) {
    float x = 0.0f;
    switch (i % 7) {
      case 0:
        x = sincos_model::Float(bits(rng));
        break;
      case 1:
        x = fast(rng);
        break;
      case 2:
        x = octant(rng);
        break;
      case 3: {
        // The product is formed in double and rounded once to float. Stepping its bit pattern then
        // moves by neighbouring floats: multiple 1 gives 0x3FC90FDB, and nudge -3 makes it
        // 0x3FC90FD8. With multiple 0, a negative nudge wraps to a NaN pattern.
        const float near = static_cast<float>(multiple(rng) * 1.5707963267948966);
        x = sincos_model::Float(sincos_model::Bits(near) + nudge(rng));
        break;
      }
      case 4:
        x = sincos_model::Float((sincos_model::Bits(10000.0f) + nudge(rng)) | (bits(rng) & 0x80000000u));
        break;
      case 5:
        // Biased exponents start at 141, which is 2^14 = 16384 and so above the 10000 threshold,
        // and stop at 254 to keep the value finite. The mask keeps a random sign and mantissa.
        x = sincos_model::Float((largeExp(rng) << 23) | (bits(rng) & 0x807FFFFFu));
        break;
      default:
        x = sincos_model::Float(bits(rng) & 0x807FFFFFu);  // subnormal or zero
        break;
    }
    v.push_back(x);
  }
  return v;
}

double UlpError(float result, float x, bool cosine) {
  const long double ref = cosine ? cosl(static_cast<long double>(x)) : sinl(static_cast<long double>(x));
  int ex = 0;
  // frexpl scales the mantissa to [0.5, 1), so a 24-bit float has a last place of 2^(ex - 24). For
  // ref = 1.0, ex is 1 and the unit is 2^-23.
  frexpl(ref, &ex);
  // Below the normal range float spacing stops shrinking; the clamp holds the unit at 2^-149, the
  // smallest subnormal.
  if (ex < -125) {
    ex = -125;
  }
  const long double ulp = ldexpl(1.0L, ex - 24);
  return static_cast<double>(fabsl(static_cast<long double>(result) - ref) / ulp);
}

void ExpectMatchesModel(int cls, const std::vector<float>& in) {
  std::vector<float> out(in.size());
  std::vector<float> ref(in.size());
  for (int c = 0; c < 2; ++c) {
    const bool cosine = c == 1;
    Stub(cls, cosine)(in.data(), out.data(), static_cast<int32_t>(in.size()));
    long mismatches = 0;
    for (size_t i = 0; i < in.size(); ++i) {
      const float want = sincos_model::Eval(in[i], cosine, sincos_model::RuleOfClass(cls));
      // Comparing bits tells -0.0 from 0.0 and lets equal NaNs match. The counter rises only on a
      // mismatch, because && skips it otherwise: eight mismatches print five lines, and the total
      // below still reports 8.
      if (sincos_model::Bits(out[i]) != sincos_model::Bits(want) && ++mismatches <= 5) {
        ADD_FAILURE() << (cosine ? "cos" : "sin") << "(0x" << std::hex << sincos_model::Bits(in[i]) << ") = 0x"
                      << sincos_model::Bits(out[i]) << ", model 0x" << sincos_model::Bits(want);
      }
    }
    EXPECT_EQ(mismatches, 0) << (cosine ? "cos" : "sin") << " in class " << ProcessorClassSuffix(cls);
    if (cls >= 1 && cls <= 4) {
      Stub(0, cosine)(in.data(), ref.data(), static_cast<int32_t>(in.size()));
      EXPECT_TRUE(lv_test::SameBits(out, ref))
          << (cosine ? "cos" : "sin") << " in class " << ProcessorClassSuffix(cls) << " differs from class 0";
    }
  }
}

CallbackLog::CallbackLog() {
  g_log = this;
  SetMathErrorCallbackForTest(&RecordMathErrorCallback);
}
CallbackLog::~CallbackLog() {
  // Uninstalls the recorder before clearing the pointer, the reverse of the constructor, so the
  // callback is not left installed without a log.
  SetMathErrorCallbackForTest(nullptr);
  g_log = nullptr;
}

}  // namespace sincos_test
