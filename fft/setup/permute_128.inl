// The 128-bit permutations of classes 1 to 7 (included by permute_body.inl
// inside the class namespace): whole-array bit reversal through the complete
// swap list (classes 1 to 3), the tile bit reversal through a pairs-format list
// (every vector class), and the 128-bit tile moves in groups of 4 points
// (classes 1 to 3).

struct Permute128 {
  // One 4 x 4 block of points: row q holds points 4g .. 4g+3 of quarter q, as
  // two 128-bit halves (points 0-1 and 2-3).
  struct Block {
    __m128 lo[4];
    __m128 hi[4];
  };

  // Written out row by row (no loops over the rows), so that a Block lives in
  // registers rather than on the stack.
  static Block Load(const ComplexFloat32* p, int64_t quarter) {
    const float* r0 = reinterpret_cast<const float*>(p);
    const float* r1 = reinterpret_cast<const float*>(p + quarter);
    const float* r2 = reinterpret_cast<const float*>(p + 2 * quarter);
    const float* r3 = reinterpret_cast<const float*>(p + 3 * quarter);
    Block b;
    b.lo[0] = _mm_loadu_ps(r0);
    b.hi[0] = _mm_loadu_ps(r0 + 4);
    b.lo[1] = _mm_loadu_ps(r1);
    b.hi[1] = _mm_loadu_ps(r1 + 4);
    b.lo[2] = _mm_loadu_ps(r2);
    b.hi[2] = _mm_loadu_ps(r2 + 4);
    b.lo[3] = _mm_loadu_ps(r3);
    b.hi[3] = _mm_loadu_ps(r3 + 4);
    return b;
  }

  // Stores the rows of b at p, p + stride, p + 2 stride and p + 3 stride.
  static void Store(ComplexFloat32* p, int64_t stride, const Block& b) {
    float* r0 = reinterpret_cast<float*>(p);
    float* r1 = reinterpret_cast<float*>(p + stride);
    float* r2 = reinterpret_cast<float*>(p + 2 * stride);
    float* r3 = reinterpret_cast<float*>(p + 3 * stride);
    _mm_storeu_ps(r0, b.lo[0]);
    _mm_storeu_ps(r0 + 4, b.hi[0]);
    _mm_storeu_ps(r1, b.lo[1]);
    _mm_storeu_ps(r1 + 4, b.hi[1]);
    _mm_storeu_ps(r2, b.lo[2]);
    _mm_storeu_ps(r2 + 4, b.hi[2]);
    _mm_storeu_ps(r3, b.lo[3]);
    _mm_storeu_ps(r3 + 4, b.hi[3]);
  }

  // new[a][b] = old[rev2(b)][rev2(a)], rev2 exchanging 1 and 2: row a is the
  // column rev2(a) of the old block read in the row order 0, 2, 1, 3.
  static Block Transpose(const Block& x) {
    Block y;
    y.lo[0] = _mm_movelh_ps(x.lo[0], x.lo[2]);
    y.hi[0] = _mm_movelh_ps(x.lo[1], x.lo[3]);
    y.lo[1] = _mm_movelh_ps(x.hi[0], x.hi[2]);
    y.hi[1] = _mm_movelh_ps(x.hi[1], x.hi[3]);
    y.lo[2] = _mm_movehl_ps(x.lo[2], x.lo[0]);
    y.hi[2] = _mm_movehl_ps(x.lo[3], x.lo[1]);
    y.lo[3] = _mm_movehl_ps(x.hi[2], x.hi[0]);
    y.hi[3] = _mm_movehl_ps(x.hi[3], x.hi[1]);
    return y;
  }

  // Entry g of a complete-format list (g < n/16) is 8 rev'(g): the partner
  // block's float offset inside a quarter.
  //
  // Small arrays walk the blocks one by one. From kTiledInPlaceFrom points on, a
  // block's partner lies a large power of two away in all four quarters, so a
  // walk by single blocks touches each partner line twice, far apart in time,
  // and its rows alias into a few cache sets. The tiled walk instead splits
  // the block index g into [hi | mid | lo] with kTileBits bits at both ends:
  // rev'(g) = [rev(lo) | rev(mid) | rev(hi)], so the 2^(2 kTileBits) blocks of
  // one mid value (the tile of mid) land, transposed, on the tile of rev(mid).
  // A tile is read row by row into an L1 buffer already in its destination
  // order, and the buffer is written out row by row: every line is read once
  // and written once, in runs of a whole row.
  static void InPlace(ComplexFloat32* data, int32_t n, const int32_t* list) {
    if (n < kTiledInPlaceFrom) {
      InPlaceByBlocks(data, n, list);
      return;
    }
    const Tiling w(n, list);
    alignas(64) ComplexFloat32 first[kTilePoints];
    alignas(64) ComplexFloat32 second[kTilePoints];
    for (int64_t mid = 0; mid < w.tiles; ++mid) {
      const int64_t rmid = w.Partner(list, mid);
      if (rmid < mid) continue;
      ComplexFloat32* a = w.Tile(data, mid);
      GatherTile(a, w, first);
      if (rmid == mid) {
        PutTile(first, a, w);
      } else {
        ComplexFloat32* b = w.Tile(data, rmid);
        GatherTile(b, w, second);
        PutTile(first, b, w);
        PutTile(second, a, w);
      }
    }
  }

