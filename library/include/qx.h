// QX music library: the public interface.
//
// A host creates one engine with qxCreateEngine(), lists the PCM output devices with
// QueryPCMDevice(), creates one module player per module with CreatePlayer() and drives it through
// the cBasePlayer operations. This header is the only door into the library; hosts include nothing
// else of it.
//
// The order of the virtual operations below is the slot order and part of the interface: keep it.
#ifndef QX_H
#define QX_H

#include <cstdint>

#define QX_API __attribute__((visibility("default")))

// Engine error codes: 0 success, 1..16 failures. Library operations return them and the player's
// Load keeps its final result for GetMyLastError().
enum QxError : int {
  QX_OK = 0,
  QX_ERR_NO_MEMORY = 1,          // memory allocation failed
  QX_ERR_FILE_NOT_FOUND = 2,     // module file cannot be opened
  QX_ERR_BAD_FORMAT = 3,         // output device rejected the wave format
  QX_ERR_UNKNOWN_MODULE = 4,     // no loader accepted the file
  QX_ERR_SYSTEM = 5,             // (program side) failure without a more specific code
  QX_ERR_NOT_LOADED = 6,         // (program side) no player for a stop or unload request
  QX_ERR_STILL_LOADED = 7,       // (program side) a player exists when a new module is opened
  QX_ERR_CORRUPT = 8,            // a loader found the file damaged
  QX_ERR_DEVICE_IN_USE = 9,      // output device allocated by another client
  QX_ERR_DEVICE_OPEN = 10,       // output device refused to open for another reason
  QX_ERR_MIXER_INIT = 11,        // the mixer failed to initialise at device open
  QX_ERR_VERSION = 12,           // a loader does not support the file's format version
  QX_ERR_STRUCT = 13,            // a loader found an inconsistent structure
  QX_ERR_TOO_MANY_SAMPLES = 14,  // the mixer has no free sample slot
  QX_ERR_CREATE_FILE = 15,       // (program side) an output file cannot be created
  QX_ERR_SAMPLE_LOAD = 16,       // a loader's sample reader failed
};

// SetVoiceFilter's cutoff for a voice without a filter.
constexpr uint16_t QX_FILTER_OFF = 0xFFFF;

// The device option word, given to CreatePlayer and passed on to the device's Configure. Set one
// bit of each pair (mono/stereo, 8/16-bit, thread/callback); a pair left clear keeps the setting.
constexpr uint64_t QX_OPT_RATE_MASK = 0x3FFFF;       // output rate in Hz; the mixer keeps 16 bits
constexpr uint64_t QX_OPT_MONO = 0x40000;            // one channel
constexpr uint64_t QX_OPT_STEREO = 0x80000;          // two channels (wins over mono)
constexpr uint64_t QX_OPT_8BIT = 0x100000;           // 8-bit unsigned output
constexpr uint64_t QX_OPT_16BIT = 0x200000;          // 16-bit signed output (wins over 8-bit)
constexpr uint64_t QX_OPT_INTERPOLATION = 0x400000;  // linear interpolation; clear = none
constexpr uint64_t QX_OPT_THREAD = 0x800000;         // buffers refilled on an output thread
constexpr uint64_t QX_OPT_CALLBACK = 0x1000000;      // in the output's callback (wins over thread)
constexpr uint64_t QX_OPT_QUALITY = 0x2000000;       // samples stored as 16-bit; clear = 8-bit
constexpr int QX_OPT_BUFFER_MS_SHIFT = 28;           // buffer length in milliseconds,
constexpr uint64_t QX_OPT_BUFFER_MS_MASK = 0xFFF;    //   12 bits
constexpr int QX_OPT_BUFFER_COUNT_SHIFT = 40;        // number of buffers,
constexpr uint64_t QX_OPT_BUFFER_COUNT_MASK = 0xF;   //   4 bits

// The option word's buffer fields for a ring of `count` buffers of `ms` milliseconds each.
constexpr uint64_t QxOptionBuffers(uint32_t ms, uint32_t count) {
  return ((ms & QX_OPT_BUFFER_MS_MASK) << QX_OPT_BUFFER_MS_SHIFT) |
         ((count & QX_OPT_BUFFER_COUNT_MASK) << QX_OPT_BUFFER_COUNT_SHIFT);
}

