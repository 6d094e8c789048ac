/*
 * Reads the processor's features through CPUID and XGETBV, picks one of eight implementation
 * classes and publishes its number in g_dispatchIndex. InitProcessorDispatch drives this: it gets
 * the detected mask, hands it to ChooseProcessorClass as the request, and stores the index after
 * the masks. Entry points that find the index at -1 come in through InitStubClass;
 * CurrentProcessorClass serves callers that want the number itself. The lazy and counted test
 * forcings act only while the index is -1, which is why they set it back. All state is
 * process-wide, so a forcing in one thread affects the others.
 */
#include "cpu/dispatch.h"

#include <cpuid.h>

#include "cpu/cache_size.h"
#include "cpu/dispatch_testing.h"

// Constant initialisation sets the -1 before any static constructor runs, so an entry point called
// that early still reaches its init stub.
std::atomic<int32_t> g_dispatchIndex{-1};

namespace {

// Frame state. Plain values would do for the single start-up initialisation;
// atomics make a first-call race between threads harmless: every racer
// computes the same values, and the index is published last with release
// order, so a thread that sees an index sees the masks stored before it.
std::atomic<uint64_t> g_enabledMask{7};
std::atomic<uint64_t> g_detectedMask{0};
// Tells an empty detected mask from one that was never filled; the mask has no meaning while this
// is 0.
std::atomic<int32_t> g_detectedValid{0};

// Test-only: the class a LazyProcessorClass forces (-1: none), and how many
// times InitProcessorDispatch published each class so. Never set by the product.
std::atomic<int32_t> g_forcedClass{-1};
std::atomic<uint64_t> g_forcedPublications[kProcessorClassCount]{};

// Test-only: the class a CountedProcessorClass forces (-1: none), and how many
// calls the init stubs and CurrentProcessorClass ran in each class so. Never
// set by the product.
std::atomic<int32_t> g_countedClass{-1};
// The counts only grow, even across ResetDispatchFrameForTest; a forcing object remembers the
// count at its start and looks at the difference.
std::atomic<uint64_t> g_countedDispatches[kProcessorClassCount]{};

// The counted forced class after counting one dispatch into it, or -1.
int32_t TakeCountedDispatch() {
  const int32_t counted = g_countedClass.load(std::memory_order_acquire);
  if (counted >= 0) [[unlikely]] {
    g_countedDispatches[counted].fetch_add(1, std::memory_order_relaxed);
  }
  return counted;
}

void RealCpuid(uint32_t leaf, uint32_t subleaf, CpuidRegisters* out) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, subleaf, a, b, c, d);
  *out = CpuidRegisters{a, b, c, d};
}

// XGETBV faults unless the operating system has enabled it, which CPUID leaf 1 reports in ECX bit
// 27. IsAvxEnabledByOs tests that bit before it reads XCR0.
uint64_t RealXgetbv(uint32_t xcr) {
  uint32_t lo = 0, hi = 0;
  // XGETBV by its encoding: the baseline flags do not enable the mnemonic's intrinsic.
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(xcr));
  return (uint64_t{hi} << 32) | lo;
}

// Test-only: the recorder MathErrorCallback passes its calls to (null: none).
std::atomic<MathErrorCallbackFn> g_mathErrorHook{nullptr};

std::atomic<CpuidProbeFn> g_cpuid{&RealCpuid};
std::atomic<XgetbvProbeFn> g_xgetbv{&RealXgetbv};

uint64_t ReadXcr0() { return g_xgetbv.load(std::memory_order_relaxed)(0); }

constexpr bool Bit(uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }

