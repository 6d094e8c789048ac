// Class 7's 512-bit forms of the 256-bit passes, included by
// butterfly_256.inl (the radix-4 and radix-8 passes themselves, which need the
// output kinds, in butterfly_512_passes.inl): the same passes, operations and results as the 256-bit
// ones, with each 8-point block (8 real parts, then 8 imaginary parts: 64
// bytes) held in one 512-bit register instead of two 256-bit ones.
//
// On a core with full-width 512-bit pipes a block's sums and differences are
// one instruction instead of two. The rotations by j (an exchange of real and
// imaginary parts with one sign change) become an exchange of the register's
// halves and a sign flip of one half; a twiddle product becomes one product,
// one fused operation and one half exchange, with the twiddle held as (c | c)
// and (s | s) with the sign of one half flipped.
//
// Every lane computes exactly what the 256-bit passes compute: a - (-b) and
// a + b, a + (-b) and a - b round alike in every case (signed zeros included),
// and the fused forms are the same products and sums with the same single
// rounding.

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

// The register's halves exchanged: (re | im) becomes (im | re).
LV_BF_INLINE Z SwapHalves(Z v) { return _mm512_shuffle_f32x4(v, v, 0x4E); }

// The sign bit in the low (real) or high (imaginary) half.
LV_BF_INLINE Z SignLow() {
  return _mm512_castsi512_ps(_mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, int32_t(0x80000000), int32_t(0x80000000),
                                              int32_t(0x80000000), int32_t(0x80000000), int32_t(0x80000000),
                                              int32_t(0x80000000), int32_t(0x80000000), int32_t(0x80000000)));
}
LV_BF_INLINE Z SignHigh() { return SwapHalves(SignLow()); }

// j*b (j = -i forward, +i inverse): forward (im | -re), inverse (-im | re).
// AddJ(a, b) of the 256-bit passes is a + JTimes(b), SubJ(a, b) is a - JTimes(b).
template <int kSign>
LV_BF_INLINE Z JTimes(Z b) {
  return _mm512_xor_ps(SwapHalves(b), kSign < 0 ? SignHigh() : SignLow());
}

// A stored twiddle (c at tw, s at tw + 8) as (c | c) and (s | s) with the sign
// of the half that subtracts its sine term flipped: forward (-s | s), inverse
// (s | -s).
struct TwZ {
  Z c, s;
};
template <int kSign>
LV_BF_INLINE TwZ LoadTwiddleZ(const float* tw) {
  const Z c = _mm512_broadcast_f32x8(_mm256_loadu_ps(tw));
  const Z s = _mm512_broadcast_f32x8(_mm256_loadu_ps(tw + 8));
  return {c, _mm512_xor_ps(s, kSign < 0 ? SignLow() : SignHigh())};
}

// z times the twiddle: (c*re rounded, then -+ s*im fused | c*im rounded, then
// +- s*re fused), as TwiddleRegs.
LV_BF_INLINE Z TwiddleZ(Z z, TwZ w) { return _mm512_fmadd_ps(w.s, SwapHalves(z), Mul(w.c, z)); }

// Radix4 on whole blocks.
template <int kSign>
LV_BF_INLINE void Radix4Z(Z a, Z t1, Z t2, Z t3, Z* y) {
  const Z r = Add(a, t2);
  const Z s = Sub(a, t2);
  const Z p = Add(t1, t3);
  const Z q = Sub(t1, t3);
  y[0] = Add(r, p);
  y[2] = Sub(r, p);
  const Z jq = JTimes<kSign>(q);
  y[1] = Add(s, jq);
  y[3] = Sub(s, jq);
}