  // Small arrays read the source in sequence and scatter the destination; from
  // kTiledCopyFrom points on, the tiled walk of InPlace moves each source tile
  // through the buffer to its destination tile.
  static void Copy(const ComplexFloat32* src, ComplexFloat32* dst, int32_t n, const int32_t* list) {
    if (n < kTiledCopyFrom) {
      const int64_t quarter = n / 4;
      for (int64_t g = n / 16 - 1; g >= 0; --g) {
        const int64_t r = list[g] / 8;
        Store(dst + 4 * r, quarter, Transpose(Load(src + 4 * g, quarter)));
      }
      return;
    }
    const Tiling w(n, list);
    alignas(64) ComplexFloat32 buffer[kTilePoints];
    for (int64_t mid = 0; mid < w.tiles; ++mid) {
      GatherTile(w.Tile(src, mid), w, buffer);
      PutTile(buffer, w.Tile(dst, w.Partner(list, mid)), w);
    }
  }

  static void InPlaceByBlocks(ComplexFloat32* data, int32_t n, const int32_t* list) {
    const int64_t quarter = n / 4;
    for (int64_t g = n / 16 - 1; g >= 0; --g) {
      const int64_t r = list[g] / 8;
      if (r < g) continue;
      ComplexFloat32* pg = data + 4 * g;
      if (r == g) {
        Store(pg, quarter, Transpose(Load(pg, quarter)));
      } else {
        ComplexFloat32* pr = data + 4 * r;
        const Block bg = Load(pg, quarter);
        const Block br = Load(pr, quarter);
        Store(pg, quarter, Transpose(br));
        Store(pr, quarter, Transpose(bg));
      }
    }
  }

  // Three bits at each end: a tile of 64 blocks (8 KiB) per buffer, so the two
  // buffers of an exchange stay in L1 with the rows passing through.
  static constexpr int kTileBits = 3;
  static constexpr int64_t kSide = int64_t{1} << kTileBits;  // rows per quarter in a tile
  static constexpr int64_t kRowPoints = 4 * kSide;            // points per row
  static constexpr int64_t kPlanePoints = kSide * kRowPoints;  // one quarter of a tile
  static constexpr int64_t kTilePoints = 4 * kPlanePoints;
  // Where the tiled walks start to pay: in place from 2^14 points, the copy
  // (whose block walk scatters its stores) from 2^13.
  static constexpr int32_t kTiledInPlaceFrom = 1 << 14;
  static constexpr int32_t kTiledCopyFrom = 1 << 13;
  static_assert(kTiledCopyFrom >= 16 * kSide * kSide, "a tiled array holds at least one tile");

  // The geometry of the tiled walk of n points, read from the list: the
  // kTileBits-bit reversal of hi and lo, and where a tile's rows lie.
  struct Tiling {
    Tiling(int32_t n, const int32_t* list) : quarter(n / 4) {
      const int64_t blocks = n / 16;
      rowStride = 4 * (blocks / kSide);
      tiles = blocks / (kSide * kSide);
      // rev'(lo) for lo < kSide is rev(lo) at the top kTileBits bits.
      for (int64_t i = 0; i < kSide; ++i) rev[i] = list[i] / 8 / (blocks / kSide);
    }
    // The tile of middle value mid: quarter 0, hi 0, lo 0.
    template <class T>
    T* Tile(T* data, int64_t mid) const {
      return data + 4 * kSide * mid;
    }
    // rev(mid): rev'(mid << kTileBits) is rev(mid) << kTileBits.
    static int64_t Partner(const int32_t* list, int64_t mid) { return list[kSide * mid] / 8 / kSide; }

    int64_t quarter;    // points per quarter
    int64_t rowStride;  // points from row hi to row hi + 1 of a quarter
    int64_t tiles;      // middle values
    int64_t rev[kSide];
  };

  // Reads the tile at t into buf in the order of its destination tile: block
  // (hi, lo) transposed goes to destination row (a, rev(lo)), columns 4 rev(hi)
  // .. 4 rev(hi) + 3, that is buf[a][rev(lo)][rev(hi)][0..3].
  static void GatherTile(const ComplexFloat32* t, const Tiling& w, ComplexFloat32* buf) {
    for (int64_t hi = 0; hi < kSide; ++hi) {
      const ComplexFloat32* row = t + hi * w.rowStride;
      ComplexFloat32* column = buf + 4 * w.rev[hi];
      if (hi + 1 < kSide) Prefetch(row + w.rowStride, w.quarter);
      for (int64_t lo = 0; lo < kSide; ++lo) {
        Store(column + kRowPoints * w.rev[lo], kPlanePoints, Transpose(Load(row + 4 * lo, w.quarter)));
      }
    }
  }