// The class rules, first match wins: (request must have all of `when`) ->
// class, required mask.
struct ClassRule {
  uint64_t when;
  int32_t cls;
  uint64_t required;
};
// Higher classes must come first, since a processor of class 7 also satisfies the lower rules.
// Classes 7 and 6 share bits 20 and 21 but differ in the rest, so a request of 0x3081DF, with only
// those two AVX-512 bits, fits neither and gets class 5.
constexpr ClassRule kClassRules[] = {
    {0x7300000, 7, 0x73081DF}, {0xF00000, 6, 0xF081DF}, {0x8000, 5, 0x81DF}, {0x100, 4, 0x1DF},
    {0x80, 3, 0xDF},           {0x40, 2, 0x5F},         {0x20, 2, 0x3F},     {0x10, 2, 0x1F},
    {0x8, 1, 0xF},             {0x4, 0, 0x7},
};

}  // namespace

// ---- Probes ----------------------------------------------------------------------

int32_t HasCpuid() { return 1; }

void ReadCpuid(CpuidRegisters* registers, uint32_t leaf, uint32_t subleaf) {
  g_cpuid.load(std::memory_order_relaxed)(leaf, subleaf, registers);
}

uint32_t MaxBasicCpuidLeaf() {
  CpuidRegisters r{};
  ReadCpuid(&r, 0, 0);
  return r.eax;
}

int32_t IsAvxEnabledByOs() {
  CpuidRegisters r{};
  ReadCpuid(&r, 1, 0);
  if (!Bit(r.ecx, 27) || !Bit(r.ecx, 28)) {
    return 0;
  }
  return (ReadXcr0() & 0x6) == 0x6 ? 1 : 0;
}

// The AVX check comes first because it also proves that XGETBV may run. With XCR0 at 0x7 AVX is
// enabled but AVX-512 is not; 0xE7 enables both.
int32_t IsAvx512EnabledByOs() {
  if (IsAvxEnabledByOs() == 0) {
    return 0;
  }
  return (ReadXcr0() & 0xE6) == 0xE6 ? 1 : 0;
}

int32_t IsGenuineIntel() {
  CpuidRegisters r{};
  ReadCpuid(&r, 0, 0);
  // "Genu" "ineI" "ntel" in EBX, EDX, ECX, little-endian.
  return (r.ebx == 0x756E6547u && r.edx == 0x49656E69u && r.ecx == 0x6C65746Eu) ? 1 : 0;
}

// ---- Detection -------------------------------------------------------------------

