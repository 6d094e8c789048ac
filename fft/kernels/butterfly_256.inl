// The 256-bit butterfly kernels of classes 4, 5 and 7 (stage plan kWide256),
// included by butterfly_body.inl inside the class namespace: the medium kernel
// and the in-place kernel. Classes 5 and 7 fuse each twiddle product's sine
// term into its sum (class table: fusedProducts); class 4, without fused
// multiply-add, rounds every product of a twiddle multiplication before the addition or subtraction; all other
// operations are the same. (Class 6 runs the class-5 kernels.)
//
// Layouts of the working array (always 32-byte aligned):
// - after the first pass, blocks of 4 points: 4 real parts, then 4 imaginary;
// - from the 16-point pass on, blocks of 8 points: 8 real parts, then 8
//   imaginary parts (point p: real at float 16*(p/8) + p%8, imaginary 8 later);
//   class 7 blocks of 16 points instead (butterfly_512.inl).
// Every point stays within the bytes it occupies as an interleaved pair.
//
// Arithmetic (direction kSign: -1 forward, +1 inverse; j = kSign*i):
// - twiddle product with a stored (c, s), s = -sin: forward re = c*a - s*b,
//   im = c*b + s*a; inverse re = c*a + s*b, im = c*b - s*a; the cosine product
//   is rounded, the sine term added with one rounding (fused);
// - radix 4 (legs 0..3, twiddle entries 2, 1, 3 on legs 1, 2, 3):
//   y0 = (a + t2) + (t1 + t3), y2 = (a + t2) - (t1 + t3),
//   y1 = (a - t2) + j(t1 - t3), y3 = (a - t2) - j(t1 - t3);
// - radix 8 (legs hold residues 0,4,2,6,1,5,3,7): sums and differences P, M,
//   P26, M26, P15, M15, P37, M37; the rotations by odd multiples of 45 degrees
//   multiply by c8 = 0x3F3504F4 and -c8, each product rounded, then added;
// - no other operation is fused.
//
// Class 7 runs the same passes with 512-bit registers (butterfly_512.inl,
// butterfly_512_passes.inl): every lane computes what these functions compute.

#define LV_BF_INLINE [[gnu::always_inline]] inline

// Whether pairs of radix-4 passes run as one sweep with their 16 blocks in
// registers (PassR4Twice): class 7 has 32 vector registers to hold them and
// gains; with 16 (classes 4 and 5) the blocks spill and the sweep is slower
// than the two passes through the working array (at order 8 too: measured
// no faster there in 16 interleaved paired runs).
constexpr bool kRadix4PairsInRegisters = kClass == kClassAvx512;
// Whether those sweeps take one sum of each butterfly to the fused pipes. They
// are bound by how many instructions the core takes in per cycle rather than
// by the add pipes, and every sum moved there costs a register copy (the fused
// form overwrites an operand that the difference still needs): measured about
// 10 % faster with the plain sums.
constexpr bool kPairedSweepSumsOnFma = false;

// Whether the sweep of the first and 16-point passes reads its six twiddles
// from memory at every use (class 5: with 16 vector registers, the 16 halves
// of a step and six held twiddles spill; loads are the pipes with room there).
constexpr bool kTwiddlesFromMemoryInFirstSweep = kClass == kClassAvx2;

// Whether an 8-point block or 8 interleaved pairs whose low half is the low
// half of one register and whose high half is the low half of another go to
// memory as two 128-bit stores rather than through a lane insert (vinsertf128)
// and one 256-bit store. On the core measured the lane exchanges compete with
// the sums for the add pipes, which bind these passes, while the stores have
// room. Blocks made of two high halves keep their exchange (vperm2f128): a
// store of a high half (vextractf128) costs as much. (Class 7 writes its
// interleaved pairs with two-source permutations, ToPairs; only its 16-point
// pass uses this.)
constexpr bool kLowHalvesAsStores = true;

// Whether the first sweep (and the 128-point kernel's first part) works
// through its two halves interleaved: the first butterflies of half 0, its
// 16-point transform of t = 0, 2, the first butterflies of half 1, then the
// three other 16-point transforms, rather than each half whole in turn; and
// forms the legs 2, 1 and 3, which are twiddled, before the untwiddled leg 0.
// Same operations, same results. With 16 vector registers (class 5) the sweep
// waits on latencies rather than on pipes, and the earlier start of the long
// chains gives the core independent work: 3-5 % faster at orders 7-11 in
// paired runs, though half 0's last 8 values spill while half 1 is formed.
constexpr bool kFirstSweepInterleaved = kClass == kClassAvx2;
// How many of half 1's first butterflies (in the leg order below) that sweep
// forms before half 0's second 16-point transform rather than after it: that
// transform's 8 inputs then wait on the stack for fewer values (stack stores
// and reloads a 128-point step from 28 to 20 with 3, to 12 with 1 or 2), and
// the long chains of half 1 still start early. 3: order 8 1-2.5 % faster in
// paired runs, order 9 about 1 % (1 and 2 gave less).
constexpr int kHalfOneLegsEarly = 3;
constexpr int kFirstSweepLegOrder[4] = {kFirstSweepInterleaved ? 2 : 0, 1, kFirstSweepInterleaved ? 3 : 2,
                                        kFirstSweepInterleaved ? 0 : 3};
static_assert(!kFirstSweepInterleaved || kTwiddlesFromMemoryInFirstSweep);

// Whether radix-4 passes over several groups of at most kHeldTwiddlesPoints
// points in all hold one column's six twiddles in registers and sweep every
// group with them. Only within the level-1 cache: over a larger array the
// column-by-column sweep strides through all of it once per column.
constexpr bool kTwiddlesHeldAcrossGroups = true;
constexpr int64_t kHeldTwiddlesPoints = 2048;
// Whether those sweeps take one sum of each butterfly to the fused pipes (as
// Radix4 does elsewhere). With 16 vector registers (class 5) the six held
// twiddles leave none for the constant 1, which is then reloaded from the
// stack and copied at every step: the plain sum is faster there. (The 1 as a
// memory operand of the fused operation, vfmadd132ps [1], holds no register
// but measured no faster either, here, in the radix-8 passes, in the first
// sweep and in the 128-point kernel.)
constexpr bool kHeldSweepSumsOnFma = kClass != kClassAvx2;

// Whether the radix-8 passes (Radix8Streamed) move five sums to the fused
// pipes. With 16 vector registers (class 5) the constant 1 they multiply by
// takes the register the butterfly lacks: its passes spill more and run
// slower than with the plain sums, so only class 7 (32 registers) keeps them.
// With the 1 read from memory by the fused operation (no register held; the
// sums P, P26, P15 and P37 moved, the add-pipe bound from 26 to 22 cycles a step)
// class 5 ran no faster in paired runs: these passes are not add-bound there.
constexpr bool kRadix8SumsOnFma = kClass == kClassAvx512;

using V = __m256;

struct Cx {
  V re, im;
};

LV_BF_INLINE V Add(V a, V b) { return _mm256_add_ps(a, b); }
LV_BF_INLINE V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
LV_BF_INLINE V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
LV_BF_INLINE Cx Add(Cx a, Cx b) { return {Add(a.re, b.re), Add(a.im, b.im)}; }
LV_BF_INLINE Cx Sub(Cx a, Cx b) { return {Sub(a.re, b.re), Sub(a.im, b.im)}; }

// v, held in a register: the compiler may neither fold it into a memory
// operand (a load at every use) nor see through it.
LV_BF_INLINE V InRegister(V v) {
  asm("" : "+v"(v));
  return v;
}

// The sum and difference of two complex values formed on the multiply pipes
// where the class has fused multiply-add: a * 1 + b is exact before its one
// rounding, so it rounds to the same bits as a + b (and b * -1 + a as a - b).
// The core runs two additions and two fused operations per cycle on separate
// pipes, and the butterflies have about twice as many additions as products:
// moving a few additions over balances the pipes. Elsewhere the plain sums.
LV_BF_INLINE V One() { return InRegister(_mm256_set1_ps(1.0F)); }
LV_BF_INLINE V AddOnFma(V a, V b) {
  if constexpr (kRow.fusedProducts) return _mm256_fmadd_ps(a, One(), b);
  return Add(a, b);
}
LV_BF_INLINE V SubOnFma(V a, V b) {
  if constexpr (kRow.fusedProducts) return _mm256_fnmadd_ps(b, One(), a);
  return Sub(a, b);
}
template <bool kUse = true>
LV_BF_INLINE Cx AddOnFma(Cx a, Cx b) {
  if constexpr (kRow.fusedProducts && kUse) {
    const V one = One();
    return {_mm256_fmadd_ps(a.re, one, b.re), _mm256_fmadd_ps(a.im, one, b.im)};
  } else {
    return Add(a, b);
  }
}
template <bool kUse = true>
LV_BF_INLINE Cx SubOnFma(Cx a, Cx b) {
  if constexpr (kRow.fusedProducts && kUse) {
    const V one = One();
    return {_mm256_fnmadd_ps(b.re, one, a.re), _mm256_fnmadd_ps(b.im, one, a.im)};
  } else {
    return Sub(a, b);
  }
}

