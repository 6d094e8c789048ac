// Class 7's 512-bit forms of the 256-bit passes, included by
// butterfly_256.inl (the radix-4 and radix-8 passes themselves, which need the
// output kinds, in butterfly_512_passes.inl): the same passes, operations and
// results as the 256-bit ones, on 512-bit registers.
//
// Class 7's working array holds 16-point blocks from the 16-point pass on: 16
// real parts, then 16 imaginary parts (128 bytes; point p: real at float
// 32*(p/16) + p%16, imaginary 16 later), in the same bytes the points occupy
// as interleaved pairs. A block is two registers, one of real and one of
// imaginary parts, so a pass's twiddle products, sums and rotations by j (an
// exchange of the real and imaginary registers with one sign change) are
// whole-register operations without any exchange of lanes: with the 8-point
// blocks of the 256-bit kernels in one 512-bit register, every twiddle product
// and every rotation by j also took a lane exchange, which competes with the
// arithmetic for the vector pipes (on some cores only one of the two pipes
// that run 512-bit arithmetic exchanges lanes). The passes' last outputs go
// back to interleaved pairs or to the 8-point blocks of the in-place kernel's
// contract; the layout between the passes is the kernels' own.
//
// Every lane computes exactly what the 256-bit passes compute.

using Z = __m512;

LV_BF_INLINE Z InRegister(Z v) {
  asm("" : "+v"(v));
  return v;
}
LV_BF_INLINE Z LoadZ(const float* p) { return InRegister(_mm512_loadu_ps(p)); }
LV_BF_INLINE void StoreZ(float* p, Z v) { _mm512_storeu_ps(p, v); }
LV_BF_INLINE Z Add(Z a, Z b) { return _mm512_add_ps(a, b); }
LV_BF_INLINE Z Sub(Z a, Z b) { return _mm512_sub_ps(a, b); }
LV_BF_INLINE Z Mul(Z a, Z b) { return _mm512_mul_ps(a, b); }

// ---- two columns side by side ----
//
// For the 128-point kernel, whose radix-8 pass of span 16 has two columns of
// eight j: each 512-bit register holds the real (or imaginary) parts of the
// same leg of both columns, low half the first, so the products and sums of
// both columns are one instruction each. Same operations per lane as Radix8.

struct CxZ {
  Z re, im;
};
LV_BF_INLINE CxZ Add(CxZ a, CxZ b) { return {Add(a.re, b.re), Add(a.im, b.im)}; }
LV_BF_INLINE CxZ Sub(CxZ a, CxZ b) { return {Sub(a.re, b.re), Sub(a.im, b.im)}; }
template <int kSign>
LV_BF_INLINE CxZ AddJ(CxZ a, CxZ b) {
  if constexpr (kSign > 0) return {Sub(a.re, b.im), Add(a.im, b.re)};
  return {Add(a.re, b.im), Sub(a.im, b.re)};
}
template <int kSign>
LV_BF_INLINE CxZ SubJ(CxZ a, CxZ b) {
  if constexpr (kSign > 0) return {Add(a.re, b.im), Sub(a.im, b.re)};
  return {Sub(a.re, b.im), Add(a.im, b.re)};
}
// Two 8-lane halves from memory as one register: lo in lanes 0-7, hi in lanes 8-15.
LV_BF_INLINE Z HalvesFrom(const float* lo, const float* hi) {
  return _mm512_insertf32x8(_mm512_castps256_ps512(_mm256_load_ps(lo)), _mm256_load_ps(hi), 1);
}
// TwiddleRegs on both columns.
template <int kSign>
LV_BF_INLINE CxZ TwiddleSplitZ(CxZ z, Z c, Z s) {
  if constexpr (kSign < 0) {
    return {_mm512_fnmadd_ps(s, z.im, Mul(c, z.re)), _mm512_fmadd_ps(s, z.re, Mul(c, z.im))};
  } else {
    return {_mm512_fmadd_ps(s, z.im, Mul(c, z.re)), _mm512_fnmadd_ps(s, z.re, Mul(c, z.im))};
  }
}
// Radix8 (plain sums) on both columns.
template <int kSign>
LV_BF_INLINE void Radix8SplitZ(CxZ a, const CxZ* t, CxZ* y) {
  const Z h = _mm512_set1_ps(__builtin_bit_cast(float, 0x3F3504F4u));
  const Z g = _mm512_set1_ps(__builtin_bit_cast(float, 0xBF3504F4u));
  const CxZ p = Add(a, t[4]), m = Sub(a, t[4]);
  const CxZ p26 = Add(t[2], t[6]), m26 = Sub(t[2], t[6]);
  const CxZ p15 = Add(t[1], t[5]), m15 = Sub(t[1], t[5]);
  const CxZ p37 = Add(t[3], t[7]), m37 = Sub(t[3], t[7]);
  const CxZ s0 = Add(p, p26), s1 = Add(p15, p37);
  y[0] = Add(s0, s1);
  y[4] = Sub(s0, s1);
  const CxZ d0 = Sub(p, p26), d1 = Sub(p15, p37);
  y[2] = AddJ<kSign>(d0, d1);
  y[6] = SubJ<kSign>(d0, d1);
  const CxZ u = AddJ<kSign>(m, m26);
  const CxZ v = SubJ<kSign>(m, m26);
  const CxZ dd = AddJ<kSign>(m15, m37);
  const CxZ ff = SubJ<kSign>(m15, m37);
  const CxZ hd{Mul(h, dd.re), Mul(h, dd.im)};
  const CxZ gf{Mul(g, ff.re), Mul(g, ff.im)};
  const CxZ pp = AddJ<kSign>(hd, hd);
  const CxZ qq = SubJ<kSign>(gf, gf);
  y[1] = Add(u, pp);
  y[5] = Sub(u, pp);
  y[3] = Add(v, qq);
  y[7] = Sub(v, qq);
}
// Output q of both columns as interleaved pairs: the first column's 8 points
// at f, the second's at f + 16.
LV_BF_INLINE void StorePairsBothColumns(float* f, CxZ v) {
  const __m512i first = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const __m512i second = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  StoreZ(f, _mm512_permutex2var_ps(v.re, first, v.im));
  StoreZ(f + 16, _mm512_permutex2var_ps(v.re, second, v.im));
}