int32_t DetectFeatureMask(uint64_t* maskOut) {
  // Once valid, the cached mask answers without CPUID, so probes installed later have no effect on
  // it until ResetDispatchFrameForTest clears the flag.
  if (g_detectedValid.load(std::memory_order_acquire) != 0) {
    *maskOut = g_detectedMask.load(std::memory_order_relaxed);
    return 1;
  }
  if (HasCpuid() == 0) {
    return 0;
  }
  CpuidRegisters leaf0{}, ext0{}, leaf1{};
  ReadCpuid(&leaf0, 0, 0);
  ReadCpuid(&ext0, 0x80000000u, 0);
  ReadCpuid(&leaf1, 1, 0);
  const uint32_t maxBasic = leaf0.eax;
  const uint32_t maxExtended = ext0.eax;

  uint64_t mask = 0;
  auto set = [&mask](bool on, uint64_t bit) {
    if (on) {
      mask |= bit;
    }
  };
  set(Bit(leaf1.edx, 23), kFeatureMmx);
  set(Bit(leaf1.edx, 25), kFeatureSse);
  set(Bit(leaf1.edx, 26), kFeatureSse2);
  set(Bit(leaf1.ecx, 0), kFeatureSse3);
  set(Bit(leaf1.ecx, 9), kFeatureSsse3);
  set(Bit(leaf1.ecx, 22), kFeatureMovbe);
  set(Bit(leaf1.ecx, 19), kFeatureSse41);
  set(Bit(leaf1.ecx, 20), kFeatureSse42);
  set(Bit(leaf1.ecx, 28), kFeatureAvx);
  set(Bit(leaf1.ecx, 25), kFeatureAes);
  set(Bit(leaf1.ecx, 1), kFeaturePclmulqdq);
  set(Bit(leaf1.ecx, 30), kFeatureRdrand);
  set(Bit(leaf1.ecx, 29), kFeatureF16c);
  // The processor's AVX bit and the operating system's support are kept as separate bits: a mask
  // may hold kFeatureAvx without kFeatureOsYmmState, and ChooseProcessorClass then drops the AVX
  // family.
  if (Bit(leaf1.ecx, 27) && Bit(leaf1.ecx, 28)) {
    set(IsAvxEnabledByOs() != 0, kFeatureOsYmmState);
  }
  if (((leaf1.eax >> 8) & 0xF) == 0xB) {
    CpuidRegisters r{};
    ReadCpuid(&r, 0x20000001u, 0);
    set(Bit(r.edx, 1), kFeatureFamilyBVector);
  }
  // A leaf above the reported maximum does not return its own data, and on Intel processors it
  // repeats the highest basic leaf, so its bits would be read as false features. The AVX2 group
  // bit needs four flags together: FMA from leaf 1, and AVX2, BMI1 and BMI2 from leaf 7.
  if (maxBasic >= 7) {
    CpuidRegisters l7{};
    ReadCpuid(&l7, 7, 0);
    set(Bit(l7.ebx, 19), kFeatureAdx);
    set(Bit(l7.ebx, 18), kFeatureRdseed);
    set(Bit(l7.ebx, 29), kFeatureSha);
    set(Bit(l7.ebx, 16), kFeatureAvx512F);
    set(Bit(l7.ebx, 28), kFeatureAvx512Cd);
    set(Bit(l7.ebx, 27), kFeatureAvx512Er);
    set(Bit(l7.ebx, 26), kFeatureAvx512Pf);
    set(Bit(l7.ebx, 30), kFeatureAvx512Bw);
    set(Bit(l7.ebx, 17), kFeatureAvx512Dq);
    set(Bit(l7.ebx, 31), kFeatureAvx512Vl);
    set(Bit(l7.ecx, 1), kFeatureAvx512Vbmi);
    set(Bit(l7.ebx, 14), kFeatureMpx);
    set(Bit(leaf1.ecx, 12) && Bit(l7.ebx, 5) && Bit(l7.ebx, 3) && Bit(l7.ebx, 8), kFeatureAvx2Group);
  }
  if (maxExtended >= 0x80000001u) {
    CpuidRegisters e1{};
    ReadCpuid(&e1, 0x80000001u, 0);
    set(Bit(e1.ecx, 8), kFeaturePrefetchw);
  }
  set(((leaf1.eax >> 4) & 0xFF) == 0xB1, kFeatureFamilyBModel1);

  // The mask before the valid flag: a reader that sees the flag sees the mask.
  g_detectedMask.store(mask, std::memory_order_relaxed);
  g_detectedValid.store(1, std::memory_order_release);
  *maskOut = mask;
  return 1;
}

int32_t QueryFeatureMask(uint64_t* mask, CpuidRegisters* registers) {
  uint64_t detected = 0;
  if (DetectFeatureMask(&detected) == 0) {
    return StatusProcessorNotSupported;
  }
  if (mask == nullptr) {
    return StatusNullPointer;
  }
  // The mask is both input and output, so the caller must set it before the call, and the request
  // must be saved before the detected mask overwrites it.
  const uint64_t request = *mask;
  *mask = detected;
  if (registers != nullptr) {
    if (request == kQueryFeatureMagic) {
      // The leaf and sub-leaf are passed by value, so they are read from the record before the
      // results replace them.
      ReadCpuid(registers, registers->eax, registers->ecx);
    } else {
      ReadCpuid(registers, 1, 0);
    }
  }
  return StatusOk;
}

int32_t WriteEnabledMask(uint64_t mask) {
  // Relaxed is enough here because InitProcessorDispatch stores the index with release order
  // afterwards, and that carries the mask to other threads.
  g_enabledMask.store(mask, std::memory_order_relaxed);
  return 1;
}

