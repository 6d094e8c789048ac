// Fused FIR sums, one processor class (the build sets LV_CLASS from the file name).
#include "cpu/per_class.h"
#include "core/processing/fir_dots_body.inl"