// ---- the first sweep with both halves of a step at once ----

// FirstButterfliesHalves on two sets of vectors, one per 256-bit half.
template <int kSign>
LV_BF_INLINE void FirstButterfliesHalvesZ(Z a0, Z a1, Z a2, Z a3, Z* re02, Z* im02, Z* re13, Z* im13) {
  const Z one = InRegister(_mm512_set1_ps(1.0F));
  const Z s01 = _mm512_fmadd_ps(a0, one, a1), d01 = _mm512_fnmadd_ps(a1, one, a0);
  const Z s23 = Add(a2, a3), d23 = Sub(a2, a3);
  const Z x0 = Add(s01, s23), x2 = Sub(s01, s23);
  const Z sw = _mm512_permute_ps(d23, 0xB1);
  const Z addSub = _mm512_fmaddsub_ps(d01, one, sw);  // even d01 - sw, odd d01 + sw
  const Z subAdd = _mm512_fmsubadd_ps(d01, one, sw);  // even d01 + sw, odd d01 - sw
  const Z x1 = kSign > 0 ? addSub : subAdd;
  const Z x3 = kSign > 0 ? subAdd : addSub;
  const Z u0 = _mm512_unpacklo_ps(x0, x1), u1 = _mm512_unpackhi_ps(x0, x1);
  const Z v0 = _mm512_unpacklo_ps(x2, x3), v1 = _mm512_unpackhi_ps(x2, x3);
  *re02 = _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(u0), _mm512_castps_pd(v0)));
  *im02 = _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(u0), _mm512_castps_pd(v0)));
  *re13 = _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(u1), _mm512_castps_pd(v1)));
  *im13 = _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(u1), _mm512_castps_pd(v1)));
}

// Radix4 (plain sums) on split registers.
template <int kSign>
LV_BF_INLINE void Radix4SplitZ(CxZ a, CxZ t1, CxZ t2, CxZ t3, CxZ* y) {
  const CxZ r = Add(a, t2);
  const CxZ s = Sub(a, t2);
  const CxZ p = Add(t1, t3);
  const CxZ q = Sub(t1, t3);
  y[0] = Add(r, p);
  y[2] = Sub(r, p);
  y[1] = AddJ<kSign>(s, q);
  y[3] = SubJ<kSign>(s, q);
}

// A 4 x 4 transposition of 128-bit quarters: k[j] holds quarter j of o0, o1,
// o2 and o3, in that order.
LV_BF_INLINE void TransposeQuarters(Z o0, Z o1, Z o2, Z o3, Z* k) {
  const Z t0 = _mm512_shuffle_f32x4(o0, o1, 0x44), t1 = _mm512_shuffle_f32x4(o0, o1, 0xEE);
  const Z t2 = _mm512_shuffle_f32x4(o2, o3, 0x44), t3 = _mm512_shuffle_f32x4(o2, o3, 0xEE);
  k[0] = _mm512_shuffle_f32x4(t0, t2, 0x88);
  k[1] = _mm512_shuffle_f32x4(t0, t2, 0xDD);
  k[2] = _mm512_shuffle_f32x4(t1, t3, 0x88);
  k[3] = _mm512_shuffle_f32x4(t1, t3, 0xDD);
}

