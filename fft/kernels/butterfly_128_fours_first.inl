// The 128-bit medium and in-place butterfly kernels of classes 2 and 3 (stage plan
// kFoursFirst128), included by butterfly_body.inl inside the class namespace
// (SSE and SSE2 instructions only). kSign is -1 for the forward kernel, +1 for the inverse.
//
// In-place kernel: the data is in bit-reversed order on entry; the medium
// kernel's first pass reads its source through the swap list instead and
// computes the same values. The first pass forms 4-point
// transforms and writes them as blocks of 4 points (4 real parts, then 4
// imaginary parts) into the working array: data itself when it is 16-byte
// aligned, the work buffer otherwise. The later passes follow the table's
// plan for r = log2(n) - 2 remaining levels: radix 8 throughout when r is a
// multiple of 3, one radix-4 pass first when r % 3 == 2, two when r % 3 == 1.
// A pass merging sub-transforms of length L reads its twiddles from float
// 2 (L - 4) of the table, one block of 8 (R - 1) floats per 4 values of k.
// The last pass reads the working array and writes data, as interleaved pairs
// when lastFlag is 1 and as blocks of 4 points otherwise. Every product is
// rounded before it is added; no fused multiply-add.

inline __m128 Bits(uint32_t v) { return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(v))); }

// a + i*b and a - i*b on split components.
struct Cv {
  __m128 re, im;
};

// An aligned load that stays one load: the value goes to a register the
// compiler cannot see through, so it is not folded as a memory operand into
// each of its uses (nearly every loaded value feeds two operations, and two
// loads per cycle would then bound the passes before the additions do).
inline __m128 LoadOnce(const float* p) {
  __m128 v = _mm_load_ps(p);
  asm("" : "+x"(v));
  return v;
}

// The twiddles are plain loads: each feeds two multiplies, and folded into
// them as memory operands they save the register copies that two-operand SSE
// code needs for a value used twice (this core issues about six instructions
// a cycle, and the copies count).
template <int kSign>
inline Cv MulTw(Cv x, const float* tw) {
  const __m128 wr = _mm_load_ps(tw);
  const __m128 wi = _mm_load_ps(tw + 4);
  if constexpr (kSign < 0) {
    return {_mm_sub_ps(_mm_mul_ps(x.re, wr), _mm_mul_ps(x.im, wi)),
            _mm_add_ps(_mm_mul_ps(x.im, wr), _mm_mul_ps(x.re, wi))};
  } else {
    return {_mm_add_ps(_mm_mul_ps(x.re, wr), _mm_mul_ps(x.im, wi)),
            _mm_sub_ps(_mm_mul_ps(x.im, wr), _mm_mul_ps(x.re, wi))};
  }
}

inline Cv Add(Cv a, Cv b) { return {_mm_add_ps(a.re, b.re), _mm_add_ps(a.im, b.im)}; }
inline Cv Sub(Cv a, Cv b) { return {_mm_sub_ps(a.re, b.re), _mm_sub_ps(a.im, b.im)}; }
// a + i*b.
inline Cv AddI(Cv a, Cv b) { return {_mm_sub_ps(a.re, b.im), _mm_add_ps(a.im, b.re)}; }
// a - i*b.
inline Cv SubI(Cv a, Cv b) { return {_mm_add_ps(a.re, b.im), _mm_sub_ps(a.im, b.re)}; }

// a + j*b and a - j*b with j = -i (forward) or +i (inverse).
template <int kSign>
inline Cv AddJ(Cv a, Cv b) {
  if constexpr (kSign < 0) {
    return SubI(a, b);
  } else {
    return AddI(a, b);
  }
}
template <int kSign>
inline Cv SubJ(Cv a, Cv b) {
  if constexpr (kSign < 0) {
    return AddI(a, b);
  } else {
    return SubI(a, b);
  }
}

inline Cv LoadBlock(const float* p) { return {LoadOnce(p), LoadOnce(p + 4)}; }

// Where a pass puts its outputs: the working array (aligned blocks of 4
// points), or data on the final pass as blocks of 4 points or as interleaved
// pairs (any float alignment).
enum class Put { kWork, kBlocks, kPairs };

template <Put kPut>
inline void Store(float* p, Cv v) {
  if constexpr (kPut == Put::kWork) {
    _mm_store_ps(p, v.re);
    _mm_store_ps(p + 4, v.im);
  } else if constexpr (kPut == Put::kBlocks) {
    _mm_storeu_ps(p, v.re);
    _mm_storeu_ps(p + 4, v.im);
  } else {
    _mm_storeu_ps(p, _mm_unpacklo_ps(v.re, v.im));
    _mm_storeu_ps(p + 4, _mm_unpackhi_ps(v.re, v.im));
  }
}

