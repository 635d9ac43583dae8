// A fixed set of small songs, one or more per format, made by the fixture writers: notes on several
// channels, the formats' effects, every stored sample form (8- and 16-bit, signed and unsigned,
// delta-coded, packed), forward and ping-pong loops, envelopes and new-note actions, and long
// patterns. The render checksum test renders them; the benchmarks play them.
//
// The songs are part of what the checksums guard: changing one changes its checksums.
#pragma once

#include <cstdint>
#include <vector>

struct RenderFixture {
  const char* name;
  std::vector<uint8_t> (*make)();
  bool everySetting;  // rendered in every output setting (else in the default one only)
};

const std::vector<RenderFixture>& RenderFixtures();