// a + j*b and a - j*b (j = +i inverse, -i forward): exchanges, no products.
template <int kSign>
LV_BF_INLINE Cx AddJ(Cx a, Cx b) {
  if constexpr (kSign > 0) return {Sub(a.re, b.im), Add(a.im, b.re)};
  return {Add(a.re, b.im), Sub(a.im, b.re)};
}
template <int kSign>
LV_BF_INLINE Cx SubJ(Cx a, Cx b) {
  if constexpr (kSign > 0) return {Add(a.re, b.im), Sub(a.im, b.re)};
  return {Sub(a.re, b.im), Add(a.im, b.re)};
}

// Loads of the classes with fused multiply-add go to a register once: nearly
// every value feeds two operations (a sum and a difference, or two products),
// and folded into both as memory operands it would be loaded twice, leaving
// the passes bound by the two loads per cycle rather than by the arithmetic.
LV_BF_INLINE V LoadA(const float* p) {
  if constexpr (kRow.fusedProducts) return InRegister(_mm256_load_ps(p));
  return _mm256_load_ps(p);
}
LV_BF_INLINE void StoreA(float* p, V v) { _mm256_store_ps(p, v); }
LV_BF_INLINE V LoadU(const float* p) {
  if constexpr (kRow.fusedProducts) return InRegister(_mm256_loadu_ps(p));
  return _mm256_loadu_ps(p);
}
LV_BF_INLINE void StoreU(float* p, V v) { _mm256_storeu_ps(p, v); }

// The 8 points starting at float f of a split-block (w = 8) array.
LV_BF_INLINE Cx LoadSplit(const float* f) { return {LoadA(f), LoadA(f + 8)}; }
LV_BF_INLINE void StoreSplit(float* f, Cx v) {
  StoreA(f, v.re);
  StoreA(f + 8, v.im);
}

// z times the twiddle (c, s) held in registers, conjugated for the inverse.
template <int kSign>
LV_BF_INLINE Cx TwiddleRegs(Cx z, V c, V s) {
  if constexpr (!kRow.fusedProducts) {
    if constexpr (kSign < 0) {
      return {Sub(Mul(c, z.re), Mul(s, z.im)), Add(Mul(c, z.im), Mul(s, z.re))};
    } else {
      return {Add(Mul(c, z.re), Mul(s, z.im)), Sub(Mul(c, z.im), Mul(s, z.re))};
    }
  } else if constexpr (kSign < 0) {
    return {_mm256_fnmadd_ps(s, z.im, Mul(c, z.re)), _mm256_fmadd_ps(s, z.re, Mul(c, z.im))};
  } else {
    return {_mm256_fmadd_ps(s, z.im, Mul(c, z.re)), _mm256_fnmadd_ps(s, z.re, Mul(c, z.im))};
  }
}
// The same with the stored twiddle (c at tw, s at tw + 8).
template <int kSign>
LV_BF_INLINE Cx Twiddle(Cx z, const float* tw) {
  return TwiddleRegs<kSign>(z, LoadA(tw), LoadA(tw + 8));
}

// Radix-4 butterfly on a = leg 0 and the twiddled t1 (leg 2), t2 (leg 1),
// t3 (leg 3); y[q] goes to leg q. kFmaSums: one sum on the fused pipes (the
// 128-point kernel, whose whole transform is one block of straight-line code,
// runs faster without).
template <int kSign, bool kFmaSums = true>
LV_BF_INLINE void Radix4(Cx a, Cx t1, Cx t2, Cx t3, Cx* y) {
  const Cx r = AddOnFma<kFmaSums>(a, t2);
  const Cx s = Sub(a, t2);
  const Cx p = Add(t1, t3);
  const Cx q = Sub(t1, t3);
  y[0] = Add(r, p);
  y[2] = Sub(r, p);
  y[1] = AddJ<kSign>(s, q);
  y[3] = SubJ<kSign>(s, q);
}

// Radix-8 butterfly on A = leg 0 and T[e] = twiddled residue e (e = 1..7);
// y[q] goes to leg q. kFmaSums: five sums on the fused pipes, as in Radix4.
template <int kSign, bool kFmaSums = true>
LV_BF_INLINE void Radix8(Cx a, const Cx* t, Cx* y) {
  const V h = _mm256_set1_ps(__builtin_bit_cast(float, 0x3F3504F4u));
  const V g = _mm256_set1_ps(__builtin_bit_cast(float, 0xBF3504F4u));
  const Cx p = AddOnFma<kFmaSums>(a, t[4]), m = SubOnFma<kFmaSums>(a, t[4]);
  const Cx p26 = AddOnFma<kFmaSums>(t[2], t[6]), m26 = SubOnFma<kFmaSums>(t[2], t[6]);
  const Cx p15 = AddOnFma<kFmaSums>(t[1], t[5]), m15 = Sub(t[1], t[5]);
  const Cx p37 = Add(t[3], t[7]), m37 = Sub(t[3], t[7]);
  const Cx s0 = Add(p, p26), s1 = Add(p15, p37);
  y[0] = Add(s0, s1);
  y[4] = Sub(s0, s1);
  const Cx d0 = Sub(p, p26), d1 = Sub(p15, p37);
  y[2] = AddJ<kSign>(d0, d1);
  y[6] = SubJ<kSign>(d0, d1);
  const Cx u = AddJ<kSign>(m, m26);
  const Cx v = SubJ<kSign>(m, m26);
  const Cx dd = AddJ<kSign>(m15, m37);
  const Cx ff = SubJ<kSign>(m15, m37);
  // pp = h*dd*(1 + j), qq = g*ff*(1 - j): each product rounded, then added.
  const Cx hd{Mul(h, dd.re), Mul(h, dd.im)};
  const Cx gf{Mul(g, ff.re), Mul(g, ff.im)};
  const Cx pp = AddJ<kSign>(hd, hd);
  const Cx qq = SubJ<kSign>(gf, gf);
  y[1] = Add(u, pp);
  y[5] = Sub(u, pp);
  y[3] = Add(v, qq);
  y[7] = Sub(v, qq);
}

// ---- first pass ----

// Four radix-4 butterflies on interleaved vectors a0..a3 (lane t = butterfly
// t) as 4-point split halves: re02 = (re of X0..X3 of butterfly 0 | of
// butterfly 2), im02 likewise, re13 and im13 for butterflies 1 and 3.
template <int kSign>
LV_BF_INLINE void FirstButterfliesHalves(V a0, V a1, V a2, V a3, V* re02, V* im02, V* re13, V* im13) {
  // The first pass has no products: its first sum and difference go to the
  // fused pipes where the class has them (measured faster on class 5 there;
  // moving the second pair over as well was slower).
  const V s01 = AddOnFma(a0, a1), d01 = SubOnFma(a0, a1);
  const V s23 = Add(a2, a3), d23 = Sub(a2, a3);
  const V x0 = Add(s01, s23), x2 = Sub(s01, s23);
  V x1, x3;
  if constexpr (kRow.fusedProducts) {
    // d01 +- j*d23 on the swapped pairs of d23: one alternating subtract/add
    // and its mirror, d01 * 1 -+ sw on the fused pipes (exact product, one
    // rounding: the same bits as the sum), instead of a sign flip and two sums.
    const V sw = _mm256_permute_ps(d23, 0xB1);
    const V addSub = _mm256_addsub_ps(d01, sw);          // even d01 - sw, odd d01 + sw
    const V subAdd = _mm256_fmsubadd_ps(d01, One(), sw);  // even d01 + sw, odd d01 - sw
    x1 = kSign > 0 ? addSub : subAdd;
    x3 = kSign > 0 ? subAdd : addSub;
  } else {
    const V mask = kSign > 0 ? _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f)
                             : _mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f);
    const V r = _mm256_xor_ps(_mm256_permute_ps(d23, 0xB1), mask);  // j * d23
    x1 = Add(d01, r);
    x3 = Sub(d01, r);
  }
  const V u0 = _mm256_unpacklo_ps(x0, x1), u1 = _mm256_unpackhi_ps(x0, x1);
  const V v0 = _mm256_unpacklo_ps(x2, x3), v1 = _mm256_unpackhi_ps(x2, x3);
  *re02 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(u0), _mm256_castps_pd(v0)));
  *im02 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(u0), _mm256_castps_pd(v0)));
  *re13 = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(u1), _mm256_castps_pd(v1)));
  *im13 = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(u1), _mm256_castps_pd(v1)));
}