  // Asks for the four quarter rows of a tile row at p (kRowPoints points each)
  // ahead of their use.
  static void Prefetch(const ComplexFloat32* p, int64_t quarter) {
    for (int64_t q = 0; q < 4; ++q) {
      const char* row = reinterpret_cast<const char*>(p + q * quarter);
      for (int64_t line = 0; line < 8 * kRowPoints; line += 64) _mm_prefetch(row + line, _MM_HINT_T0);
    }
  }

  // Writes buf's rows out to the tile at t, one whole row at a time.
  static void PutTile(const ComplexFloat32* buf, ComplexFloat32* t, const Tiling& w) {
    for (int64_t a = 0; a < 4; ++a) {
      for (int64_t r = 0; r < kSide; ++r) {
        const float* s = reinterpret_cast<const float*>(buf + a * kPlanePoints + r * kRowPoints);
        float* d = reinterpret_cast<float*>(t + a * w.quarter + r * w.rowStride);
        for (int64_t i = 0; i < 2 * kRowPoints; i += 8) {
          _mm_storeu_ps(d + i, _mm_load_ps(s + i));
          _mm_storeu_ps(d + i + 4, _mm_load_ps(s + i + 4));
        }
      }
    }
  }

  static void Swap(ComplexFloat32* data, int64_t i, int64_t j) {
    uint64_t a = 0, b = 0;
    __builtin_memcpy(&a, data + i, 8);
    __builtin_memcpy(&b, data + j, 8);
    __builtin_memcpy(data + i, &b, 8);
    __builtin_memcpy(data + j, &a, 8);
  }

  // Bit reversal of n points through a pairs-format list: the pairs phase, then
  // the self-reversed groups from the list's separating 0 on. Both phases are
  // bounded by the list's n/4 entries, whatever the list holds.
  static void Tile(ComplexFloat32* data, int32_t n, const int32_t* list) {
    if (n < 4) return;
    const int64_t h = n / 2;
    const int64_t entries = n / 4;
    int64_t idx = 0;
    while (idx + 1 < entries && list[idx] >= 2) {
      const int64_t a = list[idx] >> 1;
      const int64_t b = list[idx + 1] >> 1;
      Swap(data, a, b);
      Swap(data, a + 1, h + b);
      Swap(data, h + a, b + 1);
      Swap(data, h + a + 1, h + b + 1);
      idx += 2;
    }
    for (bool first = true; idx < entries; ++idx, first = false) {
      const int32_t e = list[idx];
      if (!first && e < 2) break;
      const int64_t c = e >> 1;
      Swap(data, c + 1, h + c);
    }
  }

  static void Gather(const ComplexFloat32* src, ComplexFloat32* dst, int32_t rowStride, int32_t rowCount,
                     int32_t rowLength) {
    for (int64_t r = 0; r < rowCount; ++r) {
      const float* s = reinterpret_cast<const float*>(src + r * rowStride);
      float* d = reinterpret_cast<float*>(dst + r * rowLength);
      for (int64_t i = 0; i < 2 * int64_t{rowLength}; i += 16) {
        const __m128 a = _mm_loadu_ps(s + i);
        const __m128 b = _mm_loadu_ps(s + i + 4);
        const __m128 c = _mm_loadu_ps(s + i + 8);
        const __m128 e = _mm_loadu_ps(s + i + 12);
        _mm_storeu_ps(d + i, a);
        _mm_storeu_ps(d + i + 4, b);
        _mm_storeu_ps(d + i + 8, c);
        _mm_storeu_ps(d + i + 12, e);
      }
    }
  }

  static void Scatter(ComplexFloat32* dst, const ComplexFloat32* src, int32_t rowStride, int32_t rowCount,
                      int32_t rowLength, int32_t last) {
    for (int64_t r = 0; r < rowCount; ++r) {
      const float* s = reinterpret_cast<const float*>(src + r * rowLength);
      float* d = reinterpret_cast<float*>(dst + r * rowStride);
      for (int64_t i = 0; i < 2 * int64_t{rowLength}; i += 8) {
        const __m128 a = _mm_loadu_ps(s + i);
        const __m128 b = _mm_loadu_ps(s + i + 4);
        if (last != 0) {
          _mm_storeu_ps(d + i, _mm_unpacklo_ps(a, b));
          _mm_storeu_ps(d + i + 4, _mm_unpackhi_ps(a, b));
        } else {
          _mm_storeu_ps(d + i, a);
          _mm_storeu_ps(d + i + 4, b);
        }
      }
    }
  }
};