// Sixteen for two steps at once, one per 256-bit half, into 16-point blocks.
// Quarter k of output q holds points 4q..4q+3 of one 16-point transform: k = 0
// the one written to b0, 1 to b1, 2 to b0 + far, 3 to b1 + far. A
// transposition of quarters makes each transform's 16 real parts one register
// and its 16 imaginary parts another.
template <int kSign>
LV_BF_INLINE void SixteenZ(const CxZ* leg, Z c1, Z s1, Z c2, Z s2, Z c3, Z s3, float* b0, float* b1,
                           int64_t far) {
  CxZ out[4];
  Radix4SplitZ<kSign>(leg[0], TwiddleSplitZ<kSign>(leg[2], c1, s1), TwiddleSplitZ<kSign>(leg[1], c2, s2),
                      TwiddleSplitZ<kSign>(leg[3], c3, s3), out);
  Z re[4], im[4];
  TransposeQuarters(out[0].re, out[1].re, out[2].re, out[3].re, re);
  TransposeQuarters(out[0].im, out[1].im, out[2].im, out[3].im, im);
  float* const to[4] = {b0, b1, b0 + far, b1 + far};
  #pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    StoreZ(to[k], re[k]);
    StoreZ(to[k] + 16, im[k]);
  }
}

// FirstAndSixteenFromList with its two steps dlow = 0 and 1 in the halves of
// 512-bit registers: their source runs are adjacent, so one 512-bit load
// reads both. In place (x == y, where kMayRunInPlace) through
// FirstSweepInPlace.
template <int kSign, bool kMayRunInPlace>
LV_BF_INLINE void FirstAndSixteenFromListZ(const float* x, float* y, int64_t n, const int32_t* list,
                                           const float* run) {
  const Z c1 = _mm512_broadcast_f32x4(_mm_load_ps(run));
  const Z s1 = _mm512_broadcast_f32x4(_mm_load_ps(run + 4));
  const Z c2 = _mm512_broadcast_f32x4(_mm_load_ps(run + 8));
  const Z s2 = _mm512_broadcast_f32x4(_mm_load_ps(run + 12));
  const Z c3 = _mm512_broadcast_f32x4(_mm_load_ps(run + 16));
  const Z s3 = _mm512_broadcast_f32x4(_mm_load_ps(run + 20));
  const int64_t half = n;         // floats of n/2 points
  const int64_t quarter = n / 2;  // floats of n/4 points
  const int64_t eighth = n / 4;   // floats of n/8 points
  // One step: source points from p0 and p1, the 8 transforms at out + j e.
  const auto step = [&](int64_t p0, int64_t p1, float* out, int64_t e) __attribute__((always_inline)) {
    const float* q[4] = {x + 2 * p0, x + 2 * p0 + eighth, x + 2 * p1, x + 2 * p1 + eighth};
    CxZ leg02[4], leg13[4];
    #pragma GCC unroll 4
    for (int m = 0; m < 4; ++m) {
      const float* r = q[m];
      FirstButterfliesHalvesZ<kSign>(LoadZ(r), LoadZ(r + half), LoadZ(r + quarter), LoadZ(r + half + quarter),
                                     &leg02[m].re, &leg02[m].im, &leg13[m].re, &leg13[m].im);
    }
    SixteenZ<kSign>(leg02, c1, s1, c2, s2, c3, s3, out, out + 2 * e, e);
    SixteenZ<kSign>(leg13, c1, s1, c2, s2, c3, s3, out + 4 * e, out + 6 * e, e);
  };
  if constexpr (kMayRunInPlace) {
    if (x == y) {
      FirstSweepInPlace(y, n, list, step);
      return;
    }
  }
  int64_t p0 = 0;
  int64_t base = 0;  // floats of 16g points
  const int32_t* entry = list + 16;
  const int64_t fetchUntil = FetchUntil(n);
  for (;;) {
    const int64_t p1 = 4 * static_cast<int64_t>(entry[0]);
    if (base < fetchUntil) FetchSourceAhead(x, entry, n);
    step(p0, p1, y + base, eighth);
    const int32_t next = entry[16];
    if (next == 0) break;
    p0 = 4 * static_cast<int64_t>(next);
    base += 32;
    entry += 32;
  }
}