// The same butterflies as whole blocks: out[t] = (re of X0..X3, im of X0..X3).
template <int kSign>
LV_BF_INLINE void FirstButterflies(V a0, V a1, V a2, V a3, V* out) {
  V re02, im02, re13, im13;
  FirstButterfliesHalves<kSign>(a0, a1, a2, a3, &re02, &im02, &re13, &im13);
  out[0] = _mm256_permute2f128_ps(re02, im02, 0x20);
  out[2] = _mm256_permute2f128_ps(re02, im02, 0x31);
  out[1] = _mm256_permute2f128_ps(re13, im13, 0x20);
  out[3] = _mm256_permute2f128_ps(re13, im13, 0x31);
}

// 4 x 4 transposition of complex values among four interleaved registers.
LV_BF_INLINE void Transpose4(V r0, V r1, V r2, V r3, V* o) {
  const __m256d t0 = _mm256_unpacklo_pd(_mm256_castps_pd(r0), _mm256_castps_pd(r1));
  const __m256d t1 = _mm256_unpackhi_pd(_mm256_castps_pd(r0), _mm256_castps_pd(r1));
  const __m256d t2 = _mm256_unpacklo_pd(_mm256_castps_pd(r2), _mm256_castps_pd(r3));
  const __m256d t3 = _mm256_unpackhi_pd(_mm256_castps_pd(r2), _mm256_castps_pd(r3));
  o[0] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x20));
  o[1] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x20));
  o[2] = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x31));
  o[3] = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x31));
}

// The first pass of the medium kernel: the source in natural order, read in
// bit-reversed order through the swap list. Step k handles the 16 butterflies
// of the source points p + d + t (p = rev(8k), d in {0, 4, n/8, n/8 + 4},
// t = 0..3, with partners at +n/2, +n/4, +3n/4) and writes the blocks at
// 8k + rev(d) + rev(t). The next p is four times list entry 16(k + 1); the pass
// ends on the entry that reads 0 (entry n/4).
template <int kSign>
void FirstPassFromList(const float* x, float* y, int64_t n, const int32_t* list) {
  const int64_t half = n;          // floats of n/2 points
  const int64_t quarter = n / 2;   // floats of n/4 points
  const int64_t eighth = n / 4;    // floats of n/8 points
  // rev(d) in floats for d = 0, 4, n/8, n/8 + 4, and rev(t) in floats for t = 0..3.
  const int64_t revD[4] = {0, eighth, 8, eighth + 8};
  const int64_t srcD[4] = {0, 8, eighth, eighth + 8};
  const int64_t revT[4] = {0, half, quarter, half + quarter};
  int64_t p = 0;        // source point
  int64_t base = 0;     // floats of 8k points
  const int32_t* entry = list + 16;
  for (;;) {
    const float* s = x + 2 * p;
    #pragma GCC unroll 16
    for (int di = 0; di < 4; ++di) {
      const float* q = s + srcD[di];
      V out[4];
      FirstButterflies<kSign>(LoadU(q), LoadU(q + half), LoadU(q + quarter), LoadU(q + half + quarter), out);
      float* dst = y + base + revD[di];
      #pragma GCC unroll 16
      for (int t = 0; t < 4; ++t) StoreA(dst + revT[t], out[t]);
    }
    const int32_t next = *entry;
    if (next == 0) break;
    p = 4 * static_cast<int64_t>(next);
    base += 16;
    entry += 16;
  }
}

// The first pass of the in-place kernel on `points` points (a multiple of 16)
// in bit-reversed order: each 4 consecutive points become one 4-point block
// at the same place.
template <int kSign>
void FirstPassBitReversed(const float* x, float* y, int64_t points) {
  for (int64_t c = 0; c < 2 * points; c += 32) {
    V a[4], out[4];
    Transpose4(LoadU(x + c), LoadU(x + c + 8), LoadU(x + c + 16), LoadU(x + c + 24), a);
    FirstButterflies<kSign>(a[0], a[1], a[2], a[3], out);
    #pragma GCC unroll 16
    for (int g = 0; g < 4; ++g) StoreA(y + c + 8 * g, out[g]);
  }
}

// ---- the 16-point pass (4-point blocks in, 8-point blocks out) ----

// One step of the 16-point pass: legs m = 0..3 hold, in lanes 0-3, the 4-point
// block at +4m of the transform written to b0 and, in lanes 4-7, that of the
// transform written to b1; (c_e, s_e) the twiddles of W16^(e*j), j = lane.
// The step's four 8-point blocks: blocks[0] and [1] points 0-7 and 8-15 of the
// transform written to b0, blocks[2] and [3] those of the one written to b1.
template <int kSign, bool kFmaSums = true>
LV_BF_INLINE void SixteenBlocks(const Cx* leg, V c1, V s1, V c2, V s2, V c3, V s3, Cx* blocks) {
  Cx out[4];
  Radix4<kSign, kFmaSums>(leg[0], TwiddleRegs<kSign>(leg[2], c1, s1), TwiddleRegs<kSign>(leg[1], c2, s2),
                          TwiddleRegs<kSign>(leg[3], c3, s3), out);
  // Points 0-7 of a transform = outputs 0 and 1, points 8-15 = outputs 2, 3.
  blocks[0] = {_mm256_permute2f128_ps(out[0].re, out[1].re, 0x20), _mm256_permute2f128_ps(out[0].im, out[1].im, 0x20)};
  blocks[1] = {_mm256_permute2f128_ps(out[2].re, out[3].re, 0x20), _mm256_permute2f128_ps(out[2].im, out[3].im, 0x20)};
  blocks[2] = {_mm256_permute2f128_ps(out[0].re, out[1].re, 0x31), _mm256_permute2f128_ps(out[0].im, out[1].im, 0x31)};
  blocks[3] = {_mm256_permute2f128_ps(out[2].re, out[3].re, 0x31), _mm256_permute2f128_ps(out[2].im, out[3].im, 0x31)};
}

template <int kSign>
LV_BF_INLINE void Sixteen(const Cx* leg, V c1, V s1, V c2, V s2, V c3, V s3, float* b0, float* b1) {
  if constexpr (kClass == kClassAvx512) {
    // Class 7's 16-point blocks: the transform written to b0 is the low
    // halves of the outputs, points 4q..4q+3 in output q; that written to b1
    // the high halves.
    Cx out[4];
    Radix4<kSign>(leg[0], TwiddleRegs<kSign>(leg[2], c1, s1), TwiddleRegs<kSign>(leg[1], c2, s2),
                  TwiddleRegs<kSign>(leg[3], c3, s3), out);
    #pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
      const Cx a = out[2 * h], b = out[2 * h + 1];
      StoreA(b0 + 8 * h, _mm256_permute2f128_ps(a.re, b.re, 0x20));
      StoreA(b0 + 16 + 8 * h, _mm256_permute2f128_ps(a.im, b.im, 0x20));
      StoreA(b1 + 8 * h, _mm256_permute2f128_ps(a.re, b.re, 0x31));
      StoreA(b1 + 16 + 8 * h, _mm256_permute2f128_ps(a.im, b.im, 0x31));
    }
    return;
  }
  if constexpr (kLowHalvesAsStores) {
    // The blocks of SixteenBlocks: those of the transform written to b0 from
    // the low halves of the outputs, with 128-bit stores.
    Cx out[4];
    Radix4<kSign>(leg[0], TwiddleRegs<kSign>(leg[2], c1, s1), TwiddleRegs<kSign>(leg[1], c2, s2),
                  TwiddleRegs<kSign>(leg[3], c3, s3), out);
    #pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
      const Cx a = out[2 * h], b = out[2 * h + 1];
      float* d0 = b0 + 16 * h;
      float* d1 = b1 + 16 * h;
      _mm_store_ps(d0, _mm256_castps256_ps128(a.re));
      _mm_store_ps(d0 + 4, _mm256_castps256_ps128(b.re));
      _mm_store_ps(d0 + 8, _mm256_castps256_ps128(a.im));
      _mm_store_ps(d0 + 12, _mm256_castps256_ps128(b.im));
      StoreA(d1, _mm256_permute2f128_ps(a.re, b.re, 0x31));
      StoreA(d1 + 8, _mm256_permute2f128_ps(a.im, b.im, 0x31));
    }
    return;
  }
  Cx blocks[4];
  SixteenBlocks<kSign>(leg, c1, s1, c2, s2, c3, s3, blocks);
  StoreSplit(b0, blocks[0]);
  StoreSplit(b0 + 16, blocks[1]);
  StoreSplit(b1, blocks[2]);
  StoreSplit(b1 + 16, blocks[3]);
}

