/*
 * Builds an IT module in memory with ItWriter and, when asked, writes the same bytes to a file.
 */
#include "busy_song.h"

#include <cmath>
#include <fstream>

#include "support/it_writer.h"

std::vector<uint8_t> BusySong(int orders) {
  ItWriter it;
  it.title("sixty-four voices").channels(64).speed(6).tempo(125);
  std::vector<uint8_t> list(static_cast<size_t>(orders), 0);
  // 0xFF closes the order list; the entries before it all play pattern 0.
  list.push_back(0xFF);
  it.orders(list);
  // One cycle of a soft saw, 8-bit signed, looped.
  ItSampleSpec saw;
  saw.name = "saw";
  for (int i = 0; i < 64; ++i)
    saw.data.push_back(static_cast<uint8_t>(static_cast<int8_t>(i * 2 - 64)));
  saw.flags = 0x01 | 0x10;
  saw.loopBegin = 0;
  saw.loopEnd = 64;
  saw.volume = 16;
  it.sample(saw);
  it.pattern(64);
  // 5 and 48 share no factor, so channels 0 to 47 get distinct notes from 36 to 83, and channel 48
  // starts over at 36.
  for (int c = 0; c < 64; ++c) it.cell(0, c, {.note = 36 + (c * 5) % 48, .instrument = 1});
  return it.bytes();
}

bool SaveBusySong(const std::string& path, int orders) {
  std::vector<uint8_t> bytes = BusySong(orders);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
