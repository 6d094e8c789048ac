// Class 7's radix-4 and radix-8 passes on 16-point blocks (16 real parts,
// then 16 imaginary parts; see butterfly_512.inl), included by
// butterfly_256.inl after the output kinds of the passes. A column of a pass
// is 16 consecutive positions j, whose twiddles are those of two 8-lane
// groups of the table (groups 2h and 2h + 1 for the column at 16h), joined
// into one register per cosine and sine.

// A 16-point block of the working array.
LV_BF_INLINE CxZ LoadBlockZ(const float* f) { return {LoadZ(f), LoadZ(f + 16)}; }

// Block stores of the pass outputs (ToWorking, ToPairs, ToBlocks).
LV_BF_INLINE void StoreBlockZ(ToWorking, float* f, CxZ v) {
  StoreZ(f, v.re);
  StoreZ(f + 16, v.im);
}
// Points 0-7 and 8-15 of the block as the two 8-point blocks of the in-place
// kernel's result.
LV_BF_INLINE void StoreBlockZ(ToBlocks, float* f, CxZ v) {
  StoreZ(f, _mm512_shuffle_f32x4(v.re, v.im, 0x44));
  StoreZ(f + 16, _mm512_shuffle_f32x4(v.re, v.im, 0xEE));
}
LV_BF_INLINE void StoreBlockZ(ToPairs, float* f, CxZ v) { StorePairsBothColumns(f, v); }

// The twiddle of entry e (1 .. radix - 1) of the column whose first 8-lane
// group starts at twg, groups `stride` floats apart.
struct TwSplitZ {
  Z c, s;
};
LV_BF_INLINE TwSplitZ TwiddleOfColumn(const float* twg, int64_t stride, int e) {
  const float* w = twg + 16 * (e - 1);
  return {HalvesFrom(w, w + stride), HalvesFrom(w + 8, w + stride + 8)};
}
template <int kSign>
LV_BF_INLINE CxZ TwiddleZ(CxZ z, TwSplitZ w) {
  return TwiddleSplitZ<kSign>(z, w.c, w.s);
}