// Over `points` points (a multiple of 32), two 16-point transforms per step:
// lanes 0-3 from one, lanes 4-7 from the next; run: for e = 1, 2, 3, four
// cosines then four sines of W16^(e*j).
template <int kSign>
void Pass16(float* y, int64_t points, const float* run) {
  const V c1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(run));
  const V s1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(run + 4));
  const V c2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(run + 8));
  const V s2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(run + 12));
  const V c3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(run + 16));
  const V s3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(run + 20));
  for (int64_t f = 0; f < 2 * points; f += 64) {
    float* b0 = y + f;       // first transform: blocks at b0 + 8m
    float* b1 = y + f + 32;  // second transform
    Cx leg[4];
    #pragma GCC unroll 16
    for (int m = 0; m < 4; ++m) {
      leg[m].re = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(b0 + 8 * m)), _mm_load_ps(b1 + 8 * m), 1);
      leg[m].im =
          _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(b0 + 8 * m + 4)), _mm_load_ps(b1 + 8 * m + 4), 1);
    }
    Sixteen<kSign>(leg, c1, s1, c2, s2, c3, s3, b0, b1);
  }
}

// The first sweep's source lines of the step kFetchSteps ahead, fetched while
// the current step runs. The sweep reads the source in bit-reversed runs that
// jump across the whole array, where the hardware prefetchers find no stream;
// from 2^14 points (128 KiB) the runs' lines miss the level-1 cache and,
// fetched only when loaded, leave the sweep waiting on them: fetched ahead,
// orders 15 to 18 ran 5-9 % faster in class 5 (paired runs of the kernel
// alone). entry is the step's list entry (its p1), and the step kFetchSteps
// ahead must exist. No arithmetic changes.
constexpr int64_t kFetchSourcePoints = int64_t{1} << 14;
constexpr int kFetchSteps = 16;

LV_BF_INLINE void FetchSourceAhead(const float* x, const int32_t* entry, int64_t n) {
  const int64_t half = n, quarter = n / 2, eighth = n / 4;  // floats
  #pragma GCC unroll 2
  for (const int32_t e : {entry[32 * kFetchSteps - 16], entry[32 * kFetchSteps]}) {
    const char* r = reinterpret_cast<const char*>(x + 8 * static_cast<int64_t>(e));
    #pragma GCC unroll 4
    for (const int64_t o : {int64_t{0}, half, quarter, half + quarter}) {
      _mm_prefetch(r + 4 * o, _MM_HINT_T0);
      _mm_prefetch(r + 4 * (o + eighth), _MM_HINT_T0);
    }
  }
}

// The base (in floats) below which a step fetches ahead: the last kFetchSteps
// steps fetch nothing, and no step does below kFetchSourcePoints points.
static_assert(kFetchSourcePoints / 128 > kFetchSteps, "the sweep's n / 128 steps outnumber the steps ahead");
LV_BF_INLINE int64_t FetchUntil(int64_t n) { return n >= kFetchSourcePoints ? n / 4 - 32 * kFetchSteps : 0; }

// The source lines of step g of the first sweep (below), fetched ahead as
// FetchSourceAhead does for the sweep in list order.
LV_BF_INLINE void FetchStepSource(const float* x, const int32_t* list, int64_t g, int64_t n) {
  const int64_t half = n, quarter = n / 2, eighth = n / 4;  // floats
  #pragma GCC unroll 2
  for (const int32_t e : {list[32 * g], list[32 * g + 16]}) {
    const char* r = reinterpret_cast<const char*>(x + 8 * static_cast<int64_t>(e));
    #pragma GCC unroll 4
    for (const int64_t o : {int64_t{0}, half, quarter, half + quarter}) {
      _mm_prefetch(r + 4 * o, _MM_HINT_T0);
      _mm_prefetch(r + 4 * (o + eighth), _MM_HINT_T0);
    }
  }
}

LV_BF_INLINE int64_t ReverseLowBits(int64_t v, int bits) {
  int64_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((v >> b) & 1) << (bits - 1 - b);
  return r;
}

// The first sweep (FirstAndSixteenFromList, below) in place, for n >= 256.
// Step g (g < n/128) writes the 16-point transforms at 16g + j n/8 points,
// j = 0..7, and reads the source points at the bit-reversed positions of
// those. With H = n/256, steps m and m + H (m < H) together write every
// position whose bits 4 .. L-5 are m (the other eight bits take every value),
// and so read every position whose bits 4 .. L-5 are rev(m), m reversed over
// those L - 8 bits: the positions that steps rev(m) and rev(m) + H write. The
// sweep therefore runs in place pair of steps by pair: steps m and m + H into
// a small buffer, then steps rev(m) and rev(m) + H straight into their places
// (whose sources, the places of steps m and m + H, are read by then), then
// the buffer into the places of steps m and m + H. The working array is the
// data itself, not a second array: an in-place transform keeps one array in
// the caches rather than two. Same operations, same results as the sweep into
// a second array.
//
// step(p0, p1, out, e): the step whose list entries give the source points p0
// and p1, its 8 transforms written at out + j e floats.
//
// The medium kernels sweep in place from kInPlaceSweepPoints points on (see
// WorkingArray), where one array fits the level-2 cache and two may not.
constexpr int64_t kInPlaceSweepPoints = int64_t{1} << 16;

template <class Step>
LV_BF_INLINE void FirstSweepInPlace(float* y, int64_t n, const int32_t* list, Step step) {
  constexpr int64_t kStepFloats = 256;  // a step's 8 transforms of 16 points
  constexpr int64_t kAhead = 4;         // pairs of steps fetched ahead
  alignas(64) float held[2 * kStepFloats];
  const int64_t pairs = n / 256;
  int bits = 0;  // log2(pairs) by a loop: a trailing-zero count would be tzcnt (BMI), outside class 4
  while ((int64_t{1} << bits) < pairs) ++bits;
  const int64_t eighth = n / 4;  // floats of n/8 points
  const bool fetch = n >= kFetchSourcePoints;
  const auto stepAt = [&](int64_t g, float* out, int64_t e) __attribute__((always_inline)) {
    step(4 * static_cast<int64_t>(list[32 * g]), 4 * static_cast<int64_t>(list[32 * g + 16]), out, e);
  };
  for (int64_t m = 0; m < pairs; ++m) {
    const int64_t r = ReverseLowBits(m, bits);
    if (r < m) continue;
    if (fetch && m + kAhead < pairs) {
      const int64_t a = m + kAhead, ra = ReverseLowBits(a, bits);
      if (ra >= a) {
        FetchStepSource(y, list, a, n);
        FetchStepSource(y, list, a + pairs, n);
        if (ra != a) {
          FetchStepSource(y, list, ra, n);
          FetchStepSource(y, list, ra + pairs, n);
        }
      }
    }
    stepAt(m, held, 32);
    stepAt(m + pairs, held + kStepFloats, 32);
    if (r != m) {
      stepAt(r, y + 32 * r, eighth);
      stepAt(r + pairs, y + 32 * (r + pairs), eighth);
    }
    #pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
      float* to = y + 32 * (m + k * pairs);
      const float* from = held + k * kStepFloats;
      #pragma GCC unroll 8
      for (int j = 0; j < 8; ++j) {
        #pragma GCC unroll 4
        for (int f = 0; f < 32; f += 8) _mm256_store_ps(to + j * eighth + f, _mm256_load_ps(from + 32 * j + f));
      }
    }
  }
}

#if LV_CLASS == 7
#include "fft/kernels/butterfly_512.inl"
#endif

