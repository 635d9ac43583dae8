/*
 * Gathers the song in setters and writes it in one forward pass, with no offsets to patch
 * afterwards. The version character decides which fields exist, so it changes the layout as well
 * as the signature. Tracks are stored already packed, made by Cell() and Repeat() or by hand, and
 * are copied out unchecked: their rows must add up to 64 for each track.
 */
#include "support/ult_writer.h"

namespace {
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i)
    out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}
}  // namespace

std::vector<uint8_t> UltWriter::Cell(uint8_t note, uint8_t instrument, uint8_t effects,
                                     uint8_t param2, uint8_t param1) {
  return {note, instrument, effects, param2, param1};
}

std::vector<uint8_t> UltWriter::Repeat(uint8_t count, uint8_t note, uint8_t instrument,
                                       uint8_t effects, uint8_t param2, uint8_t param1) {
  return {0xFC, count, note, instrument, effects, param2, param1};
}

std::vector<uint8_t> UltWriter::Bytes() const {
  std::vector<uint8_t> out;
  PutText(out, "MAS_UTrack_V00", 14);
  out.push_back(static_cast<uint8_t>(version_));
  PutText(out, title_, 32);
  out.push_back(static_cast<uint8_t>(message_.size()));
  for (const std::string& line : message_) PutText(out, line, 32);
  out.push_back(static_cast<uint8_t>(samples_.size()));
  for (const UltSample& s : samples_) {
    PutText(out, s.name, 32);
    PutText(out, "", 12);
    PutU32(out, s.loopStart);
    PutU32(out, s.loopEnd);
    PutU32(out, s.sizeStart);
    // A start of 100 with 50 data bytes gives an end of 150.
    PutU32(out, s.sizeEnd >= 0 ? static_cast<uint32_t>(s.sizeEnd)
                               : s.sizeStart + static_cast<uint32_t>(s.data.size()));
    out.push_back(s.volume);
    out.push_back(s.flags);
    // This field makes a sample header 66 bytes long instead of 64.
    if (version_ >= '4') PutU16(out, s.c4Speed);
    PutU16(out, 0);  // finetune
  }
  for (size_t o = 0; o < 256; ++o) out.push_back(o < orders_.size() ? orders_[o] : 0xFF);
  // Both counts are stored less one, so a single channel is written as 0.
  out.push_back(static_cast<uint8_t>(channels_ - 1));
  out.push_back(static_cast<uint8_t>(patterns_ - 1));
  if (version_ >= '3') {
    for (int c = 0; c < channels_; ++c) {
      // Channels without a pan of their own get 8.
      auto it = pan_.find(c);
      out.push_back(it != pan_.end() ? it->second : 8);
    }
  }
  // All patterns of channel 0 come first, then those of channel 1. Tracks set outside the declared
  // counts are not written.
  for (int c = 0; c < channels_; ++c) {
    for (int p = 0; p < patterns_; ++p) {
      auto it = tracks_.find({c, p});
      std::vector<uint8_t> packed = it != tracks_.end() ? it->second : Repeat(64, 0);
      out.insert(out.end(), packed.begin(), packed.end());
    }
  }
  for (const UltSample& s : samples_) out.insert(out.end(), s.data.begin(), s.data.end());
  return out;
}
