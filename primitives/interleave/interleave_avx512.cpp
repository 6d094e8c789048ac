// The four-way interleave, one processor class (the build sets LV_CLASS from the file name).
#include "cpu/per_class.h"
#include "primitives/interleave/interleave_body.inl"
