// The arctangent stubs of the eight processor classes, each a load of cell 0
// of its class's record (atan2_records.cpp) and a jump.
#include "vmath/atan2/atan2_classes.h"
#include "vmath/atan2/atan2_testing.h"

LV_VMATH_STUBS(Atan2Float32Stub, Atan2Float32Record, 0, (const float* y, const float* x, float* dst, int32_t n),
               (y, x, dst, n))

Atan2Float32Kernel SetAtan2Float32KernelForTest(int cls, Atan2Float32Kernel kernel) {
  VmathRecord<Atan2Float32Kernel>* const records[kProcessorClassCount] = {
      &Atan2Float32RecordSse2, &Atan2Float32RecordSse3, &Atan2Float32RecordSsse3,
      &Atan2Float32RecordSse42, &Atan2Float32RecordAvx,  &Atan2Float32RecordAvx2,
      &Atan2Float32RecordAvx512ManyCore, &Atan2Float32RecordAvx512};
  const Atan2Float32Kernel previous = records[cls]->variant[0];
  records[cls]->variant[0] = kernel;
  return previous;
}
