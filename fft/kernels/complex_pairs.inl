// Two complex values per SSE2 register, (re0, im0, re1, im1), for the class-0
// butterflies (included inside its class namespace after complex_scalar.inl).
// Each helper does, lane by lane, exactly the operations of its scalar twin in
// complex_scalar.inl: the same products, each rounded, then the same sums. A
// difference a - b is formed as a + (-b), which IEEE arithmetic defines to be
// the same value, signed zeros included, and sums are taken in either operand
// order (addition and multiplication are commutative bit for bit). So a pair
// helper gives the scalar helper's bits in both lanes.

using Cx2 = __m128;

inline Cx2 Load2(const Cx* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
inline void Store2(Cx* p, Cx2 v) { _mm_storeu_ps(reinterpret_cast<float*>(p), v); }

// One complex value from each of two addresses, and back.
inline Cx2 Gather2(const Cx* a, const Cx* b) {
  // movq: an 8-byte load that asks no alignment of a (complex values are
  // only 4-byte aligned, so a double load would be a misaligned access).
  const __m128 lo = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
  return _mm_loadh_pi(lo, reinterpret_cast<const __m64*>(b));
}
inline void Scatter2(Cx* a, Cx* b, Cx2 v) {
  _mm_storel_pi(reinterpret_cast<__m64*>(a), v);
  _mm_storeh_pi(reinterpret_cast<__m64*>(b), v);
}

// Sign masks: the real parts, the imaginary parts.
inline Cx2 SignRe() { return _mm_set_ps(0.0F, -0.0F, 0.0F, -0.0F); }
inline Cx2 SignIm() { return _mm_set_ps(-0.0F, 0.0F, -0.0F, 0.0F); }

// (im, re) of each value.
inline Cx2 Swap(Cx2 z) { return _mm_shuffle_ps(z, z, _MM_SHUFFLE(2, 3, 0, 1)); }

inline Cx2 Add(Cx2 a, Cx2 b) { return _mm_add_ps(a, b); }
inline Cx2 Sub(Cx2 a, Cx2 b) { return _mm_sub_ps(a, b); }

// A twiddle pair split into its real and imaginary parts, each repeated in the
// lanes of its value.
struct Twiddle2 {
  Cx2 re;
  Cx2 im;
};
inline Twiddle2 SplitTwiddles(Cx2 w) {
  return {_mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0)), _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1))};
}
// The same twiddle in both values.
inline Twiddle2 BroadcastTwiddle(Cx w) { return {_mm_set1_ps(w.re), _mm_set1_ps(w.im)}; }

// Mul<Inv>: forward (zr wr - zi wi, zr wi + zi wr), inverse (zr wr + zi wi,
// zi wr - zr wi).
template <bool Inv>
Cx2 Mul(Cx2 z, Twiddle2 w) {
  const Cx2 p = _mm_mul_ps(z, w.re);        // (zr wr, zi wr)
  const Cx2 q = _mm_mul_ps(Swap(z), w.im);  // (zi wi, zr wi)
  return _mm_add_ps(p, _mm_xor_ps(q, Inv ? SignIm() : SignRe()));
}

// Turn<Inv>: forward (zi, -zr), inverse (-zi, zr).
template <bool Inv>
Cx2 Turn(Cx2 z) {
  return _mm_xor_ps(Swap(z), Inv ? SignRe() : SignIm());
}

// t + Turn(u) and t - Turn(u).
template <bool Inv>
Cx2 AddTurned(Cx2 t, Cx2 u) {
  return _mm_add_ps(t, Turn<Inv>(u));
}
template <bool Inv>
Cx2 SubTurned(Cx2 t, Cx2 u) {
  return _mm_sub_ps(t, Turn<Inv>(u));
}

// EighthTurn<Inv>: forward c (zr + zi, zi - zr), inverse c (zr - zi, zi + zr).
template <bool Inv>
Cx2 EighthTurn(Cx2 z, Cx2 c) {
  return _mm_mul_ps(_mm_add_ps(z, _mm_xor_ps(Swap(z), Inv ? SignRe() : SignIm())), c);
}

// ThreeEighthsTurn<Inv>: forward s (zr - zi, zr + zi), inverse
// s (zr + zi, zi - zr).
template <bool Inv>
Cx2 ThreeEighthsTurn(Cx2 z, Cx2 s) {
  if constexpr (Inv) {
    return _mm_mul_ps(_mm_add_ps(z, _mm_xor_ps(Swap(z), SignIm())), s);
  } else {
    const Cx2 re = _mm_shuffle_ps(z, z, _MM_SHUFFLE(2, 2, 0, 0));
    const Cx2 im = _mm_shuffle_ps(z, z, _MM_SHUFFLE(3, 3, 1, 1));
    return _mm_mul_ps(_mm_add_ps(re, _mm_xor_ps(im, SignRe())), s);
  }
}

// Radix-4 butterfly of two index pairs (see Butterfly4 of the scalar code).
template <bool Inv>
void Butterfly4(Cx2 a, Cx2 b, Cx2 c, Cx2 d, Cx2* o0, Cx2* o1, Cx2* o2, Cx2* o3) {
  const Cx2 s0 = Add(a, b);
  const Cx2 s1 = Add(c, d);
  const Cx2 d0 = Sub(a, b);
  const Cx2 d1 = Sub(c, d);
  *o0 = Add(s0, s1);
  *o2 = Sub(s0, s1);
  *o1 = AddTurned<Inv>(d0, d1);
  *o3 = SubTurned<Inv>(d0, d1);
}

// NineSixteenths<Inv>: z times W16^9 from w3 = W16^3 with its parts exchanged,
// the scalar twin's products and sums (a Mul by (w3.im, w3.re)).
template <bool Inv>
Cx2 NineSixteenths(Cx2 z, Twiddle2 w3) {
  return Mul<Inv>(z, Twiddle2{w3.im, w3.re});
}
