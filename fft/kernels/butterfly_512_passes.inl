// Class 7's radix-4 and radix-8 passes on 8-point blocks, included by
// butterfly_256.inl: the same passes, operations and results as the 256-bit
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

// Block stores of the pass outputs (ToWorking, ToPairs, ToBlocks).
LV_BF_INLINE void StoreBlockZ(ToWorking, float* f, Z v) { StoreZ(f, v); }
LV_BF_INLINE void StoreBlockZ(ToBlocks, float* f, Z v) { StoreZ(f, v); }
LV_BF_INLINE void StoreBlockZ(ToPairs, float* f, Z v) {
  const __m512i order = _mm512_setr_epi32(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  StoreZ(f, _mm512_permutexvar_ps(order, v));
}

// PassR4 on whole blocks.
template <int kSign, class Out>
LV_BF_INLINE void PassR4Z(const float* y, float* out, int64_t points, int64_t span, const float* tw) {
  const float* run = RunOf(tw, span);
  const int64_t legF = 2 * span;
  if constexpr (kTwiddlesHeldAcrossGroups) {
    if (2 * points > 4 * legF && points <= kHeldTwiddlesPoints) {
      const float* twg = run;
      for (int64_t f = 0; f < legF; f += 16, twg += 48) {
        const TwZ w2 = LoadTwiddleZ<kSign>(twg + 16);
        const TwZ w1 = LoadTwiddleZ<kSign>(twg);
        const TwZ w3 = LoadTwiddleZ<kSign>(twg + 32);
        for (int64_t g = f; g < 2 * points; g += 4 * legF) {
          const Z a = LoadZ(y + g);
          const Z t2 = TwiddleZ(LoadZ(y + g + legF), w2);
          const Z t1 = TwiddleZ(LoadZ(y + g + 2 * legF), w1);
          const Z t3 = TwiddleZ(LoadZ(y + g + 3 * legF), w3);
          Z r[4];
          Radix4Z<kSign>(a, t1, t2, t3, r);
          StoreBlockZ(Out{}, out + g, r[0]);
          StoreBlockZ(Out{}, out + g + legF, r[1]);
          StoreBlockZ(Out{}, out + g + 2 * legF, r[2]);
          StoreBlockZ(Out{}, out + g + 3 * legF, r[3]);
        }
      }
      return;
    }
  }
  for (int64_t g = 0; g < 2 * points; g += 4 * legF) {
    const float* twg = run;
    for (int64_t f = g; f < g + legF; f += 16, twg += 48) {
      const Z a = LoadZ(y + f);
      const Z t2 = TwiddleZ(LoadZ(y + f + legF), LoadTwiddleZ<kSign>(twg + 16));
      const Z t1 = TwiddleZ(LoadZ(y + f + 2 * legF), LoadTwiddleZ<kSign>(twg));
      const Z t3 = TwiddleZ(LoadZ(y + f + 3 * legF), LoadTwiddleZ<kSign>(twg + 32));
      Z r[4];
      Radix4Z<kSign>(a, t1, t2, t3, r);
      StoreBlockZ(Out{}, out + f, r[0]);
      StoreBlockZ(Out{}, out + f + legF, r[1]);
      StoreBlockZ(Out{}, out + f + 2 * legF, r[2]);
      StoreBlockZ(Out{}, out + f + 3 * legF, r[3]);
    }
  }
}

// PassR8 on whole blocks.
template <int kSign, class Out>
LV_BF_INLINE void PassR8Z(const float* y, float* out, int64_t points, int64_t span, const float* tw) {
  const float* run = RunOf(tw, span);
  const int64_t legF = 2 * span;
  constexpr int kLegOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int64_t g = 0; g < 2 * points; g += 8 * legF) {
    const float* twg = run;
    for (int64_t f = g; f < g + legF; f += 16, twg += 112) {
      const float* in = y + f;
      float* o = out + f;
      Radix8Z<kSign>(
          [&](int e) __attribute__((always_inline)) {
            const Z z = LoadZ(in + kLegOf[e] * legF);
            return e == 0 ? z : TwiddleZ(z, LoadTwiddleZ<kSign>(twg + 16 * (e - 1)));
          },
          [&](int q, Z r) __attribute__((always_inline)) { StoreBlockZ(Out{}, o + q * legF, r); });
    }
  }
}

// PassR4Twice on whole blocks.
template <int kSign, class Out>
LV_BF_INLINE void PassR4TwiceZ(float* y, float* out, int64_t points, int64_t span, const float* tw) {
  const float* run1 = RunOf(tw, span);
  const float* run2 = RunOf(tw, 4 * span);
  const int64_t legF = 2 * span;
  for (int64_t g = 0; g < 2 * points; g += 16 * legF) {
    #pragma GCC unroll 1
    for (int64_t f = 0; f < legF; f += 16) {
      const float* tw1 = run1 + 3 * f;
      Z o[4][4];
      const TwZ w2 = LoadTwiddleZ<kSign>(tw1 + 16);
      const TwZ w1 = LoadTwiddleZ<kSign>(tw1);
      const TwZ w3 = LoadTwiddleZ<kSign>(tw1 + 32);
      #pragma GCC unroll 4
      for (int m = 0; m < 4; ++m) {
        const float* b = y + g + f + 4 * legF * m;
        const Z a = LoadZ(b);
        const Z t2 = TwiddleZ(LoadZ(b + legF), w2);
        const Z t1 = TwiddleZ(LoadZ(b + 2 * legF), w1);
        const Z t3 = TwiddleZ(LoadZ(b + 3 * legF), w3);
        Radix4Z<kSign>(a, t1, t2, t3, o[m]);
      }
      #pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
        const float* tw2 = run2 + 3 * (f + legF * i);
        const Z t2 = TwiddleZ(o[1][i], LoadTwiddleZ<kSign>(tw2 + 16));
        const Z t1 = TwiddleZ(o[2][i], LoadTwiddleZ<kSign>(tw2));
        const Z t3 = TwiddleZ(o[3][i], LoadTwiddleZ<kSign>(tw2 + 32));
        Z r[4];
        Radix4Z<kSign>(o[0][i], t1, t2, t3, r);
        float* b = out + g + f + legF * i;
        #pragma GCC unroll 4
        for (int m = 0; m < 4; ++m) StoreBlockZ(Out{}, b + 4 * legF * m, r[m]);
      }
    }
  }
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
// Two 8-lane halves as one register: lo in lanes 0-7, hi in lanes 8-15.
LV_BF_INLINE Z Halves(V lo, V hi) { return _mm512_insertf32x8(_mm512_castps256_ps512(lo), hi, 1); }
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