// 4-point transforms y0..y3 of x0..x3 on interleaved points: each vector holds
// two complex points (re, im, re, im) of two transforms. The products by +-i
// are formed from the swapped components with the sign of the new imaginary
// part flipped, m = (x.im, -x.re): a + m and a - m are then exactly a - i*x
// and a + i*x on split components (x - (-y) and x + y round alike).
template <int kSign>
inline void FourPointPairs(__m128 x0, __m128 x1, __m128 x2, __m128 x3, __m128& y0, __m128& y1, __m128& y2,
                           __m128& y3) {
  const __m128 oddSign = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0));
  const __m128 s01 = _mm_add_ps(x0, x1), d01 = _mm_sub_ps(x0, x1);
  const __m128 s23 = _mm_add_ps(x2, x3), d23 = _mm_sub_ps(x2, x3);
  y0 = _mm_add_ps(s01, s23);
  y2 = _mm_sub_ps(s01, s23);
  const __m128 m = _mm_xor_ps(_mm_shuffle_ps(d23, d23, _MM_SHUFFLE(2, 3, 0, 1)), oddSign);
  if constexpr (kSign < 0) {
    y1 = _mm_add_ps(d01, m);  // d01 - i*d23
    y3 = _mm_sub_ps(d01, m);  // d01 + i*d23
  } else {
    y1 = _mm_sub_ps(d01, m);
    y3 = _mm_add_ps(d01, m);
  }
}

// Stores the 4-point transforms y0..y3 of two interleaved lanes as two blocks
// of 4 points: the one of the first lane at first, the other at second.
inline void StoreTwoBlocks(float* first, float* second, __m128 y0, __m128 y1, __m128 y2, __m128 y3) {
  _MM_TRANSPOSE4_PS(y0, y1, y2, y3);  // re and im of the first lane, then of the second
  _mm_store_ps(first, y0);
  _mm_store_ps(first + 4, y1);
  _mm_store_ps(second, y2);
  _mm_store_ps(second + 4, y3);
}

// 4-point transforms of 4 consecutive groups (16 points) at a time, two
// groups per vector of interleaved points.
template <int kSign>
void FirstPass(const float* src, float* dst, int64_t n) {
  for (int64_t p = 0; p < n; p += 16) {
    const float* s = src + 2 * p;
    _mm_prefetch(reinterpret_cast<const char*>(s) + 256, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(s) + 320, _MM_HINT_T0);
    float* d = dst + 2 * p;
    for (int h = 0; h < 2; ++h, s += 16, d += 16) {
      // Groups g and g + 1: points 4g + q and 4g + 4 + q in x_q.
      const __m128 a01 = _mm_loadu_ps(s), a23 = _mm_loadu_ps(s + 4);
      const __m128 b01 = _mm_loadu_ps(s + 8), b23 = _mm_loadu_ps(s + 12);
      __m128 y0, y1, y2, y3;
      FourPointPairs<kSign>(_mm_movelh_ps(a01, b01), _mm_movehl_ps(b01, a01), _mm_movelh_ps(a23, b23),
                            _mm_movehl_ps(b23, a23), y0, y1, y2, y3);
      StoreTwoBlocks(d, d + 8, y0, y1, y2, y3);
    }
  }
}

// Radix-4 pass merging sub-transforms of length l (points). Reads src, writes
// dst (the same array, or data for the final pass). Each output is stored as
// soon as it is formed, from pointers that step through the legs, so the
// values in flight fit the 16 registers.
template <int kSign, Put kPut>
void Radix4Pass(const float* src, float* dst, int64_t n, int64_t l, const float* run) {
  const int64_t leg = 2 * l;  // floats between the legs of one butterfly
  const float* const end = src + 2 * n;
  for (; src < end; src += 4 * leg, dst += 4 * leg) {
    const float* x = src;
    float* y = dst;
    const float* tw = run;
    for (const float* const stop = src + leg; x < stop; x += 8, y += 8, tw += 24) {
      const Cv tC = MulTw<kSign>(LoadBlock(x + 2 * leg), tw);
      const Cv tD = MulTw<kSign>(LoadBlock(x + 3 * leg), tw + 16);
      const Cv s = Add(tC, tD), d = Sub(tC, tD);
      const Cv a0 = LoadBlock(x);
      const Cv tB = MulTw<kSign>(LoadBlock(x + leg), tw + 8);
      const Cv a = Add(a0, tB), b = Sub(a0, tB);
      Store<kPut>(y, Add(a, s));
      Store<kPut>(y + 2 * leg, Sub(a, s));
      Store<kPut>(y + leg, AddJ<kSign>(b, d));
      Store<kPut>(y + 3 * leg, SubJ<kSign>(b, d));
    }
  }
}

