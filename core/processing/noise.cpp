#include "core/processing/noise.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "core/call_stack.h"
#include "core/error.h"
#include "core/numbers.h"
#include "core/parallel_blocks.h"
#include "platform/random.h"

namespace {

// Samples whose generator values are drawn ahead at a time, and the least
// samples of a block on one thread.
constexpr int kNoisePiece = 1 << 16;
constexpr int kNoiseBlock = 4096;

}  // namespace

float CalcNoiseSigma(float level, double sampleRate) {
  const double wattsPerHz = std::pow(10.0, (static_cast<double>(level) - 30.0) / 10.0);
  return static_cast<float>(std::sqrt(wattsPerHz * 100.0 * sampleRate * 0.5));
}

void CQCNoiseTD::AddNoise(CQComplex* data, int n, double sampleRate, float level) {
  lv::Named("CQCNoiseTD::AddNoise", [&] {
    if (data == nullptr) throw new CQError("Null pointer to input array.");
    if (n <= 0) throw new CQError("Invalid number of points.");
    if (!(sampleRate > 0.0)) throw new CQError("Invalid sample rate.");
    const float sigma = CalcNoiseSigma(level, sampleRate);
    // The generator is drawn here, on this thread and in order (it is the
    // thread's own sequence), a piece ahead; the pairs, which cost the
    // logarithm, root, sine and cosine, are made and added in blocks on the
    // cores. Each sample gets exactly the pair Draw would give it.
    const int piece = n < kNoisePiece ? n : kNoisePiece;
    std::vector<uint16_t> u1, u2;
    try {
      u1.resize(static_cast<size_t>(piece));
      u2.resize(static_cast<size_t>(piece));
    } catch (const std::bad_alloc&) {
      throw new CQError(1);
    }
    for (int first = 0; first < n; first += piece) {
      const int count = n - first < piece ? n - first : piece;
      for (int i = 0; i < count; ++i) {
        int v;
        do {
          v = lv::Rand();
        } while (v == 0);
        u1[i] = static_cast<uint16_t>(v);
        u2[i] = static_cast<uint16_t>(lv::Rand());
      }
      const int blocks = lv_parallel::SplitCount(count, kNoiseBlock);
      lv_parallel::RunBlocks(blocks, [&](int b) {
        const int lo = static_cast<int>(static_cast<long long>(count) * b / blocks);
        const int hi = static_cast<int>(static_cast<long long>(count) * (b + 1) / blocks);
        for (int i = lo; i < hi; ++i) {
          float x = 0.0f, y = 0.0f;
          CQGaussianRandom::FromDraws(sigma, u1[i], u2[i], &x, &y);
          data[first + i].re += x;
          data[first + i].im += y;
        }
      });
    }
  });
}
