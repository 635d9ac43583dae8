#include "model/commands.h"

// Every command has one parameter byte except 0 (end of row), 28, 29, 30 and 33; 6, 8 and 37 are
// tone-portamento commands.
const uint16_t cmdParamInfo[kLastCommand + 1] = {
    0,                                      // 0
    1, 1, 1, 1, 1, 0x11, 1,    0x11, 1, 1,  // 1..10
    1, 1, 1, 1, 1, 1,    1,    1,    1, 1,  // 11..20
    1, 1, 1, 1, 1, 1,    1,    0,    0, 0,  // 21..30
    1, 1, 0, 1, 1, 1,    0x11, 1,    1, 1,  // 31..40
    1, 1, 1, 1, 1, 1,    1,                 // 41..47
};