int32_t StoreEnabledMask(uint64_t mask) {
  WriteEnabledMask(mask);
  return StatusOk;
}

uint64_t EnabledFeatureMask() { return g_enabledMask.load(std::memory_order_relaxed); }

// From here on DetectFeatureMask returns this mask instead of asking the processor.
void CopyEnabledToDetected() {
  g_detectedMask.store(g_enabledMask.load(std::memory_order_relaxed), std::memory_order_relaxed);
  g_detectedValid.store(1, std::memory_order_release);
}

// ---- Class choice ----------------------------------------------------------------

int32_t ChooseProcessorClass(uint64_t request, int32_t* classOut) {
  *classOut = 0;
  int32_t checkStatus = StatusOk;
  if ((request & kFeatureNoChecksFlag) != 0) {
    // The flag is removed so that it does not end up in the stored enabled mask. The copy below
    // takes the mask stored by an earlier call, as this request is stored only at the end.
    request &= ~kFeatureNoChecksFlag;
    CopyEnabledToDetected();
  } else {
    uint64_t detected = 0;
    DetectFeatureMask(&detected);
    if ((request & kFeatureUnknownBits) != 0) {
      checkStatus = StatusUnknownFeatureBits;
    }
    // Without saved YMM state the whole family goes, AVX-512 bits included, which is why the next
    // test is an else. A request of 0x81DF becomes 0xDF and gets class 3 instead of 5, with
    // StatusFeatureNotAvailable.
    if ((request & kFeatureAvxFamilyBits) != 0 && (detected & kFeatureOsYmmState) == 0) {
      request &= ~uint64_t{kFeatureAvxFamilyBits};
      checkStatus = StatusFeatureNotAvailable;
    } else if ((request & kFeatureAvx512Bits) != 0 && IsAvx512EnabledByOs() == 0) {
      // The AVX-512 classes also need the operating system to save the opmask
      // and ZMM registers; without that their instructions fault.
      request &= ~uint64_t{kFeatureAvx512Bits};
      checkStatus = StatusFeatureNotAvailable;
    }
    // This loop only sets the status: a feature the processor lacks stays in the request and still
    // counts in the choice of class. One missing bit is enough, so it stops there.
    for (int bit = 0; bit < 64; ++bit) {
      const uint64_t b = uint64_t{1} << bit;
      if ((request & b) != 0 && (detected & b) == 0) {
        checkStatus = StatusFeatureNotAvailable;
        break;
      }
    }
  }

  // These values stand when no rule matches, which happens when the request has none of the bits
  // the rules look for.
  int32_t cls = 0;
  uint64_t required = (request & kFeatureSse) != 0 ? 0x3 : 0x1;
  int32_t classResult = StatusProcessorNotSupported;
  for (const ClassRule& rule : kClassRules) {
    if ((request & rule.when) == rule.when) {
      cls = rule.cls;
      required = rule.required;
      // An incomplete request still gets the class: 0x1C0 matches the rule for 0x100, so the class
      // is 4, but bits 0 to 4 of the required 0x1DF are absent and the result is
      // StatusClassFeaturesIncomplete.
      classResult = (request & required) == required ? StatusOk : StatusClassFeaturesIncomplete;
      break;
    }
  }
  *classOut = cls;
  StoreEnabledMask(request | required);
  // A failed feature check outranks the class result, and the class and enabled mask are written
  // in either case.
  return checkStatus != StatusOk ? checkStatus : classResult;
}

// ---- Initialisation --------------------------------------------------------------