// The engine's device index of its wave-output device, the only device it has.
constexpr uint32_t QX_WAVEOUT_DEVICE = 1;

// The player program's default option word for the wave-output device.
constexpr uint64_t QX_DEFAULT_DEVICE_OPTIONS = 44100 | QX_OPT_STEREO | QX_OPT_16BIT |
                                               QX_OPT_INTERPOLATION | QX_OPT_CALLBACK |
                                               QX_OPT_QUALITY | QxOptionBuffers(200, 6);
static_assert(QX_DEFAULT_DEVICE_OPTIONS == 0x0000060C8368AC44ull, "the documented default word");

#pragma pack(push, 1)
// Echo setting: amplification in dB (-36..+12), then up to ten taps of delay (1/10000 s, 1..9999;
// 0 ends the list) and feedback (-64..64). 42 bytes, little-endian.
struct REVERBVALUES {
  int16_t amplify;
  struct {
    int16_t delay, feedback;
  } echo[10];
};
#pragma pack(pop)
static_assert(sizeof(REVERBVALUES) == 42, "REVERBVALUES is a 42-byte record");

// Module information filled by cPlrMod::GetInfo. The texts stay owned by the player until it
// unloads.
struct MODINFO {
  uint16_t samples, instruments, patterns, orders, channels;
  const char* title;
  const char* message;
  const char* trackerName;
  char formatName[80];
  char loaderName[80];
};

// A module player. Delete() destroys it (there is no virtual destructor); unload first.
class QX_API cBasePlayer {
 public:
  cBasePlayer();
  cBasePlayer(const cBasePlayer&);
  cBasePlayer& operator=(const cBasePlayer&);
  virtual int Load(const char* fileName, const void* memory, uint32_t size) = 0;  // 0
  virtual void Unload() = 0;                                                      // 1
  virtual void Play() = 0;                                                        // 2
  virtual void Pause(int paused) = 0;                                             // 3
  virtual void Stop() = 0;                                                        // 4
  virtual void SetSeparation(int32_t value) = 0;                                  // 5
  virtual void SetBalance(int32_t value) = 0;                                     // 6: -64..64
  virtual void SetVolume(int32_t value) = 0;                                      // 7: 0..64
  virtual void NextOrder() = 0;                                                   // 8
  virtual void PrevOrder() = 0;                                                   // 9
  virtual void GetProgress(uint32_t* percent) = 0;                                // 10
  virtual void Reserved11() = 0;                                                  // 11
  virtual void GetPosition(uint32_t* order, uint32_t* row) = 0;                   // 12
  virtual void SetOrder(int32_t order) = 0;                                       // 13
  virtual void GetTime(uint32_t* minutes, uint32_t* seconds, uint32_t* milliseconds) = 0;  // 14
  virtual void Reserved15() = 0;                                                           // 15
  virtual void GetTotalTime(uint32_t* milliseconds) = 0;                                   // 16
  virtual void Tick() = 0;                                                                 // 17
  virtual void Delete() = 0;                                                               // 18
  virtual void SetOptions(uint32_t a, uint32_t b) = 0;                                     // 19
  virtual uint16_t GetActiveVoices() = 0;                                                  // 20
  uint32_t copied;         // carried by copies, not otherwise used
  uint32_t tempo;          // current tempo in BPM, rewritten by every tick; the mixer reads it
  uint32_t tempoFraction;  // 1/256 BPM beyond tempo (0..255), rewritten with it; the mixer reads it
 protected:
  ~cBasePlayer() = default;
};