// The first pass and the 16-point pass in one sweep (n >= 128): steps 2g and
// 2g + 1 of the first pass produce every 4-point block of the 16-point
// transforms at 16g + e + rev(t) (e = 0 or n/8, t = 0..3), whose legs m = 0..3
// are the blocks at +4m: from step 2g the runs with rev(d) = e and e + 4, from
// step 2g + 1 the same two runs. The butterflies' 4-point halves pair the
// transforms of t = 0 and 2, and of t = 1 and 3, exactly as the 16-point pass
// pairs its lanes, so nothing goes through memory between the two passes.
// Same operations, same results as FirstPassFromList followed by Pass16.
template <int kSign, int64_t kN = 0>
void FirstAndSixteenFromList(const float* x, float* y, int64_t n, const int32_t* list, const float* run) {
  if constexpr (kN > 0) n = kN;
#if LV_CLASS == 7
  if constexpr (true) {
    FirstAndSixteenFromListZ<kSign, kN == 0 || kN >= kInPlaceSweepPoints>(x, y, n, list, run);
    return;
  }
#endif
  const V c1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(run));
  const V s1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(run + 4));
  const V c2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(run + 8));
  const V s2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(run + 12));
  const V c3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(run + 16));
  const V s3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(run + 20));
  alignas(32) float held[48];
  if constexpr (kTwiddlesFromMemoryInFirstSweep) {
    _mm256_store_ps(held, c1);
    _mm256_store_ps(held + 8, s1);
    _mm256_store_ps(held + 16, c2);
    _mm256_store_ps(held + 24, s2);
    _mm256_store_ps(held + 32, c3);
    _mm256_store_ps(held + 40, s3);
  }
  const int64_t half = n;         // floats of n/2 points
  const int64_t quarter = n / 2;  // floats of n/4 points
  const int64_t eighth = n / 4;   // floats of n/8 points
  // One step: source points from p0 and p1, the 8 transforms at out + j e.
  const auto step = [&](int64_t p0, int64_t p1, float* out, int64_t e) __attribute__((always_inline)) {
    if constexpr (kFirstSweepInterleaved) {
      const auto legsOf = [&](int dlow, Cx* leg02, Cx* leg13, int first = 0, int last = 4)
                              __attribute__((always_inline)) {
        const int64_t offA = 8 * dlow, offB = eighth + 8 * dlow;
        const float* q[4] = {x + 2 * p0 + offA, x + 2 * p0 + offB, x + 2 * p1 + offA, x + 2 * p1 + offB};
        #pragma GCC unroll 4
        for (int mi = first; mi < last; ++mi) {
          const int m = kFirstSweepLegOrder[mi];
          const float* r = q[m];
          FirstButterfliesHalves<kSign>(LoadU(r), LoadU(r + half), LoadU(r + quarter), LoadU(r + half + quarter),
                                        &leg02[m].re, &leg02[m].im, &leg13[m].re, &leg13[m].im);
        }
      };
      const auto sixteen = [&](const Cx* leg, float* b0) __attribute__((always_inline)) {
        const float* h = held;
        asm("" : "+r"(h));
        const auto at = [h](int k) { return _mm256_load_ps(h + 8 * k); };
        Sixteen<kSign>(leg, at(0), at(1), at(2), at(3), at(4), at(5), b0, b0 + 2 * e);
      };
      Cx a02[4], a13[4], b02[4], b13[4];
      float* t0 = out;
      float* t1 = out + e;
      legsOf(0, a02, a13);
      sixteen(a02, t0);
      legsOf(1, b02, b13, 0, kHalfOneLegsEarly);
      sixteen(a13, t0 + 4 * e);
      legsOf(1, b02, b13, kHalfOneLegsEarly, 4);
      sixteen(b02, t1);
      sixteen(b13, t1 + 4 * e);
    } else
    #pragma GCC unroll 2
    for (int dlow = 0; dlow < 2; ++dlow) {
      // Runs rev(d) = e (source offset dlow*4 points) and e + 4 (n/8 + dlow*4).
      const int64_t offA = 8 * dlow, offB = eighth + 8 * dlow;
      const float* q[4] = {x + 2 * p0 + offA, x + 2 * p0 + offB, x + 2 * p1 + offA, x + 2 * p1 + offB};
      Cx leg02[4], leg13[4];
      #pragma GCC unroll 4
      for (int mi = 0; mi < 4; ++mi) {
        const int m = kFirstSweepLegOrder[mi];
        const float* r = q[m];
        FirstButterfliesHalves<kSign>(LoadU(r), LoadU(r + half), LoadU(r + quarter), LoadU(r + half + quarter),
                                      &leg02[m].re, &leg02[m].im, &leg13[m].re, &leg13[m].im);
      }
      float* t = out + (dlow ? e : 0);
      if constexpr (kTwiddlesFromMemoryInFirstSweep) {
        // The compiler cannot tell that the six twiddles stay the same, so it
        // reads them from the stack as memory operands at their uses rather
        // than holding six registers through the loop.
        const float* h = held;
        asm("" : "+r"(h));
        const auto at = [h](int k) { return _mm256_load_ps(h + 8 * k); };
        Sixteen<kSign>(leg02, at(0), at(1), at(2), at(3), at(4), at(5), t, t + 2 * e);
        Sixteen<kSign>(leg13, at(0), at(1), at(2), at(3), at(4), at(5), t + 4 * e, t + 6 * e);
      } else {
        Sixteen<kSign>(leg02, c1, s1, c2, s2, c3, s3, t, t + 2 * e);
        Sixteen<kSign>(leg13, c1, s1, c2, s2, c3, s3, t + 4 * e, t + 6 * e);
      }
    }
  };
  if constexpr (kN == 0 || kN >= kInPlaceSweepPoints) {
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

// ---- radix-4 and radix-8 passes on 8-point blocks ----

// The run of the pass that merges sub-transforms of `span` points.
LV_BF_INLINE const float* RunOf(const float* tw, int64_t span) { return tw + 2 * span - 8; }

// Output of a pass: back into the working array, or (final pass) into the
// destination as interleaved pairs or as 8-point blocks, unaligned.
struct ToWorking {
  LV_BF_INLINE static void Store(float* f, Cx v) { StoreSplit(f, v); }
};
struct ToPairs {
  LV_BF_INLINE static void Store(float* f, Cx v) {
    if constexpr (kClass == kClassAvx512) {
      // One two-source permutation per output register instead of an
      // in-lane unpack and a lane exchange.
      const __m256i first = _mm256_setr_epi32(0, 8, 1, 9, 2, 10, 3, 11);
      const __m256i second = _mm256_setr_epi32(4, 12, 5, 13, 6, 14, 7, 15);
      StoreU(f, _mm256_permutex2var_ps(v.re, first, v.im));
      StoreU(f + 8, _mm256_permutex2var_ps(v.re, second, v.im));
    } else if constexpr (kLowHalvesAsStores) {
      const V lo = _mm256_unpacklo_ps(v.re, v.im);
      const V hi = _mm256_unpackhi_ps(v.re, v.im);
      _mm_storeu_ps(f, _mm256_castps256_ps128(lo));
      _mm_storeu_ps(f + 4, _mm256_castps256_ps128(hi));
      StoreU(f + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
    } else {
      const V lo = _mm256_unpacklo_ps(v.re, v.im);
      const V hi = _mm256_unpackhi_ps(v.re, v.im);
      StoreU(f, _mm256_permute2f128_ps(lo, hi, 0x20));
      StoreU(f + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
    }
  }
};
struct ToBlocks {
  LV_BF_INLINE static void Store(float* f, Cx v) {
    StoreU(f, v.re);
    StoreU(f + 8, v.im);
  }
};

#if LV_CLASS == 7
#include "fft/kernels/butterfly_512_passes.inl"
#endif

// Radix 4 of span s over `points` points of y (groups of 4s points), output
// through Out at the same float offsets of out.
template <int kSign, class Out, int64_t kSpan = 0, int64_t kPoints = 0>
void PassR4(const float* y, float* out, int64_t points, int64_t span, const float* tw) {
  if constexpr (kSpan > 0) span = kSpan;
  if constexpr (kPoints > 0) points = kPoints;
#if LV_CLASS == 7
  if constexpr (true) {
    PassR4Z<kSign, Out>(y, out, points, span, tw);
    return;
  }
#endif
  const float* run = RunOf(tw, span);
  const int64_t legF = 2 * span;
  if constexpr (kTwiddlesHeldAcrossGroups) {
    if (2 * points > 4 * legF && points <= kHeldTwiddlesPoints) {
      const float* twg = run;
      for (int64_t f = 0; f < legF; f += 16, twg += 48) {
        const V c2 = LoadA(twg + 16), s2 = LoadA(twg + 24);
        const V c1 = LoadA(twg), s1 = LoadA(twg + 8);
        const V c3 = LoadA(twg + 32), s3 = LoadA(twg + 40);
        for (int64_t g = f; g < 2 * points; g += 4 * legF) {
          const Cx a = LoadSplit(y + g);
          const Cx t2 = TwiddleRegs<kSign>(LoadSplit(y + g + legF), c2, s2);
          const Cx t1 = TwiddleRegs<kSign>(LoadSplit(y + g + 2 * legF), c1, s1);
          const Cx t3 = TwiddleRegs<kSign>(LoadSplit(y + g + 3 * legF), c3, s3);
          Cx r[4];
          Radix4<kSign, kHeldSweepSumsOnFma>(a, t1, t2, t3, r);
          Out::Store(out + g, r[0]);
          Out::Store(out + g + legF, r[1]);
          Out::Store(out + g + 2 * legF, r[2]);
          Out::Store(out + g + 3 * legF, r[3]);
        }
      }
      return;
    }
  }
  for (int64_t g = 0; g < 2 * points; g += 4 * legF) {
    const float* twg = run;
    for (int64_t f = g; f < g + legF; f += 16, twg += 48) {
      const Cx a = LoadSplit(y + f);
      const Cx t2 = Twiddle<kSign>(LoadSplit(y + f + legF), twg + 16);
      const Cx t1 = Twiddle<kSign>(LoadSplit(y + f + 2 * legF), twg);
      const Cx t3 = Twiddle<kSign>(LoadSplit(y + f + 3 * legF), twg + 32);
      Cx r[4];
      Radix4<kSign>(a, t1, t2, t3, r);
      Out::Store(out + f, r[0]);
      Out::Store(out + f + legF, r[1]);
      Out::Store(out + f + 2 * legF, r[2]);
      Out::Store(out + f + 3 * legF, r[3]);
    }
  }
}

// The radix-8 butterfly of Radix8 on the legs of one column: leg(e) gives
// residue e (twiddled for e > 0) and is asked for in the order the sums use
// them, and store(q, y) takes output q as soon as it is final, so that at most
// about half of the sixteen inputs' registers are live at once (class 5 has
// 16 vector registers). kFmaSums: five sums on the fused pipes, as in Radix8.
// Same operations, same results as Radix8.
template <int kSign, bool kFmaSums, class Leg, class Store>
LV_BF_INLINE void Radix8Streamed(Leg leg, Store store) {
  const V h = _mm256_set1_ps(__builtin_bit_cast(float, 0x3F3504F4u));
  const V g = _mm256_set1_ps(__builtin_bit_cast(float, 0xBF3504F4u));
  Cx s0, d0, u, v;
  {
    const Cx a = leg(0), t4 = leg(4);
    const Cx p = AddOnFma<kFmaSums>(a, t4), m = SubOnFma<kFmaSums>(a, t4);
    const Cx t2 = leg(2), t6 = leg(6);
    const Cx p26 = AddOnFma<kFmaSums>(t2, t6), m26 = SubOnFma<kFmaSums>(t2, t6);
    s0 = Add(p, p26);
    d0 = Sub(p, p26);
    u = AddJ<kSign>(m, m26);
    v = SubJ<kSign>(m, m26);
  }
  const Cx t1 = leg(1), t5 = leg(5);
  const Cx p15 = AddOnFma<kFmaSums>(t1, t5), m15 = Sub(t1, t5);
  const Cx t3 = leg(3), t7 = leg(7);
  const Cx p37 = Add(t3, t7), m37 = Sub(t3, t7);
  const Cx s1 = Add(p15, p37);
  store(0, Add(s0, s1));
  store(4, Sub(s0, s1));
  const Cx d1 = Sub(p15, p37);
  store(2, AddJ<kSign>(d0, d1));
  store(6, SubJ<kSign>(d0, d1));
  const Cx dd = AddJ<kSign>(m15, m37);
  const Cx hd{Mul(h, dd.re), Mul(h, dd.im)};
  const Cx pp = AddJ<kSign>(hd, hd);
  store(1, Add(u, pp));
  store(5, Sub(u, pp));
  const Cx ff = SubJ<kSign>(m15, m37);
  const Cx gf{Mul(g, ff.re), Mul(g, ff.im)};
  const Cx qq = SubJ<kSign>(gf, gf);
  store(3, Add(v, qq));
  store(7, Sub(v, qq));
}

// Radix 8 of span s: leg r uses twiddle entry rev3(r).
template <int kSign, class Out, int64_t kSpan = 0, int64_t kPoints = 0>
void PassR8(const float* y, float* out, int64_t points, int64_t span, const float* tw) {
  if constexpr (kSpan > 0) span = kSpan;
  if constexpr (kPoints > 0) points = kPoints;
#if LV_CLASS == 7
  if constexpr (true) {
    PassR8Z<kSign, Out>(y, out, points, span, tw);
    return;
  }
#endif
  const float* run = RunOf(tw, span);
  const int64_t legF = 2 * span;
  // The leg holding residue e (rev3 is its own inverse).
  constexpr int kLegOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int64_t g = 0; g < 2 * points; g += 8 * legF) {
    const float* twg = run;
    for (int64_t f = g; f < g + legF; f += 16, twg += 112) {
      const float* in = y + f;
      float* o = out + f;
      Radix8Streamed<kSign, kRadix8SumsOnFma>(
          [&](int e) __attribute__((always_inline)) {
            const Cx z = LoadSplit(in + kLegOf[e] * legF);
            return e == 0 ? z : Twiddle<kSign>(z, twg + 16 * (e - 1));
          },
          [&](int q, Cx r) __attribute__((always_inline)) { Out::Store(o + q * legF, r); });
    }
  }
}

// Two radix-4 passes in one sweep: span s, then span 4s, over `points` points
// (groups of 16s points). Each column f (< 2s floats) of a group holds the 16
// blocks at f + 2s i + 8s m: the first pass combines the legs i of each m, the
// second the legs m of each i, with the 16 blocks in registers between them;
// output through Out at the same float offsets of out. Same operations, same
// results as PassR4 of span s into the working array followed by PassR4 of
// span 4s.
template <int kSign, class Out, int64_t kSpan = 0, int64_t kPoints = 0>
void PassR4Twice(float* y, float* out, int64_t points, int64_t span, const float* tw) {
  if constexpr (kSpan > 0) span = kSpan;
  if constexpr (kPoints > 0) points = kPoints;
#if LV_CLASS == 7
  if constexpr (true) {
    PassR4TwiceZ<kSign, Out>(y, out, points, span, tw);
    return;
  }
#endif
  const float* run1 = RunOf(tw, span);
  const float* run2 = RunOf(tw, 4 * span);
  const int64_t legF = 2 * span;
  for (int64_t g = 0; g < 2 * points; g += 16 * legF) {
    #pragma GCC unroll 1
    for (int64_t f = 0; f < legF; f += 16) {
      const float* tw1 = run1 + 3 * f;
      Cx o[4][4];
      #pragma GCC unroll 4
      for (int m = 0; m < 4; ++m) {
        const float* b = y + g + f + 4 * legF * m;
        const Cx a = LoadSplit(b);
        const Cx t2 = Twiddle<kSign>(LoadSplit(b + legF), tw1 + 16);
        const Cx t1 = Twiddle<kSign>(LoadSplit(b + 2 * legF), tw1);
        const Cx t3 = Twiddle<kSign>(LoadSplit(b + 3 * legF), tw1 + 32);
        Radix4<kSign, kPairedSweepSumsOnFma>(a, t1, t2, t3, o[m]);
      }
      #pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
        const float* tw2 = run2 + 3 * (f + legF * i);
        const Cx t2 = Twiddle<kSign>(o[1][i], tw2 + 16);
        const Cx t1 = Twiddle<kSign>(o[2][i], tw2);
        const Cx t3 = Twiddle<kSign>(o[3][i], tw2 + 32);
        Cx r[4];
        Radix4<kSign, kPairedSweepSumsOnFma>(o[0][i], t1, t2, t3, r);
        float* b = out + g + f + legF * i;
        #pragma GCC unroll 4
        for (int m = 0; m < 4; ++m) Out::Store(b + 4 * legF * m, r[m]);
      }
    }
  }
}

// The passes of a 2048-point block after its 16-point pass: radix 8 on span 16
// for odd L, radix 4 otherwise, while the block holds at least 4 sub-transforms.
// Returns the span reached (1024 for even L, 2048 for odd L).
template <int kSign>
int64_t BlockPasses(float* y, int L, const float* tw) {
  int64_t span = 16;
  while (2048 / span >= 4) {
    if (span == 16 && (L & 1)) {
      PassR8<kSign, ToWorking>(y, y, 2048, span, tw);
      span *= 8;
    } else {
      PassR4<kSign, ToWorking>(y, y, 2048, span, tw);
      span *= 4;
    }
  }
  return span;
}

// The points of a cache block (512 KiB, half the level-2 cache here): the
// passes whose groups fit in one run block by block, so that each block goes
// through the level-2 cache once for all of them rather than once per pass.
// From order 17 on the working array fills that cache, and a pass over the
// whole of it streams it from the level-3 cache and back: blocked, orders 17
// and 18 ran 2-4 % faster in class 5 (paired runs of the kernel alone).
constexpr int64_t kCacheBlockPoints = int64_t{1} << 16;

// The 2048-point block passes (BlockPasses) of every block, then the
// radix-4 passes whose groups lie within one cache block while more than 4
// sub-transforms remain, cache block by cache block (the whole array when it
// is smaller). Each pass works on whole groups that no other group reads, so
// the order of the blocks changes nothing: same operations, same results as
// every pass over the whole array in turn. Returns the span reached.
template <int kSign>
int64_t CacheBlockPasses(float* y, int64_t n, int L, const float* tw) {
  const int64_t block = n < kCacheBlockPoints ? n : kCacheBlockPoints;
  int64_t span = 0;
  for (int64_t b = 0; b < 2 * n; b += 2 * block) {
    float* yb = y + b;
    for (int64_t k = 0; k < 2 * block; k += 4096) {
      span = BlockPasses<kSign>(yb + k, L, tw);
    }
    while (n / span > 4 && 4 * span <= block) {
      PassR4<kSign, ToWorking>(yb, yb, block, span, tw);
      span *= 4;
    }
  }
  return span;
}

// Radix-4 passes over the whole array while more than 4 sub-transforms remain,
// then the final radix-4 pass of span n/4 into out.
template <int kSign, class Out>
void ArrayAndFinalPasses(float* y, float* out, int64_t n, int64_t span, const float* tw) {
  while (n / span > 4) {
    PassR4<kSign, ToWorking>(y, y, n, span, tw);
    span *= 4;
  }
  PassR4<kSign, Out>(y, out, n, span, tw);
}

// The whole 128-point medium kernel in registers: the one step of
// FirstAndSixteenFromList, whose 16 blocks stay in registers instead of going
// to the working array, then the radix-8 pass of span 16 (PassR8 into pairs)
// on them. Every source point is read before the first store, so src may be
// dst; the working array is not used. Same operations, same results as the
// two passes through memory. Its loads may be folded into their uses and its
// butterfly sums run on the add pipes (measured faster for this one
// straight-line block than one load per value and sums on the fused pipes);
// only the first pass's first sum and difference take the fused pipes, as in
// the first sweep of the larger orders (measured no slower here). Class 7
// runs it on 512-bit registers throughout (Medium128Z).
template <int kSign>
void Medium128(const float* x, float* out, const int32_t* list, const float* tw) {
#if LV_CLASS == 7
  if constexpr (true) {
    Medium128Z<kSign>(x, out, list, tw);
    return;
  }
#endif
  const V c1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw));
  const V s1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 4));
  const V c2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 8));
  const V s2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 12));
  const V c3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 16));
  const V s3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 20));
  constexpr int64_t kHalf = 128, kQuarter = 64, kEighth = 32;  // floats of n/2, n/4, n/8 points
  const int64_t p1 = 4 * static_cast<int64_t>(list[16]);
  // blk[h][r]: the block at float 16h + 32r of the working array.
  Cx blk[2][8];
  if constexpr (kFirstSweepInterleaved) {
    const auto legsOf = [&](int dlow, Cx* leg02, Cx* leg13) __attribute__((always_inline)) {
      const int64_t offA = 8 * dlow, offB = kEighth + 8 * dlow;
      const float* q[4] = {x + offA, x + offB, x + 2 * p1 + offA, x + 2 * p1 + offB};
      #pragma GCC unroll 4
      for (int mi = 0; mi < 4; ++mi) {
        const int m = kFirstSweepLegOrder[mi];
        const float* r = q[m];
        FirstButterfliesHalves<kSign>(_mm256_loadu_ps(r), _mm256_loadu_ps(r + kHalf), _mm256_loadu_ps(r + kQuarter),
                                      _mm256_loadu_ps(r + kHalf + kQuarter),
                                      &leg02[m].re, &leg02[m].im, &leg13[m].re, &leg13[m].im);
      }
    };
    // The blocks of the transforms of t = 0, 2 (k13 = 0) or t = 1, 3 (k13 = 1) at
    // dlow. The six twiddles are broadcast from the table afresh for each of
    // the four transforms (the empty asm keeps the compiler from merging the
    // reads into the held c1 to s3): held, they went to the stack at once and
    // came back from there (6 stores, about 17 more stack accesses in all);
    // 1-1.5 % faster so in paired runs. (Class 4, which runs the loop below,
    // ran 1-3 % slower so.)
    const auto sixteen = [&](const Cx* leg, int dlow, int k13) __attribute__((always_inline)) {
      const float* t = tw;
      asm volatile("" : "+r"(t));
      const auto at = [t](int k) { return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(t + 4 * k)); };
      Cx b[4];
      SixteenBlocks<kSign, false>(leg, at(0), at(1), at(2), at(3), at(4), at(5), b);
      blk[0][dlow + 4 * k13] = b[0];
      blk[1][dlow + 4 * k13] = b[1];
      blk[0][dlow + 2 + 4 * k13] = b[2];
      blk[1][dlow + 2 + 4 * k13] = b[3];
    };
    Cx a02[4], a13[4], b02[4], b13[4];
    legsOf(0, a02, a13);
    sixteen(a02, 0, 0);
    legsOf(1, b02, b13);
    sixteen(a13, 0, 1);
    sixteen(b02, 1, 0);
    sixteen(b13, 1, 1);
  } else
  #pragma GCC unroll 2
  for (int dlow = 0; dlow < 2; ++dlow) {
    const int64_t offA = 8 * dlow, offB = kEighth + 8 * dlow;
    const float* q[4] = {x + offA, x + offB, x + 2 * p1 + offA, x + 2 * p1 + offB};
    Cx leg02[4], leg13[4];
    #pragma GCC unroll 4
    for (int mi = 0; mi < 4; ++mi) {
      const int m = kFirstSweepLegOrder[mi];
      const float* r = q[m];
      FirstButterfliesHalves<kSign>(_mm256_loadu_ps(r), _mm256_loadu_ps(r + kHalf), _mm256_loadu_ps(r + kQuarter),
                                    _mm256_loadu_ps(r + kHalf + kQuarter),
                                    &leg02[m].re, &leg02[m].im, &leg13[m].re, &leg13[m].im);
    }
    Cx b02[4], b13[4];
    SixteenBlocks<kSign, false>(leg02, c1, s1, c2, s2, c3, s3, b02);  // blocks at 32 dlow and 32 dlow + 64
    SixteenBlocks<kSign, false>(leg13, c1, s1, c2, s2, c3, s3, b13);  // at 32 dlow + 128 and 32 dlow + 192
    blk[0][dlow] = b02[0];
    blk[1][dlow] = b02[1];
    blk[0][dlow + 2] = b02[2];
    blk[1][dlow + 2] = b02[3];
    blk[0][dlow + 4] = b13[0];
    blk[1][dlow + 4] = b13[1];
    blk[0][dlow + 6] = b13[2];
    blk[1][dlow + 6] = b13[3];
  }
  const float* run = RunOf(tw, 16);
  constexpr int kResidue[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  #pragma GCC unroll 2
  for (int h = 0; h < 2; ++h) {
    const float* twg = run + 112 * h;
    Cx t[8];
    #pragma GCC unroll 16
    for (int r = 1; r < 8; ++r) {
      const int e = kResidue[r];
      const float* w = twg + 16 * (e - 1);
      t[e] = TwiddleRegs<kSign>(blk[h][r], _mm256_load_ps(w), _mm256_load_ps(w + 8));
    }
    Cx o[8];
    Radix8<kSign, false>(blk[h][0], t, o);
    #pragma GCC unroll 16
    for (int k = 0; k < 8; ++k) ToPairs::Store(out + 16 * h + 32 * k, o[k]);
  }
}