// Radix-8 pass merging sub-transforms of length l: the upper legs 4-7 are
// combined first, then legs 0-3, and each output is stored as soon as it is
// formed.
template <int kSign, Put kPut>
void Radix8Pass(const float* src, float* dst, int64_t n, int64_t l, const float* run) {
  const int64_t leg = 2 * l;  // floats between the legs of one butterfly
  const __m128 c = Bits(0x3F3504F4u);
  const __m128 nc = Bits(0xBF3504F4u);
  const float* const end = src + 2 * n;
  for (; src < end; src += 8 * leg, dst += 8 * leg) {
    const float* x = src;
    float* y = dst;
    const float* tw = run;
    for (const float* const stop = src + leg; x < stop; x += 8, y += 8, tw += 56) {
      const float* x4 = x + 4 * leg;
      float* y4 = y + 4 * leg;
      // Legs 4-7.
      const Cv t1 = MulTw<kSign>(LoadBlock(x4), tw);
      const Cv t5 = MulTw<kSign>(LoadBlock(x4 + leg), tw + 32);
      const Cv s15 = Add(t1, t5), d15 = Sub(t1, t5);
      const Cv t3 = MulTw<kSign>(LoadBlock(x4 + 2 * leg), tw + 16);
      const Cv t7 = MulTw<kSign>(LoadBlock(x4 + 3 * leg), tw + 48);
      const Cv s37 = Add(t3, t7), d37 = Sub(t3, t7);
      const Cv g0 = Add(s15, s37), g2 = Sub(s15, s37);
      Cv u, v;
      if constexpr (kSign < 0) {
        const __m128 p = _mm_mul_ps(c, _mm_add_ps(d15.re, d37.im));
        const __m128 q = _mm_mul_ps(c, _mm_sub_ps(d15.im, d37.re));
        u = {_mm_add_ps(p, q), _mm_sub_ps(q, p)};
        const __m128 p2 = _mm_mul_ps(nc, _mm_sub_ps(d15.re, d37.im));
        const __m128 q2 = _mm_mul_ps(nc, _mm_add_ps(d15.im, d37.re));
        v = {_mm_sub_ps(p2, q2), _mm_add_ps(q2, p2)};
      } else {
        const __m128 p = _mm_mul_ps(c, _mm_sub_ps(d15.re, d37.im));
        const __m128 q = _mm_mul_ps(c, _mm_add_ps(d15.im, d37.re));
        u = {_mm_sub_ps(p, q), _mm_add_ps(q, p)};
        const __m128 p2 = _mm_mul_ps(nc, _mm_add_ps(d15.re, d37.im));
        const __m128 q2 = _mm_mul_ps(nc, _mm_sub_ps(d15.im, d37.re));
        v = {_mm_add_ps(p2, q2), _mm_sub_ps(q2, p2)};
      }
      // Legs 0-3.
      const Cv t0 = LoadBlock(x);
      const Cv t4 = MulTw<kSign>(LoadBlock(x + leg), tw + 24);
      const Cv a = Add(t0, t4), b = Sub(t0, t4);
      const Cv t2 = MulTw<kSign>(LoadBlock(x + 2 * leg), tw + 8);
      const Cv t6 = MulTw<kSign>(LoadBlock(x + 3 * leg), tw + 40);
      const Cv s26 = Add(t2, t6), d26 = Sub(t2, t6);
      const Cv e0 = Add(a, s26);
      Store<kPut>(y, Add(e0, g0));
      Store<kPut>(y4, Sub(e0, g0));
      const Cv e2 = Sub(a, s26);
      const Cv h1 = AddJ<kSign>(b, d26), h3 = SubJ<kSign>(b, d26);
      Store<kPut>(y + 2 * leg, AddJ<kSign>(e2, g2));
      Store<kPut>(y4 + 2 * leg, SubJ<kSign>(e2, g2));
      Store<kPut>(y + leg, Add(h1, u));
      Store<kPut>(y4 + leg, Sub(h1, u));
      Store<kPut>(y + 3 * leg, Add(h3, v));
      Store<kPut>(y4 + 3 * leg, Sub(h3, v));
    }
  }
}

