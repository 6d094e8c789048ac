/*
 * Advances a per-thread state modulo 2^32; from seed 1 the first draw is 41.
 */
#include "platform/random.h"

namespace lv {

namespace {
thread_local uint32_t t_state = 1;
}

int Rand() {
  t_state = t_state * 214013u + 2531011u;
  return static_cast<int>((t_state >> 16) & 0x7FFFu);
}

void SeedRand(uint32_t seed) { t_state = seed; }

uint32_t RandState() { return t_state; }

}  // namespace lv
