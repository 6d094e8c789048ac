// Class 7's radix-4 and radix-8 passes on whole 8-point blocks in 512-bit
// registers (see butterfly_512.inl), included by butterfly_256.inl after the
// output kinds of the passes.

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

