// The butterflies of class 0 (included by butterfly_body.inl): the radix-4
// stages of 4 .. 1024 points on twiddle triples, and the radix-2 combine
// passes that join 1024-point blocks into transforms of 2048 or 4096 points.
// Single precision, every product rounded before it is added. The inverse
// multiplies by the conjugate of each stored twiddle and turns by +j where the
// forward turns by -j.
//
// The loops carry two complex values per SSE2 register (complex_pairs.inl):
// two neighbouring indices of a stage, or the same index of two groups of the
// first stages. Every lane takes the scalar helpers' operations in the same
// order, so the results are the scalar arithmetic's bit for bit; the scalar
// helpers remain for the single butterflies at the start of each run.

namespace LV_NS {
namespace {

#include "fft/kernels/complex_scalar.inl"
#include "fft/kernels/complex_pairs.inl"

// Radix-4 butterfly of the rotated legs a, b, c, d (b carries the squared
// twiddle, c the plain one): out0 = (a+b)+(c+d), out2 = (a+b)-(c+d),
// out1 = (a-b) + Turn(c-d), out3 = (a-b) - Turn(c-d).
template <bool Inv>
void Butterfly4(Cx a, Cx b, Cx c, Cx d, Cx* o0, Cx* o1, Cx* o2, Cx* o3) {
  const Cx s0 = Add(a, b);
  const Cx s1 = Add(c, d);
  const Cx d0 = Sub(a, b);
  const Cx d1 = Sub(c, d);
  *o0 = Add(s0, s1);
  *o2 = Sub(s0, s1);
  *o1 = AddTurned<Inv>(d0, d1);
  *o3 = SubTurned<Inv>(d0, d1);
}

// The first two stages of an odd order on one group of 8 points: radix 4 of
// span 1, then radix 2 of span 4. T is Cx (one group) or Cx2 (two groups, one
// per lane); load(i) and store(i, v) reach point i of the group(s); c and s
// are cos(pi/4) and -sin(pi/4) in T's form.
template <bool Inv, typename T, typename F, typename Load, typename Store>
void EightPointGroup(Load load, Store store, F c, F s) {
  T a[8];
  Butterfly4<Inv>(load(0), load(1), load(2), load(3), a + 0, a + 1, a + 2, a + 3);
  Butterfly4<Inv>(load(4), load(5), load(6), load(7), a + 4, a + 5, a + 6, a + 7);
  const T u0 = a[4];
  const T u1 = EighthTurn<Inv>(a[5], c);
  const T u2 = Turn<Inv>(a[6]);
  const T u3 = ThreeEighthsTurn<Inv>(a[7], s);
  store(0, Add(a[0], u0));
  store(4, Sub(a[0], u0));
  store(1, Add(a[1], u1));
  store(5, Sub(a[1], u1));
  store(2, Add(a[2], u2));
  store(6, Sub(a[2], u2));
  store(3, Add(a[3], u3));
  store(7, Sub(a[3], u3));
}

// The first two stages of an even order on one group of 16 points: radix 4
// of span 1, then radix 4 of span 4 with every twiddle from the triple of
// W16 (w1, w3 in W's form; c, s the parts of the middle entry in F's form).
template <bool Inv, typename T, typename F, typename W, typename Load, typename Store>
void SixteenPointGroup(Load load, Store store, W w1, W w3, F c, F s) {
  T a[16];
  for (int m = 0; m < 16; m += 4) {
    Butterfly4<Inv>(load(m), load(m + 1), load(m + 2), load(m + 3), a + m, a + m + 1, a + m + 2, a + m + 3);
  }
  T o[4];
  Butterfly4<Inv>(a[0], a[4], a[8], a[12], o + 0, o + 1, o + 2, o + 3);
  store(0, o[0]), store(4, o[1]), store(8, o[2]), store(12, o[3]);
  Butterfly4<Inv>(a[1], EighthTurn<Inv>(a[5], c), Mul<Inv>(a[9], w1), Mul<Inv>(a[13], w3), o + 0, o + 1, o + 2,
                  o + 3);
  store(1, o[0]), store(5, o[1]), store(9, o[2]), store(13, o[3]);
  Butterfly4<Inv>(a[2], Turn<Inv>(a[6]), EighthTurn<Inv>(a[10], c), ThreeEighthsTurn<Inv>(a[14], s), o + 0, o + 1,
                  o + 2, o + 3);
  store(2, o[0]), store(6, o[1]), store(10, o[2]), store(14, o[3]);
  Butterfly4<Inv>(a[3], ThreeEighthsTurn<Inv>(a[7], s), Mul<Inv>(a[11], w3), NineSixteenths<Inv>(a[15], w3), o + 0,
                  o + 1, o + 2, o + 3);
  store(3, o[0]), store(7, o[1]), store(11, o[2]), store(15, o[3]);
}

// Radix-4 stages of n = 4 .. 1024 points, bit-reversed in, natural order out.
// Stages: radix 4 of span 1; for odd orders radix 2 of span 4; for even
// orders radix 4 of span 4 with its twiddles from one triple; then radix 4
// of growing span with the triples read at stride n / (4 span). The first two
// stages run on two groups at once (the group g and the one after it), the
// later ones on two neighbouring indices.

template <bool Inv>
void Radix4Stages(Cx* x, int64_t n, const float* twiddles) {
  const Cx* tw = reinterpret_cast<const Cx*>(twiddles);  // triple t at tw[3t]
  int64_t span = 0;
  if ((n & 0xAAAAAAAA) != 0) {
    // Odd order: radix 4 of span 1, then radix 2 of span 4, both done on one
    // group of 8 points in registers before the next group.
    if (n == 8) {
      const Cx w = tw[3 * (n / 8)];  // (cos pi/4, -sin pi/4)
      EightPointGroup<Inv, Cx>([x](int i) { return x[i]; }, [x](int i, Cx v) { x[i] = v; }, w.re, w.im);
    } else if (n >= 16) {
      const Cx w = tw[3 * (n / 8)];
      const Cx2 c = _mm_set1_ps(w.re);
      const Cx2 s = _mm_set1_ps(w.im);
      for (int64_t g = 0; g < n; g += 16) {
        Cx* p = x + g;
        EightPointGroup<Inv, Cx2>([p](int i) { return Gather2(p + i, p + 8 + i); },
                                  [p](int i, Cx2 v) { Scatter2(p + i, p + 8 + i, v); }, c, s);
      }
    }
    span = 8;
  } else {
    if (n >= 16) {
      // Even order: radix 4 of span 1, then radix 4 of span 4 with every
      // twiddle from the triple of W16, both on one group of 16 points.
      const int64_t t = n / 16;
      const Cx w1 = tw[3 * t];
      const Cx w3 = tw[3 * t + 2];
      const float c = tw[3 * t + 1].re;
      const float s = tw[3 * t + 1].im;
      if (n == 16) {
        SixteenPointGroup<Inv, Cx>([x](int i) { return x[i]; }, [x](int i, Cx v) { x[i] = v; }, w1, w3, c, s);
      } else {
        const Twiddle2 v1 = BroadcastTwiddle(w1);
        const Twiddle2 v3 = BroadcastTwiddle(w3);
        const Cx2 vc = _mm_set1_ps(c);
        const Cx2 vs = _mm_set1_ps(s);
        for (int64_t g = 0; g < n; g += 32) {
          Cx* p = x + g;
          SixteenPointGroup<Inv, Cx2>([p](int i) { return Gather2(p + i, p + 16 + i); },
                                      [p](int i, Cx2 v) { Scatter2(p + i, p + 16 + i, v); }, v1, v3, vc, vs);
        }
      }
    } else if (n == 4) {
      Butterfly4<Inv>(x[0], x[1], x[2], x[3], x + 0, x + 1, x + 2, x + 3);
    }
    span = 16;
  }
  for (; 4 * span <= n; span *= 4) {
    const int64_t stride = n / (4 * span);
    for (int64_t g = 0; g < n; g += 4 * span) {
      Cx* p0 = x + g;
      Cx* p1 = p0 + span;
      Cx* p2 = p1 + span;
      Cx* p3 = p2 + span;
      // Indices 0 and 1 one by one (0 has no twiddles), then pairs: span is
      // 8 or more, so span - 2 is even.
      Butterfly4<Inv>(p0[0], p1[0], p2[0], p3[0], p0, p1, p2, p3);
      const Cx* w = tw + 3 * stride;
      Butterfly4<Inv>(p0[1], Mul<Inv>(p1[1], w[1]), Mul<Inv>(p2[1], w[0]), Mul<Inv>(p3[1], w[2]), p0 + 1, p1 + 1,
                      p2 + 1, p3 + 1);
      w += 3 * stride;
      const int64_t next = 3 * stride;
      for (int64_t k = 2; k < span; k += 2, w += 2 * next) {
        const Twiddle2 t0 = SplitTwiddles(Gather2(w, w + next));
        const Twiddle2 t1 = SplitTwiddles(Gather2(w + 1, w + next + 1));
        const Twiddle2 t2 = SplitTwiddles(Gather2(w + 2, w + next + 2));
        Cx2 o0, o1, o2, o3;
        Butterfly4<Inv>(Load2(p0 + k), Mul<Inv>(Load2(p1 + k), t1), Mul<Inv>(Load2(p2 + k), t0),
                        Mul<Inv>(Load2(p3 + k), t2), &o0, &o1, &o2, &o3);
        Store2(p0 + k, o0);
        Store2(p1 + k, o1);
        Store2(p2 + k, o2);
        Store2(p3 + k, o3);
      }
    }
  }
}

// Joins the m / b0 transforms of b0 points into one of m points by radix-2
// stages of span b = b0, 2 b0, ..; table holds W_m^k, k < m/4. Butterflies are
// taken in runs of 128 indices over every block pair; the second half-span
// uses the same entries turned by a quarter.
template <bool Inv>
void CombinePass(Cx* data, int64_t m, int64_t b0, const Cx* table) {
  for (int64_t b = b0; b < m; b *= 2) {
    const int64_t step = m / (2 * b);
    for (int64_t k0 = 0; k0 < b / 2; k0 += 128) {
      for (int64_t pair = 0; pair < m; pair += 2 * b) {
        Cx* top = data + pair;
        Cx* bottom = top + b;
        for (int64_t k = k0; k < k0 + 128; ++k) {
          const Cx u = Mul<Inv>(bottom[k], table[k * step]);
          const Cx a = top[k];
          top[k] = Add(a, u);
          bottom[k] = Sub(a, u);
        }
        for (int64_t k = k0; k < k0 + 128; ++k) {
          const Cx w = table[k * step];
          const Cx x = bottom[k + b / 2];
          Cx u;
          if constexpr (Inv) {
            u = {x.re * w.im - x.im * w.re, x.im * w.im + x.re * w.re};
          } else {
            u = {x.re * w.im + x.im * w.re, x.im * w.im - x.re * w.re};
          }
          const Cx a = top[k + b / 2];
          top[k + b / 2] = Add(a, u);
          bottom[k + b / 2] = Sub(a, u);
        }
      }
    }
  }
}

}  // namespace
}  // namespace LV_NS

void FftForwardRadix4StagesSse2(ComplexFloat32* data, int32_t n, const float* twiddles) {
  LV_NS::Radix4Stages<false>(data, n, twiddles);
}
void FftInverseRadix4StagesSse2(ComplexFloat32* data, int32_t n, const float* twiddles) {
  LV_NS::Radix4Stages<true>(data, n, twiddles);
}

void FftForwardCombinePassSse2(ComplexFloat32* data, int32_t m, int32_t b0, const float* table) {
  LV_NS::CombinePass<false>(data, m, b0, reinterpret_cast<const ComplexFloat32*>(table));
}
void FftInverseCombinePassSse2(ComplexFloat32* data, int32_t m, int32_t b0, const float* table) {
  LV_NS::CombinePass<true>(data, m, b0, reinterpret_cast<const ComplexFloat32*>(table));
}
