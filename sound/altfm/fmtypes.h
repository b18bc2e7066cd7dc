// Basic types of the alternative FM generator (namespace FM).
#pragma once

#include <cstdint>

namespace FM {

using uint = unsigned int;
using uint8 = uint8_t;
using int8 = int8_t;
using int16 = int16_t;
using uint32 = uint32_t;
using int32 = int32_t;

using ISample = int32;   // one operator or channel output
using Sample = int32;    // one stereo half in the output buffer

enum OpType { typeN = 0, typeM = 1 };

} // namespace FM