// PassR4 on 16-point blocks.
template <int kSign, class Out>
LV_BF_INLINE void PassR4Z(const float* y, float* out, int64_t points, int64_t span, const float* tw) {
  const float* run = RunOf(tw, span);
  const int64_t legF = 2 * span;
  if constexpr (kTwiddlesHeldAcrossGroups) {
    if (2 * points > 4 * legF && points <= kHeldTwiddlesPoints) {
      for (int64_t f = 0; f < legF; f += 32) {
        const float* twg = run + 3 * f;
        const TwSplitZ w2 = TwiddleOfColumn(twg, 48, 2);
        const TwSplitZ w1 = TwiddleOfColumn(twg, 48, 1);
        const TwSplitZ w3 = TwiddleOfColumn(twg, 48, 3);
        for (int64_t g = f; g < 2 * points; g += 4 * legF) {
          const CxZ a = LoadBlockZ(y + g);
          const CxZ t2 = TwiddleZ<kSign>(LoadBlockZ(y + g + legF), w2);
          const CxZ t1 = TwiddleZ<kSign>(LoadBlockZ(y + g + 2 * legF), w1);
          const CxZ t3 = TwiddleZ<kSign>(LoadBlockZ(y + g + 3 * legF), w3);
          CxZ r[4];
          Radix4SplitZ<kSign>(a, t1, t2, t3, r);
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
    for (int64_t f = g; f < g + legF; f += 32) {
      const float* twg = run + 3 * (f - g);
      const CxZ a = LoadBlockZ(y + f);
      const CxZ t2 = TwiddleZ<kSign>(LoadBlockZ(y + f + legF), TwiddleOfColumn(twg, 48, 2));
      const CxZ t1 = TwiddleZ<kSign>(LoadBlockZ(y + f + 2 * legF), TwiddleOfColumn(twg, 48, 1));
      const CxZ t3 = TwiddleZ<kSign>(LoadBlockZ(y + f + 3 * legF), TwiddleOfColumn(twg, 48, 3));
      CxZ r[4];
      Radix4SplitZ<kSign>(a, t1, t2, t3, r);
      StoreBlockZ(Out{}, out + f, r[0]);
      StoreBlockZ(Out{}, out + f + legF, r[1]);
      StoreBlockZ(Out{}, out + f + 2 * legF, r[2]);
      StoreBlockZ(Out{}, out + f + 3 * legF, r[3]);
    }
  }
}

// PassR8 on 16-point blocks: leg r holds residue rev3(r).
template <int kSign, class Out>
LV_BF_INLINE void PassR8Z(const float* y, float* out, int64_t points, int64_t span, const float* tw) {
  const float* run = RunOf(tw, span);
  const int64_t legF = 2 * span;
  constexpr int kLegOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int64_t g = 0; g < 2 * points; g += 8 * legF) {
    for (int64_t f = g; f < g + legF; f += 32) {
      const float* twg = run + 7 * (f - g);
      const float* in = y + f;
      CxZ t[8];
      t[0] = LoadBlockZ(in);
      #pragma GCC unroll 8
      for (int e = 1; e < 8; ++e) {
        t[e] = TwiddleZ<kSign>(LoadBlockZ(in + kLegOf[e] * legF), TwiddleOfColumn(twg, 112, e));
      }
      CxZ r[8];
      Radix8SplitZ<kSign>(t[0], t, r);
      float* o = out + f;
      #pragma GCC unroll 8
      for (int q = 0; q < 8; ++q) StoreBlockZ(Out{}, o + q * legF, r[q]);
    }
  }
}

// PassR4Twice on 16-point blocks.
template <int kSign, class Out>
LV_BF_INLINE void PassR4TwiceZ(float* y, float* out, int64_t points, int64_t span, const float* tw) {
  const float* run1 = RunOf(tw, span);
  const float* run2 = RunOf(tw, 4 * span);
  const int64_t legF = 2 * span;
  for (int64_t g = 0; g < 2 * points; g += 16 * legF) {
    #pragma GCC unroll 1
    for (int64_t f = 0; f < legF; f += 32) {
      const float* tw1 = run1 + 3 * f;
      CxZ o[4][4];
      #pragma GCC unroll 4
      for (int m = 0; m < 4; ++m) {
        const float* b = y + g + f + 4 * legF * m;
        const CxZ a = LoadBlockZ(b);
        const CxZ t2 = TwiddleZ<kSign>(LoadBlockZ(b + legF), TwiddleOfColumn(tw1, 48, 2));
        const CxZ t1 = TwiddleZ<kSign>(LoadBlockZ(b + 2 * legF), TwiddleOfColumn(tw1, 48, 1));
        const CxZ t3 = TwiddleZ<kSign>(LoadBlockZ(b + 3 * legF), TwiddleOfColumn(tw1, 48, 3));
        Radix4SplitZ<kSign>(a, t1, t2, t3, o[m]);
      }
      #pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
        const float* tw2 = run2 + 3 * (f + legF * i);
        const CxZ t2 = TwiddleZ<kSign>(o[1][i], TwiddleOfColumn(tw2, 48, 2));
        const CxZ t1 = TwiddleZ<kSign>(o[2][i], TwiddleOfColumn(tw2, 48, 1));
        const CxZ t3 = TwiddleZ<kSign>(o[3][i], TwiddleOfColumn(tw2, 48, 3));
        CxZ r[4];
        Radix4SplitZ<kSign>(o[0][i], t1, t2, t3, r);
        float* b = out + g + f + legF * i;
        #pragma GCC unroll 4
        for (int m = 0; m < 4; ++m) StoreBlockZ(Out{}, b + 4 * legF * m, r[m]);
      }
    }
  }
}

// The 128-point medium kernel with both steps of its first sweep in the
// halves of 512-bit registers (as FirstAndSixteenFromListZ): one 512-bit load
// reads the source runs of steps dlow = 0 and 1, and the first and 16-point
// passes run once on both. Quarter k of output q of the 16-point butterflies
// is points 4q..4q+3 of one 16-point transform (leg02: r = 0, 2, 1, 3 for
// k = 0..3; leg13: r = 4, 6, 5, 7); a 4 x 4 transposition of quarters makes
// each transform's 16 points one register, points 0-7 (first column of the
// radix-8 pass) in the low half, 8-15 (second column) in the high half, as
// the 256-bit kernel's blocks are paired for Radix8SplitZ. Every source point
// is read before the first store, so src may be dst. Same operations per
// lane, same results as the 256-bit Medium128.
template <int kSign>
void Medium128Z(const float* x, float* out, const int32_t* list, const float* tw) {
  const Z c1 = _mm512_broadcast_f32x4(_mm_load_ps(tw));
  const Z s1 = _mm512_broadcast_f32x4(_mm_load_ps(tw + 4));
  const Z c2 = _mm512_broadcast_f32x4(_mm_load_ps(tw + 8));
  const Z s2 = _mm512_broadcast_f32x4(_mm_load_ps(tw + 12));
  const Z c3 = _mm512_broadcast_f32x4(_mm_load_ps(tw + 16));
  const Z s3 = _mm512_broadcast_f32x4(_mm_load_ps(tw + 20));
  constexpr int64_t kHalf = 128, kQuarter = 64, kEighth = 32;  // floats of n/2, n/4, n/8 points
  const int64_t p1 = 4 * static_cast<int64_t>(list[16]);
  const float* q[4] = {x, x + kEighth, x + 2 * p1, x + 2 * p1 + kEighth};
  CxZ leg02[4], leg13[4];
  #pragma GCC unroll 4
  for (int m = 0; m < 4; ++m) {
    const float* r = q[m];
    FirstButterfliesHalvesZ<kSign>(LoadZ(r), LoadZ(r + kHalf), LoadZ(r + kQuarter), LoadZ(r + kHalf + kQuarter),
                                   &leg02[m].re, &leg02[m].im, &leg13[m].re, &leg13[m].im);
  }
  // t[e]: the transform at leg r = rev3(e) of the radix-8 pass, twiddled for e > 0.
  CxZ t[8];
  constexpr int kResidueOfQuarter[2][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}};  // e of r = 0, 2, 1, 3 and 4, 6, 5, 7
  #pragma GCC unroll 2
  for (int g = 0; g < 2; ++g) {
    const CxZ* leg = g == 0 ? leg02 : leg13;
    CxZ o[4];
    Radix4SplitZ<kSign>(leg[0], TwiddleSplitZ<kSign>(leg[2], c1, s1), TwiddleSplitZ<kSign>(leg[1], c2, s2),
                        TwiddleSplitZ<kSign>(leg[3], c3, s3), o);
    Z re[4], im[4];
    TransposeQuarters(o[0].re, o[1].re, o[2].re, o[3].re, re);
    TransposeQuarters(o[0].im, o[1].im, o[2].im, o[3].im, im);
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) t[kResidueOfQuarter[g][k]] = {re[k], im[k]};
  }
  const float* run = RunOf(tw, 16);
  #pragma GCC unroll 8
  for (int e = 1; e < 8; ++e) {
    const float* w = run + 16 * (e - 1);
    t[e] = TwiddleSplitZ<kSign>(t[e], HalvesFrom(w, w + 112), HalvesFrom(w + 8, w + 120));
  }
  CxZ y[8];
  Radix8SplitZ<kSign>(t[0], t, y);
  #pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) StorePairsBothColumns(out + 32 * k, y[k]);
}
