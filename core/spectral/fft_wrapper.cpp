/*
 * Rounds a point count up to a power of two, keeps one FFT plan for that order and runs large
 * transforms in parts on the block threads. Both compute methods call SetSize before MakeSpec,
 * since the plan is keyed on order_. Compute works through a padded copy and its own output
 * buffer, while ComputeInPlace overwrites the caller's array. The plan and work buffer are reused
 * from call to call, so one object can serve only one transform at a time.
 */
#include "core/spectral/fft_wrapper.h"

#include <algorithm>

#include "core/array_math.h"
#include "core/arrays/work_blocks.h"
#include "core/call_stack.h"
#include "core/error.h"
#include "core/parallel_blocks.h"
#include "fft/fft.h"
#include "primitives/alloc/alloc.h"

namespace {

constexpr int32_t kFftHint = 2;
// The largest transform the FFT supports is 2^27 points.
constexpr int32_t kMaxOrder = 27;
// From this order on a transform runs in parts on the block threads.
constexpr int32_t kFirstSlicedOrder = 19;
// At most this many parts (and work buffers), two per block thread.
constexpr int32_t kMostSlices = 16;

// Adapts the FFT's task callback to the block runner: each index below count becomes one call of
// task. The runner argument is unused, which is why the callers pass nullptr for it.
void RunTasks(void* /*runner*/, int32_t count, FftTaskFn task, void* context) {
  lv_parallel::RunBlocks(count, [&](int i) { task(context, i); });
}

// The stride separates the parts' work buffers inside work, so parts running at once do not write
// to the same scratch memory. The plain transform needs no stride.
int32_t Forward(const ComplexFloat32* src, ComplexFloat32* dst, const FftSpecComplexFloat32* spec, uint8_t* work,
                int64_t stride, int32_t slices) {
  if (slices <= 1) return FftForwardComplexFloat32(src, dst, spec, work);
  return FftForwardComplexFloat32Sliced(src, dst, spec, work, stride, slices, &RunTasks, nullptr);
}

int32_t Inverse(const ComplexFloat32* src, ComplexFloat32* dst, const FftSpecComplexFloat32* spec, uint8_t* work,
                int64_t stride, int32_t slices) {
  if (slices <= 1) return FftInverseComplexFloat32(src, dst, spec, work);
  return FftInverseComplexFloat32Sliced(src, dst, spec, work, stride, slices, &RunTasks, nullptr);
}

// The parts a transform of this order is cut into (1: the plain transform).
int32_t Slices(int32_t order, int32_t workBytes) {
  if (order < kFirstSlicedOrder || workBytes <= 0) return 1;
  // Four block threads give 8 parts; twelve would give 24 and are held to 16.
  const int32_t slices = std::min(kMostSlices, 2 * lv_parallel::BlockThreads());
  // The total work memory is capped at 1 GiB, which also keeps the 32-bit product slices *
  // workBytes in MakeSpec from overflowing. Beyond the cap the plain transform is used with a
  // single buffer.
  if (slices < 2 || int64_t{slices} * workBytes > (int64_t{1} << 30)) return 1;
  return slices;
}

}  // namespace

// Uses the same size query and the same Slices rule as MakeSpec, so the answer for a large order
// depends on the number of block threads at the time of the call.
int64_t CQFFT::PlanBytes(int order) {
  if (order < 0 || order > kMaxOrder) return 0;
  int32_t specBytes = 0, initBytes = 0, workBytes = 0;
  if (FftGetSizeComplexFloat32(order, kFftScaleInverse, kFftHint, &specBytes, &initBytes, &workBytes) != 0) return 0;
  return int64_t{specBytes} + int64_t{Slices(order, workBytes)} * std::max(workBytes, 0);
}

CQFFT::~CQFFT() {
  CQArrayMath::Free(input_);
  CQArrayMath::Free(output_);
  // The plan memory came from the work-block store and goes back there, unlike the sample buffers
  // above. The plan behind spec_ is built in specMemory_ and has no release of its own.
  lv_arrays::GiveWorkBlock(workBuffer_);
  lv_arrays::GiveWorkBlock(specMemory_);
}

// Finds the smallest order with 2^order >= n: 1000 and 1024 points both give order 10, and 1 point
// gives order 0.
void CQFFT::SetSize(int n) {
  if (n < 1) throw new CQError("Invalid number of input points.");
  numPoints_ = n;
  int32_t order = 0;
  while (order < 31 && (int64_t{1} << order) < n) ++order;
  // Must come before the shift below, which would overflow 32 bits at order 31.
  if (order > kMaxOrder) throw new CQError("Error initializing FFT routine.");
  order_ = order;
  fftSize_ = int32_t{1} << order;
}

namespace {

// The plan's tables and buffers, kept for the next plan of a pass like the
// sample blocks (core/arrays/work_blocks.h).
uint8_t* TakeBytes(int32_t n) { return static_cast<uint8_t*>(lv_arrays::TakeWorkBlock(n, &VectorAllocateUint8, n)); }

}  // namespace