LV_BF_INLINE int Log2(uint64_t n) { return 63 - __builtin_clzll(n); }

// The passes of the medium kernel at orders 8 to 12 after the working array
// y is chosen, with every size known when the code is built, so that the
// passes' offsets are constants rather than sums the loops recompute.
template <int kSign, int L>
void SmallOrderPasses(const float* x, float* y, float* out, const int32_t* list, const float* tw) {
  constexpr int64_t n = int64_t{1} << L;
  FirstAndSixteenFromList<kSign, n>(x, y, n, list, tw);
  if constexpr (L == 8) {
    if constexpr (kRadix4PairsInRegisters) {
      PassR4Twice<kSign, ToPairs, 16, n>(y, out, n, 16, tw);
    } else {
      PassR4<kSign, ToWorking, 16, n>(y, y, n, 16, tw);
      PassR4<kSign, ToPairs, 64, n>(y, out, n, 64, tw);
    }
  } else if constexpr (L == 9) {
    // Radix 4 first: it holds its twiddles across the 8 groups, and the final
    // radix-8 pass costs fewer instructions per level than a final radix 4.
    PassR4<kSign, ToWorking, 16, n>(y, y, n, 16, tw);
    PassR8<kSign, ToPairs, 64, n>(y, out, n, 64, tw);
  } else if constexpr (L == 10) {
    // Three radix-4 passes, the first two holding their twiddles across the
    // groups: faster than radix 8 on spans 16 and 128 (5-6 % in class 5 and
    // 6-12 % in class 7 in paired runs).
    PassR4<kSign, ToWorking, 16, n>(y, y, n, 16, tw);
    PassR4<kSign, ToWorking, 64, n>(y, y, n, 64, tw);
    PassR4<kSign, ToPairs, 256, n>(y, out, n, 256, tw);
  } else if constexpr (L == 11) {
    PassR8<kSign, ToWorking, 16, n>(y, y, n, 16, tw);
    if constexpr (kRadix4PairsInRegisters) {
      PassR4Twice<kSign, ToPairs, 128, n>(y, out, n, 128, tw);
    } else {
      PassR4<kSign, ToWorking, 128, n>(y, y, n, 128, tw);
      PassR4<kSign, ToPairs, 512, n>(y, out, n, 512, tw);
    }
  } else {
    static_assert(L == 12);
    if constexpr (kRadix4PairsInRegisters) {
      // Spans 16 and 64 in each 2048-point block, then 256 and 1024 over the
      // whole array: the passes of BlockPasses and ArrayAndFinalPasses, paired.
      PassR4Twice<kSign, ToWorking, 16, 2048>(y, y, 2048, 16, tw);
      PassR4Twice<kSign, ToWorking, 16, 2048>(y + 4096, y + 4096, 2048, 16, tw);
      PassR4Twice<kSign, ToPairs, 256, n>(y, out, n, 256, tw);
    } else {
      #pragma GCC unroll 2
      for (int64_t b = 0; b < 2 * n; b += 4096) {
        PassR4<kSign, ToWorking, 16, 2048>(y + b, y + b, 2048, 16, tw);
        PassR4<kSign, ToWorking, 64, 2048>(y + b, y + b, 2048, 64, tw);
        PassR4<kSign, ToWorking, 256, 2048>(y + b, y + b, 2048, 256, tw);
      }
      PassR4<kSign, ToPairs, 1024, n>(y, out, n, 1024, tw);
    }
  }
}

