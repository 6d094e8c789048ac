// Test-only control of the arctangent stubs. Product code never includes this.
#pragma once

#include "vmath/vmath_record.h"

// Puts `kernel` in cell 0 of the class's arctangent record, the cell its stub
// Atan2Float32Stub<class> jumps through, and returns the kernel that was there
// (hand it back to restore the record). cls must be 0..7.
Atan2Float32Kernel SetAtan2Float32KernelForTest(int cls, Atan2Float32Kernel kernel);