int32_t InitProcessorDispatch() {
  // Only a test forces a class; the check costs one load on this cold path.
  const int32_t forced = g_forcedClass.load(std::memory_order_acquire);
  if (forced >= 0) [[unlikely]] {
    // A forced class skips detection altogether, so the masks keep whatever they held before.
    g_forcedPublications[forced].fetch_add(1, std::memory_order_relaxed);
    g_dispatchIndex.store(forced, std::memory_order_release);
    return StatusOk;
  }
  // The zero matters: QueryFeatureMask reads this word as its request before writing to it.
  uint64_t detected = 0;
  if (QueryFeatureMask(&detected, nullptr) != StatusOk) {
    // Cannot happen on x86-64 (CPUID always exists); fall back to the baseline.
    g_dispatchIndex.store(0, std::memory_order_release);
    StoreEnabledMask(7);
    detected = 7;
  }
  int32_t cls = 0;
  int32_t status = ChooseProcessorClass(detected, &cls);
  g_dispatchIndex.store(cls, std::memory_order_release);
  // The vendor is tested after the index is stored, so it replaces the status, even a failure, but
  // cannot change the class.
  if (IsGenuineIntel() == 0) {
    status = StatusNonIntelProcessor;
  }
  return status;
}

const char* ProcessorClassSuffix(int cls) {
  static const char* const kSuffixes[kProcessorClassCount] = {"Sse2", "Sse3", "Ssse3", "Sse42",
                                                              "Avx",  "Avx2", "Avx512ManyCore", "Avx512"};
  return (cls >= 0 && cls < kProcessorClassCount) ? kSuffixes[cls] : "?";
}

// The hook is loaded once into a local, so a test that removes it meanwhile cannot turn it null
// between the check and the call.
void MathErrorCallback(int32_t code, int32_t index, const void* argument1, const void* argument2, void* result1,
                       void* result2, int32_t* statusCell) {
  // Special-value elements only: the check never runs on the kernels' main road.
  if (const MathErrorCallbackFn hook = g_mathErrorHook.load(std::memory_order_acquire); hook != nullptr) {
    hook(code, index, argument1, argument2, result1, result2, statusCell);
  }
}

int32_t lv_dispatch::InitStubClass() {
  // Only a test counts; the check costs one load on this cold path.
  const int32_t counted = TakeCountedDispatch();
  if (counted >= 0) [[unlikely]] {
    return counted;
  }
  // The status can be ignored because each path of InitProcessorDispatch publishes an index.
  InitProcessorDispatch();
  return g_dispatchIndex.load(std::memory_order_acquire);
}

int32_t CurrentProcessorClass() {
  int32_t idx = g_dispatchIndex.load(std::memory_order_acquire);
  if (idx < 0) {
    // A negative index means either not initialised or a counted forcing. The forcing is asked
    // first, because initialising would publish an index and later calls would no longer be
    // counted.
    const int32_t counted = TakeCountedDispatch();
    if (counted >= 0) [[unlikely]] {
      return counted;
    }
    InitProcessorDispatch();
    idx = g_dispatchIndex.load(std::memory_order_acquire);
  }
  return idx;
}

// ---- Test-only -------------------------------------------------------------------

bool IsProcessorClassRunnable(int cls) {
  // These builtins ask the real processor, so probes set by SetProcessorProbesForTest do not
  // change the answer.
  __builtin_cpu_init();
  switch (cls) {
    case 0:
      return __builtin_cpu_supports("sse2");
    case 1:
      return __builtin_cpu_supports("sse3");
    case 2:
      return __builtin_cpu_supports("ssse3");
    case 3:
      return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
    case 4:
      return __builtin_cpu_supports("avx");
    case 5:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
             __builtin_cpu_supports("bmi2");
    case 6:
      // Each AVX-512 class builds on the one before. Class 6 is asked for less here than in
      // kClassRules, so a processor that is given class 7 can be reported as able to run class 6
      // too.
      return IsProcessorClassRunnable(5) && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512cd");
    case 7:
      return IsProcessorClassRunnable(6) && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    default:
      return false;
  }
}

// The previous index as it is: under a counted forcing it is -1 and must come back so.
ScopedProcessorClass::ScopedProcessorClass(int cls) : previous_(g_dispatchIndex.load(std::memory_order_acquire)) {
  // The index is set directly, without a check that the processor can run the class and without
  // changing the masks.
  g_dispatchIndex.store(cls, std::memory_order_release);
}