// The working array of the medium kernels: the destination when it is 32-byte
// aligned and the transform out of place, or in place from kInPlaceSweepPoints
// points on; else the work buffer. In place, the first sweep then runs on the
// data itself (FirstSweepInPlace), so that the transform keeps one array in
// the level-2 cache rather than two where they would not both fit; below, the
// work buffer spares the sweep the copy of half the data through its small
// buffer (in place at orders 9 to 12, class 7 ran about a tenth slower on the
// data itself in paired runs).
LV_BF_INLINE float* WorkingArray(const ComplexFloat32* src, ComplexFloat32* dst, uint64_t n, uint8_t* work) {
  float* out = &dst->re;
  const bool aligned = (reinterpret_cast<uintptr_t>(out) & 31) == 0;
  const bool onData = src != dst || n >= static_cast<uint64_t>(kInPlaceSweepPoints);
  return aligned && onData ? out : reinterpret_cast<float*>(work);
}

// The medium kernel at every order but 7 in classes 4 and 5 (MediumKernel
// takes that).
template <int kSign>
[[gnu::noinline]] void MediumKernelOtherOrders(const ComplexFloat32* src, ComplexFloat32* dst, uint64_t nPoints,
                                               const float* tw, const int32_t* list, uint8_t* work) {
  const int64_t n = static_cast<int64_t>(nPoints);
  const int L = Log2(nPoints);
  const float* x = &src->re;
  float* out = &dst->re;
  if (n == 128) {
    Medium128<kSign>(x, out, list, tw);
    _mm256_zeroupper();
    return;
  }
  float* y = WorkingArray(src, dst, nPoints, work);
  switch (L) {
    case 6:
      FirstPassFromList<kSign>(x, y, n, list);
      Pass16<kSign>(y, n, tw);
      PassR4<kSign, ToPairs>(y, out, n, 16, tw);
      break;
    case 8:
      SmallOrderPasses<kSign, 8>(x, y, out, list, tw);
      break;
    case 9:
      SmallOrderPasses<kSign, 9>(x, y, out, list, tw);
      break;
    case 10:
      SmallOrderPasses<kSign, 10>(x, y, out, list, tw);
      break;
    case 11:
      SmallOrderPasses<kSign, 11>(x, y, out, list, tw);
      break;
    case 12:
      SmallOrderPasses<kSign, 12>(x, y, out, list, tw);
      break;
    default: {
      FirstAndSixteenFromList<kSign>(x, y, n, list, tw);
      const int64_t span = CacheBlockPasses<kSign>(y, n, L, tw);
      ArrayAndFinalPasses<kSign, ToPairs>(y, out, n, span, tw);
      break;
    }
  }
  _mm256_zeroupper();
}