// A PCM output device with its mixer. The engine owns its devices.
class QX_API cBasePCMDev {
 public:
  cBasePCMDev();
  cBasePCMDev(const cBasePCMDev&);
  cBasePCMDev& operator=(const cBasePCMDev&);
  virtual int Detect() = 0;                                                // 0
  virtual int Open() = 0;                                                  // 1
  virtual void Close() = 0;                                                // 2
  virtual void Flush() = 0;                                                // 3
  virtual uint64_t GetPosition() = 0;                                      // 4
  virtual void Configure(uint64_t options, const REVERBVALUES* echo) = 0;  // 5
  virtual int16_t LoadSample(void* data, uint32_t length, uint32_t loopStart, uint32_t loopEnd,
                             uint16_t flags) = 0;                  // 6
  virtual void FreeSample(int16_t handle) = 0;                     // 7
  virtual void* GetSampleData(int16_t handle) = 0;                 // 8
  virtual void ClearVoice(uint8_t voice) = 0;                      // 9
  virtual void SetVoiceVolume(uint8_t voice, uint8_t volume) = 0;  // 10
  virtual void SetVoiceFrequency(uint8_t voice, uint32_t hz) = 0;  // 11
  virtual void SetVoicePan(uint8_t voice, uint8_t pan) = 0;        // 12
  virtual void StartVoice(uint8_t voice, int16_t sample, uint32_t startPos, uint32_t length,
                          uint32_t loopStart, uint32_t loopEnd, uint16_t flags) = 0;  // 13
  virtual int IsVoiceActive(uint8_t voice) = 0;                                       // 14
  virtual void Start() = 0;                                                           // 15
  virtual void Pause(int paused) = 0;                                                 // 16
  virtual void Stop() = 0;                                                            // 17
  virtual int AddTickClient(cBasePlayer* client) = 0;                                 // 18
  virtual void RemoveTickClient(cBasePlayer* client) = 0;                             // 19
  virtual void SetSeparation(int32_t value) = 0;                                      // 20
  virtual void SetBalance(int32_t value) = 0;                                         // 21
  virtual void SetMasterVolume(int32_t value) = 0;                                    // 22
  // A resonant low-pass filter on the voice's samples, from the next tick boundary: cutoff in 64ths
  // of the 0..127 filter scale (0..8128; frequency 110 x 2^(0.25 + cutoff / 1536) Hz), resonance
  // 0..127; cutoff QX_FILTER_OFF = no filter. A voice start clears the filter's memory; clearing
  // the voice removes the filter. Devices without filters ignore it.
  virtual void SetVoiceFilter(uint8_t voice, uint16_t cutoff, uint8_t resonance);  // 23
  const char* name;
  const char* description;
  uint32_t caps;

 protected:
  ~cBasePCMDev() = default;
};

// The module player: the only kind of player the engine creates (type 0). Besides the cBasePlayer
// operations it offers the module information and the sound effects.
class QX_API cPlrMod : public cBasePlayer {
 public:
  // Fills info from the loaded module and computes the song length (call once after a good Load).
  void GetInfo(MODINFO* info);

  // Sound effects: a library-wide table of mono RIFF WAVE samples played over the music.
  void FXInit();  // empties the table
  uint32_t FXLoad(const char* fileName, const void* memory,
                  uint32_t size);                    // entry 1..255, 0 = failed
  uint32_t FXPlay(uint32_t entry, uint32_t unused);  // starts it on a free voice
  void FXStop(uint32_t entry, uint32_t unused);      // no operation
  void FXFree(uint32_t entry);                       // releases the entry

 protected:
  cPlrMod() = default;
  ~cPlrMod() = default;
};

struct QX_API cQXEngine {
  cBasePCMDev* devices[16];
  cBasePlayer* players[16];

  cQXEngine();
  ~cQXEngine();
  cQXEngine(const cQXEngine&);             // copies both tables; the copy owns no device
  cQXEngine& operator=(const cQXEngine&);  // copies both tables
  void Destroy();
  void QueryPCMDevice(uint32_t index, uint32_t* caps, char* name, char* description);
  cBasePlayer* CreatePlayer(uint32_t type, uint32_t device, int64_t parameter, void* data);

 private:
  cBasePCMDev* ownDevice_;  // the wave-output device this engine made; released with the engine
};

QX_API cQXEngine* qxCreateEngine();
QX_API int GetMyLastError();
QX_API void DPRINT();

// One module format the library reads, named as MODINFO names a loaded module's.
struct MODFORMAT {
  char formatName[80];  // e.g. "Impulse tracker"
  char loaderName[80];  // the loader and its version, e.g. "IT loader v0.4"
};

// Fills formats[0 .. capacity) with the formats in the order the loaders try a file, and returns
// how many there are in all (call with capacity 0 to learn the count); 0 when memory runs out.
QX_API uint32_t qxQueryFormats(MODFORMAT* formats, uint32_t capacity);

#endif