// Nested scopes must end in reverse order, or an outer index is overwritten by an inner one.
ScopedProcessorClass::~ScopedProcessorClass() { g_dispatchIndex.store(previous_, std::memory_order_release); }

ForcingOfTheDispatch::ForcingOfTheDispatch(int forced, int counted)
    : previousIndex_(g_dispatchIndex.load(std::memory_order_acquire)),
      previousForced_(g_forcedClass.load(std::memory_order_relaxed)),
      previousCounted_(g_countedClass.load(std::memory_order_relaxed)) {
  g_countedClass.store(counted, std::memory_order_release);
  g_forcedClass.store(forced, std::memory_order_release);
  // The index goes last, so a thread that reads this -1 also sees which class to force or count.
  g_dispatchIndex.store(-1, std::memory_order_release);
}

ForcingOfTheDispatch::~ForcingOfTheDispatch() {
  g_forcedClass.store(previousForced_, std::memory_order_release);
  g_countedClass.store(previousCounted_, std::memory_order_release);
  // The index comes back last to overwrite any class published under the forcing. Restored first,
  // a -1 could let a late call publish the forced class and leave it in place.
  g_dispatchIndex.store(previousIndex_, std::memory_order_release);
}

// The class must be 0 to 7, since it indexes the counters unchecked. The forcing ends at the first
// publication, after which calls go straight through the table.
LazyProcessorClass::LazyProcessorClass(int cls)
    : ForcingOfTheDispatch(cls, -1),
      cls_(cls),
      publicationsAtStart_(g_forcedPublications[cls].load(std::memory_order_relaxed)) {}

bool LazyProcessorClass::Published() const {
  return g_forcedPublications[cls_].load(std::memory_order_relaxed) != publicationsAtStart_;
}

CountedProcessorClass::CountedProcessorClass(int cls)
    : ForcingOfTheDispatch(-1, cls),
      cls_(cls),
      dispatchesAtStart_(g_countedDispatches[cls].load(std::memory_order_relaxed)) {}

// With 12 dispatches at the start and 15 now, the answer is 3.
uint64_t CountedProcessorClass::Dispatches() const {
  return g_countedDispatches[cls_].load(std::memory_order_relaxed) - dispatchesAtStart_;
}

// A null pointer puts the real probe back. Masks and cache sizes already kept are not refreshed,
// so reset the frame after changing probes.
void SetProcessorProbesForTest(CpuidProbeFn cpuid, XgetbvProbeFn xgetbv) {
  g_cpuid.store(cpuid != nullptr ? cpuid : &RealCpuid, std::memory_order_relaxed);
  g_xgetbv.store(xgetbv != nullptr ? xgetbv : &RealXgetbv, std::memory_order_relaxed);
}

// Returns the previous hook, which the caller can pass back to restore it; null removes the hook.
MathErrorCallbackFn SetMathErrorCallbackForTest(MathErrorCallbackFn hook) {
  return g_mathErrorHook.exchange(hook, std::memory_order_acq_rel);
}

// Probes, the math-error hook and the counters are left alone. The stores are separate steps, so a
// dispatch running at the same time can see a mix of old and new state.
void ResetDispatchFrameForTest() {
  g_forcedClass.store(-1, std::memory_order_release);
  g_countedClass.store(-1, std::memory_order_release);
  g_dispatchIndex.store(-1, std::memory_order_release);
  g_enabledMask.store(7, std::memory_order_relaxed);
  g_detectedValid.store(0, std::memory_order_relaxed);
  g_detectedMask.store(0, std::memory_order_relaxed);
  ResetCacheSizeCacheForTest();
}

// Looks at the cache without starting detection; the mask is written even when the answer is
// false.
bool DetectionCacheForTest(uint64_t* mask) {
  *mask = g_detectedMask.load(std::memory_order_relaxed);
  return g_detectedValid.load(std::memory_order_acquire) != 0;
}