// The old plan is given back and the fields reset to the no-plan state before anything is built. A
// throw on the way therefore leaves spec_ null, and the next call builds from the start instead of
// using half a plan.
void CQFFT::MakeSpec() {
  if (spec_ != nullptr && specOrder_ == order_) return;
  lv_arrays::GiveWorkBlock(workBuffer_);
  lv_arrays::GiveWorkBlock(specMemory_);
  workBuffer_ = nullptr;
  specMemory_ = nullptr;
  spec_ = nullptr;
  specOrder_ = -1;
  slices_ = 1;
  workStride_ = 0;
  int32_t specBytes = 0, initBytes = 0, workBytes = 0;
  if (FftGetSizeComplexFloat32(order_, kFftScaleInverse, kFftHint, &specBytes, &initBytes, &workBytes) != 0)
    throw new CQError("Error initializing FFT routine.");
  // A large transform gets a work buffer for each of its parts.
  const int32_t slices = Slices(order_, workBytes);
  // A size of 0 means "not needed"; one byte keeps the pointers non-null.
  specMemory_ = TakeBytes(specBytes > 0 ? specBytes : 1);
  workBuffer_ = TakeBytes(workBytes > 0 ? slices * workBytes : 1);
  uint8_t* initBuffer = TakeBytes(initBytes > 0 ? initBytes : 1);
  // Only the local initBuffer has to be returned here; the two member blocks are given back by the
  // next MakeSpec or the destructor.
  if (specMemory_ == nullptr || workBuffer_ == nullptr || initBuffer == nullptr) {
    lv_arrays::GiveWorkBlock(initBuffer);
    throw new CQError(1, "CQFFT::MakeSpec");
  }
  FftSpecComplexFloat32* spec = nullptr;
  const int32_t status =
      FftInitComplexFloat32(&spec, order_, kFftScaleInverse, kFftHint, specMemory_, initBuffer);
  // The init buffer serves only the call above, so it goes back before the status is checked, on
  // success and failure alike.
  lv_arrays::GiveWorkBlock(initBuffer);
  if (status != 0 || spec == nullptr) throw new CQError("Error initializing FFT routine.");
  spec_ = spec;
  specOrder_ = order_;
  slices_ = slices;
  workStride_ = workBytes;
  ++specBuilds_;
}

void CQFFT::Compute(const CQComplex* input, int n, int direction) {
  lv::Named("CQFFT::Compute", [&] {
    if (n < 1) throw new CQError("Invalid number of input points.");
    if (input == nullptr) throw new CQError("Null input pointer.");
    SetSize(n);
    direction_ = direction;
    // A smaller size also reallocates, since the test is for equality. Pointers and capacity are
    // cleared before the new allocations, so a failed one leaves no dangling pointer and is
    // retried by the next call.
    if (bufferCapacity_ != fftSize_ || input_ == nullptr || output_ == nullptr) {
      CQArrayMath::Free(input_);
      CQArrayMath::Free(output_);
      input_ = nullptr;
      output_ = nullptr;
      bufferCapacity_ = 0;
      input_ = CQArrayMath::AllocComplex(fftSize_);
      output_ = CQArrayMath::AllocComplex(fftSize_);
      bufferCapacity_ = fftSize_;
      ++bufferAllocs_;
    }
    CQArrayMath::CopyArray(input, input_, n);
    // Clears the tail that an earlier, longer input may have left: 1000 points in a 1024 buffer
    // clear indices 1000 to 1023. A full-size input has no tail.
    CQArrayMath::ZeroFill(input_, n, fftSize_ - 1);
    MakeSpec();
    // Any other direction matches neither branch, so output_ is not written although the input was
    // copied and the plan built.
    if (direction == kForward) {
      if (Forward(AsPrimitive(input_), AsPrimitive(output_), spec_, workBuffer_, workStride_, slices_) != 0)
        throw new CQError("Error while computing forward FFT.");
    } else if (direction == kInverse) {
      if (Inverse(AsPrimitive(input_), AsPrimitive(output_), spec_, workBuffer_, workStride_, slices_) != 0)
        throw new CQError("Error while computing inverse FFT.");
    }
  });
}

void CQFFT::ComputeInPlace(CQComplex* data, int n, int direction) {
  lv::Named("CQFFT::ComputeInPlace", [&] {
    if (n < 1) throw new CQError("Invalid number of input points.");
    if (data == nullptr) throw new CQError("Null input pointer.");
    SetSize(n);
    direction_ = direction;
    // The caller's array has no room for padding, so 1000 points, which would need 1024, are
    // refused.
    if (n != fftSize_) throw new CQError("Input array is not of correct size for an in-place computation.");
    MakeSpec();
    // The transforms accept the same array as source and destination.
    if (direction == kForward) {
      if (Forward(AsPrimitive(data), AsPrimitive(data), spec_, workBuffer_, workStride_, slices_) != 0)
        throw new CQError("Error while computing forward FFT.");
    } else if (direction == kInverse) {
      if (Inverse(AsPrimitive(data), AsPrimitive(data), spec_, workBuffer_, workStride_, slices_) != 0)
        throw new CQError("Error while computing inverse FFT.");
    }
  });
}