// The first pass of the medium kernel, bit reversal fused: the same 4-point
// transforms as FirstPass, on the points the swap list names. Step j takes p =
// rev(8j) (entry 4j of the list, 0 for j = 0) and the butterflies whose first
// points are p, p + 1, p + n/8 and p + n/8 + 1; they fill the blocks at points
// 8j, n/2 + 8j, 8j + 4 and n/2 + 8j + 4.
//
// The steps are independent (the source is never the working array), so they
// run in a cache-friendly order: the 4 steps j + k n/64 (k = 0 .. 3) read p,
// p + 4, p + 2 and p + 6 (p a multiple of 8) and so use each 64-byte line of
// the source they touch whole, one right after the other, instead of coming
// back to it n/64 steps later, when from 2^13 points on it has left the
// first-level cache. The callers' orders start at 6, so n/16 steps are a
// multiple of 4; the list's terminating 0 at entry n/4 is not read.
template <int kSign>
inline void FirstStepFromList(const float* src, float* dst, int64_t n, int64_t j, int64_t p) {
  // Offsets in floats.
  const int64_t eighth = n / 4, quarter = n / 2, half = n;
  float* lowHalf = dst + 16 * j;
  float* highHalf = lowHalf + half;
  const float* s = src + 2 * p;
  __m128 y0, y1, y2, y3;
  // Butterflies with first point p (block 8j) and p + 1 (block n/2 + 8j).
  FourPointPairs<kSign>(_mm_loadu_ps(s), _mm_loadu_ps(s + half), _mm_loadu_ps(s + quarter),
                        _mm_loadu_ps(s + half + quarter), y0, y1, y2, y3);
  StoreTwoBlocks(lowHalf, highHalf, y0, y1, y2, y3);
  // Butterflies with first point p + n/8 and p + n/8 + 1 (the blocks after).
  s += eighth;
  FourPointPairs<kSign>(_mm_loadu_ps(s), _mm_loadu_ps(s + half), _mm_loadu_ps(s + quarter),
                        _mm_loadu_ps(s + half + quarter), y0, y1, y2, y3);
  StoreTwoBlocks(lowHalf + 8, highHalf + 8, y0, y1, y2, y3);
}

template <int kSign>
void FirstPassFromList(const float* src, float* dst, int64_t n, const int32_t* list) {
  const int64_t quarterSteps = n / 64;
  for (int64_t j0 = 0; j0 < quarterSteps; ++j0) {
#pragma GCC unroll 4
    for (int64_t k = 0; k < 4; ++k) {
      const int64_t j = j0 + k * quarterSteps;
      FirstStepFromList<kSign>(src, dst, n, j, j == 0 ? 0 : list[4 * j]);
    }
  }
}

// The passes after the first pass, on the working array w, the last one
// writing out: for r = log2(n) - 2 remaining levels, radix 4 while r is no
// multiple of 3, then radix 8.
template <int kSign, Put kLast>
void LaterPasses(float* w, float* out, int64_t n, const float* twiddles) {
  const int r = 61 - __builtin_clzll(static_cast<uint64_t>(n));  // log2(n) - 2
  int radix4 = r % 3 == 0 ? 0 : (r % 3 == 2 ? 1 : 2);
  for (int64_t l = 4; l < n;) {
    const float* run = twiddles + 2 * (l - 4);
    if (radix4 > 0) {
      --radix4;
      if (4 * l == n) {
        Radix4Pass<kSign, kLast>(w, out, n, l, run);
      } else {
        Radix4Pass<kSign, Put::kWork>(w, w, n, l, run);
      }
      l *= 4;
    } else {
      if (8 * l == n) {
        Radix8Pass<kSign, kLast>(w, out, n, l, run);
      } else {
        Radix8Pass<kSign, Put::kWork>(w, w, n, l, run);
      }
      l *= 8;
    }
  }
}

template <int kSign>
void InPlaceKernel(ComplexFloat32* data, uint64_t count, const float* twiddles, uint8_t* work, int32_t lastFlag) {
  const auto n = static_cast<int64_t>(count);
  float* d = &data->re;
  const bool aligned = (reinterpret_cast<uintptr_t>(d) & 15) == 0;
  float* w = aligned ? d : reinterpret_cast<float*>(work);
  FirstPass<kSign>(d, w, n);
  if (lastFlag == 1) {
    LaterPasses<kSign, Put::kPairs>(w, d, n, twiddles);
  } else {
    LaterPasses<kSign, Put::kBlocks>(w, d, n, twiddles);
  }
}

// The medium kernel: n = 2^6 ... 2^17 points (the callers' orders) from src in
// natural order to dst in natural order as pairs. The working array is dst
// when it is 16-byte aligned and distinct from src, else the work buffer (8n
// bytes, 16-byte aligned).
template <int kSign>
void MediumKernel(const ComplexFloat32* src, ComplexFloat32* dst, uint64_t count, const float* twiddles,
                  const int32_t* list, uint8_t* work) {
  const auto n = static_cast<int64_t>(count);
  float* d = &dst->re;
  const bool direct = src != dst && (reinterpret_cast<uintptr_t>(d) & 15) == 0;
  float* w = direct ? d : reinterpret_cast<float*>(work);
  FirstPassFromList<kSign>(&src->re, w, n, list);
  LaterPasses<kSign, Put::kPairs>(w, d, n, twiddles);
}
