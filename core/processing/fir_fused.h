// The middle outputs of the chain's filters (those whose taps need no
// wrap-around) through the fused sums (fir_dots.h), in blocks of outputs run
// side by side (parallel_blocks.h). Bit for bit the array multiply and sum of
// the dispatched class, output by output; the fused sums are taken only where
// every tap and every sample read is finite (FusedTapsApply; the filter checks
// its samples itself, interpolation through AllFiniteScaled).
#pragma once

#include "core/arrays/complex.h"

namespace lv_fir {

// True when m taps can go through the fused sums (their number in range and
// all finite).
bool FusedTapsApply(const float* taps, int m);
// True when every part of the n samples times gain (rounded to float) is finite.
bool AllFiniteScaled(const CQComplex* x, int n, float gain);

// out[j] = sum_k taps[k] * x[r*j - m/2 + k] for j = first .. last-1, where
// every index lies within 0 .. n-1; the taps must pass FusedTapsApply. The
// input is read in chunks that stay in cache: a chunk whose samples are all
// finite goes through the fused sums, any other through the array multiply
// and sum (the same bits the fused sums give where both apply).
void FilterMiddle(const float* taps, int m, const CQComplex* x, int n, int r, int first, int last, CQComplex* out);

// One stage of a row of decimating filters: m taps, decimation r.
struct DecimatingStage {
  const float* taps = nullptr;
  int m = 0;
  int r = 1;
};

// True when DecimateStages applies: at least two stages, every stage's taps
// pass FusedTapsApply, and every stage's input is at least 2m + r samples.
bool DecimateStagesApply(const DecimatingStage* stages, int count, int n);

// count circular decimating filters one after the other on the n samples of
// x (stage s filters what stage s-1 gives: y[j] = sum_k taps[k] *
// in[(r*j - m/2 + k) mod nIn], j = 0 .. nIn/r - 1), the last one's output
// into out: bit for bit what the filters one after the other give, without
// the arrays between them. Chunks of the output pull the samples they need
// through each stage in cache-sized buffers, so that the input is read once
// and only the output is written. Call only when DecimateStagesApply.
void DecimateStages(const DecimatingStage* stages, int count, const CQComplex* x, int n, CQComplex* out);

// One interpolation stage's middle outputs j = first .. last-1: the filter
// over the stuffed stream (sample i of src times gain at index i*l, zeros
// between), whose taps at the zeros are left out.
void InterpolateMiddle(const float* taps, int m, const CQComplex* src, int n, int l, float gain, int first,
                       int last, CQComplex* out);

}  // namespace lv_fir