// Radix8Streamed on whole blocks: leg(e) gives residue e (twiddled for e > 0),
// store(q, y) takes output q.
template <int kSign, class Leg, class Store>
LV_BF_INLINE void Radix8Z(Leg leg, Store store) {
  const Z h = _mm512_set1_ps(__builtin_bit_cast(float, 0x3F3504F4u));
  const Z g = _mm512_set1_ps(__builtin_bit_cast(float, 0xBF3504F4u));
  Z s0, d0, u, v;
  {
    const Z a = leg(0), t4 = leg(4);
    const Z p = Add(a, t4), m = Sub(a, t4);
    const Z t2 = leg(2), t6 = leg(6);
    const Z p26 = Add(t2, t6), m26 = Sub(t2, t6);
    s0 = Add(p, p26);
    d0 = Sub(p, p26);
    const Z jm26 = JTimes<kSign>(m26);
    u = Add(m, jm26);
    v = Sub(m, jm26);
  }
  const Z t1 = leg(1), t5 = leg(5);
  const Z p15 = Add(t1, t5), m15 = Sub(t1, t5);
  const Z t3 = leg(3), t7 = leg(7);
  const Z p37 = Add(t3, t7), m37 = Sub(t3, t7);
  const Z s1 = Add(p15, p37);
  store(0, Add(s0, s1));
  store(4, Sub(s0, s1));
  const Z d1 = Sub(p15, p37);
  const Z jd1 = JTimes<kSign>(d1);
  store(2, Add(d0, jd1));
  store(6, Sub(d0, jd1));
  const Z jm37 = JTimes<kSign>(m37);
  const Z hd = Mul(h, Add(m15, jm37));
  const Z pp = Add(hd, JTimes<kSign>(hd));
  store(1, Add(u, pp));
  store(5, Sub(u, pp));
  const Z gf = Mul(g, Sub(m15, jm37));
  const Z qq = Sub(gf, JTimes<kSign>(gf));
  store(3, Add(v, qq));
  store(7, Sub(v, qq));
}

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

// Sixteen for two steps at once, one per 256-bit half: the low halves' blocks
// go to b0 and b1, the high halves' to b0 + far and b1 + far. Each output
// pair (a, b) of Sixteen makes four 64-byte blocks, one 128-bit quarter of
// a.re, b.re, a.im and b.im each: a 4 x 4 transposition of quarters.
template <int kSign>
LV_BF_INLINE void SixteenZ(const CxZ* leg, Z c1, Z s1, Z c2, Z s2, Z c3, Z s3, float* b0, float* b1,
                           int64_t far) {
  CxZ out[4];
  Radix4SplitZ<kSign>(leg[0], TwiddleSplitZ<kSign>(leg[2], c1, s1), TwiddleSplitZ<kSign>(leg[1], c2, s2),
                      TwiddleSplitZ<kSign>(leg[3], c3, s3), out);
  #pragma GCC unroll 2
  for (int h = 0; h < 2; ++h) {
    const CxZ a = out[2 * h], b = out[2 * h + 1];
    const Z p0 = _mm512_shuffle_f32x4(a.re, b.re, 0x88), p1 = _mm512_shuffle_f32x4(a.re, b.re, 0xDD);
    const Z q0 = _mm512_shuffle_f32x4(a.im, b.im, 0x88), q1 = _mm512_shuffle_f32x4(a.im, b.im, 0xDD);
    StoreZ(b0 + 16 * h, _mm512_shuffle_f32x4(p0, q0, 0x88));
    StoreZ(b1 + 16 * h, _mm512_shuffle_f32x4(p1, q1, 0x88));
    StoreZ(b0 + far + 16 * h, _mm512_shuffle_f32x4(p0, q0, 0xDD));
    StoreZ(b1 + far + 16 * h, _mm512_shuffle_f32x4(p1, q1, 0xDD));
  }
}

// FirstAndSixteenFromList with its two steps dlow = 0 and 1 in the halves of
// 512-bit registers: their source runs are adjacent, so one 512-bit load
// reads both.
template <int kSign>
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
  int64_t p0 = 0;
  int64_t base = 0;  // floats of 16g points
  const int32_t* entry = list + 16;
  const int64_t fetchUntil = FetchUntil(n);
  for (;;) {
    const int64_t p1 = 4 * static_cast<int64_t>(entry[0]);
    if (base < fetchUntil) FetchSourceAhead(x, entry, n);
    const float* q[4] = {x + 2 * p0, x + 2 * p0 + eighth, x + 2 * p1, x + 2 * p1 + eighth};
    CxZ leg02[4], leg13[4];
    #pragma GCC unroll 4
    for (int m = 0; m < 4; ++m) {
      const float* r = q[m];
      FirstButterfliesHalvesZ<kSign>(LoadZ(r), LoadZ(r + half), LoadZ(r + quarter), LoadZ(r + half + quarter),
                                     &leg02[m].re, &leg02[m].im, &leg13[m].re, &leg13[m].im);
    }
    float* t = y + base;
    SixteenZ<kSign>(leg02, c1, s1, c2, s2, c3, s3, t, t + quarter, eighth);
    SixteenZ<kSign>(leg13, c1, s1, c2, s2, c3, s3, t + half, t + half + quarter, eighth);
    const int32_t next = entry[16];
    if (next == 0) break;
    p0 = 4 * static_cast<int64_t>(next);
    base += 32;
    entry += 32;
  }
}
