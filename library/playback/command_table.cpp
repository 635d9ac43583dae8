#include "model/commands.h"
#include "playback/play_state.h"
#include "playback/sequencer.h"

// Indexed by command code; null entries have no handler (code 0 ends a row).
const CommandHandler commandHandlers[46] = {
    nullptr,                                                                  // 0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 1..8
    nullptr, nullptr, nullptr, nullptr, nullptr, CmdJump, nullptr, CmdBreak,  // 9..16
    nullptr, CmdSpeedTempo, CmdSpeed, nullptr, nullptr, nullptr, nullptr,     // 17..23
    nullptr, CmdTempo,                                                        // 24..25
};
