// Everything a tick works on: the module, the device, the sequencer and the channel records.
// The sequencer (sequencer.cpp), the command handlers (effects, notes) and the voice update all
// operate on one PlayState owned by the player.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "model/commands.h"
#include "model/moddata.h"
#include "model/track.h"
#include "playback/chanrec.h"
#include "qx.h"

constexpr int kVoices = 64;
// Rows remembered as played per order; rows beyond count as played once their order was.
constexpr int kTrackedRows = 256;

// One pattern-loop value per channel, as the trackers keep them: loops of two channels never undo
// each other's count. Assigning 0 clears every channel.
struct ChannelLoops {
  std::array<uint16_t, kMaxChannels> value{};
  ChannelLoops& operator=(int v) {
    value.fill(static_cast<uint16_t>(v));
    return *this;
  }
  uint16_t& operator[](int channel) { return value[channel]; }
};

// What the next row advance does with the order position.
enum class OrderStep : uint16_t {
  None = 0,   // the pattern goes on
  Enter = 2,  // enter the current order at breakRow (the song's start)
  Next = 3,   // go on to the next order, or the jump's, at breakRow
};

// SequencerState::tick of a position just entered: the next tick is tick 0 of its row, without a
// row advance.
constexpr uint16_t kTickBeforeRow = 0xFFFF;
// SequencerState::startCountdown once the song has ended for good: no tick plays any more.
constexpr int32_t kCountdownEnded = -1;
// SequencerState::pendingRow and jumpOrder when no loop or jump is pending.
constexpr int16_t kNoPendingRow = -1;
constexpr int16_t kNoJump = -1;

struct SequencerState {
  uint16_t tick;      // tick within the row, or kTickBeforeRow
  uint16_t speed;     // ticks per row
  uint8_t tempo;      // BPM
  uint8_t tempoFrac;  // 1/256 BPM beyond tempo
  int16_t row;
  int16_t order;             // index into orders
  uint16_t patternRowCount;  // rows of the pattern being played
  uint16_t breakRow;         // row at which the next order starts
  OrderStep orderStep;
  uint8_t pendingDelay;       // pattern delay: requested repetitions + 1
  uint8_t delayCount;         // running count
  ChannelLoops loopStartRow;  // pattern loop, per channel: the row the loop goes back to
  ChannelLoops loopCount;     // and the passes it has left
  int16_t pendingRow;         // row to continue from after the current row, or kNoPendingRow
  int16_t jumpOrder;          // a position jump's target in this row, or kNoJump
  uint16_t nextPatternStart;  // FastTracker 2's E60: 1 + the row the next order starts at; 0 none
  int32_t startCountdown;     // ticks to skip before playback starts, or kCountdownEnded
  bool visited[kMaxOrders];   // order positions entered since the start or the last wrap
  std::bitset<kMaxOrders * kTrackedRows> playedRows;  // rows played since then, per order
  bool songEnd;          // a position jump went to a position already played
  int16_t globalVolume;  // 0..128
  uint8_t masterVolume;  // 128
};

struct PlayOptions {
  bool repeatSong = true;
  bool useRestart = true;
  bool restartCheck = true;
  bool ghostVoices = false;
  bool countDown = false;
};

struct PlayState {
  MODDATA* module = nullptr;
  cBasePCMDev* device = nullptr;
  SequencerState seq{};
  PlayOptions options;
  int numChannels = 0;  // pattern channels
  int numVoices = kVoices;
  CHANREC* records = nullptr;  // numChannels channel records, then kVoices background records
  std::array<CHANREC*, kVoices> voiceOwner{};  // record owning each voice, or null
  CHANREC* current = nullptr;                  // record of the channel being processed
  CHANREC scratch{};  // the current record as it was before this tick's commands
  bool outOfVoicesReported = false;
  uint32_t randomState = 1;  // per-player generator of the random waveform
  // Per channel, where its last row was found in its track: the next row is found from there.
  std::array<TrackPosition, kMaxChannels> trackAt{};
  // The module's channel panning and flags as loaded (playback may change the module's): every
  // record reset starts the channels from them.
  std::array<uint8_t, kMaxChannels> startPan{};
  std::array<uint8_t, kMaxChannels> startFlags{};

  CHANREC* ChannelRecord(int c) { return records + c; }
  CHANREC* BackgroundRecord(int i) { return records + numChannels + i; }
  int NumRecords() const { return numChannels + kVoices; }
};

// One handler per track command code; each receives the command's parameter byte.
using CommandHandler = void (*)(PlayState& s, uint8_t param);
extern const CommandHandler commandHandlers[kLastCommand + 1];