// Orders 8 and 9 of class 5 entered from the exported medium kernel by a jump
// (SmallOrderKernel), as order 7 is: without the other orders' dispatch, five
// register saves and aligned frame; its passes are built into it (flatten)
// rather than called, one frame for all (order 8 about 1 % faster so).
constexpr bool kSmallOrdersEntered = kClass == kClassAvx2;

template <int kSign, int L>
[[gnu::noinline, gnu::flatten]] void SmallOrderKernel(const ComplexFloat32* src, ComplexFloat32* dst, const float* tw,
                                                      const int32_t* list, uint8_t* work) {
  const float* x = &src->re;
  float* out = &dst->re;
  float* y = WorkingArray(src, dst, uint64_t{1} << L, work);
  SmallOrderPasses<kSign, L>(x, y, out, list, tw);
  _mm256_zeroupper();
}

// The medium kernel. In classes 4 and 5 the 128-point kernel is entered by a
// jump from the exported entry, so that order 7 does not pay the larger
// orders' register saves and stack frame on top of its own: about 2 % faster
// in classes 4 and 5 in paired runs. (The compiler ends Medium128 with the
// vzeroupper that MediumKernelOtherOrders writes out.) Class 7 ran 1-3 %
// slower so and keeps the call from the whole kernel.
template <int kSign>
LV_BF_INLINE void MediumKernel(const ComplexFloat32* src, ComplexFloat32* dst, uint64_t nPoints, const float* tw,
                               const int32_t* list, uint8_t* work) {
  if constexpr (kClass != kClassAvx512) {
    if (nPoints == 128) {
      Medium128<kSign>(&src->re, &dst->re, list, tw);
      return;
    }
  }
  if constexpr (kSmallOrdersEntered) {
    if (nPoints == 256) {
      SmallOrderKernel<kSign, 8>(src, dst, tw, list, work);
      return;
    }
    if (nPoints == 512) {
      SmallOrderKernel<kSign, 9>(src, dst, tw, list, work);
      return;
    }
  }
  MediumKernelOtherOrders<kSign>(src, dst, nPoints, tw, list, work);
}

template <int kSign>
void InPlaceKernel(ComplexFloat32* data, uint64_t nPoints, const float* tw, uint8_t* work, int32_t lastFlag) {
  const int64_t n = static_cast<int64_t>(nPoints);
  const int L = Log2(nPoints);
  float* d = &data->re;
  float* y = (reinterpret_cast<uintptr_t>(d) & 31) == 0 ? d : reinterpret_cast<float*>(work);
  int64_t span = 0;
  for (int64_t b = 0; b < 2 * n; b += 4096) {
    FirstPassBitReversed<kSign>(d + b, y + b, 2048);
    Pass16<kSign>(y + b, 2048, tw);
    span = BlockPasses<kSign>(y + b, L, tw);
  }
  if (lastFlag == 1) {
    ArrayAndFinalPasses<kSign, ToPairs>(y, d, n, span, tw);
  } else {
    ArrayAndFinalPasses<kSign, ToBlocks>(y, d, n, span, tw);
  }
  _mm256_zeroupper();
}

#undef LV_BF_INLINE
