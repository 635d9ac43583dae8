/*
 * Serializes the collected song into a MultiTracker file, low byte first. Counts in the header
 * come from the collected contents unless a field was overridden, and an override changes only the
 * header, not what follows it. Tracks are stored once and patterns refer to them by 1-based
 * number, with 0 for no track.
 */
#include "support/mtm_writer.h"

#include <algorithm>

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

MtmWriter& MtmWriter::cell(int track, int row, MtmCell c) {
  // Only ever grows the list, so earlier tracks keep their cells. A row of 64 or more throws from
  // at().
  if (tracks_.size() < static_cast<size_t>(track)) tracks_.resize(track);
  tracks_[track - 1].at(row) = c;
  return *this;
}

std::vector<uint8_t> MtmWriter::Bytes() const {
  std::vector<uint8_t> out = {'M', 'T', 'M', version_};
  PutText(out, title_, 20);
  PutU16(out, storedTracks_.value_or(static_cast<uint16_t>(tracks_.size())));
  // Without any pattern, one is still written with all its track numbers 0, and the last pattern
  // field is then 0.
  size_t patterns = std::max<size_t>(patterns_.size(), 1);
  out.push_back(lastPattern_.value_or(static_cast<uint8_t>(patterns - 1)));
  out.push_back(lastOrder_.value_or(static_cast<uint8_t>(orders_.size() - 1)));
  PutU16(out, static_cast<uint32_t>(comment_.size()));
  out.push_back(static_cast<uint8_t>(samples_.size()));
  out.push_back(0);   // attribute
  out.push_back(64);  // rows per track
  out.push_back(channels_);
  out.insert(out.end(), pan_.begin(), pan_.end());
  for (const MtmSample& s : samples_) {
    PutText(out, s.name, 22);
    // A given length goes only into this field; the data itself is written whole further down.
    PutU32(out, s.length.value_or(static_cast<uint32_t>(s.data.size())));
    PutU32(out, s.loopStart);
    PutU32(out, s.loopEnd);
    out.push_back(s.finetune);
    out.push_back(s.volume);
    out.push_back(s.attribute);
  }
  for (size_t o = 0; o < 128; ++o) out.push_back(o < orders_.size() ? orders_[o] : 0);
  for (const Track& t : tracks_) {
    for (const MtmCell& c : t) {
      // Six bits of note, six of instrument, four of effect, eight of parameter. Note 25,
      // instrument 18, effect 15, parameter 6 becomes 65 2F 06.
      out.push_back(static_cast<uint8_t>(c.note << 2 | (c.instrument >> 4 & 0x03)));
      out.push_back(static_cast<uint8_t>((c.instrument & 0x0F) << 4 | (c.effect & 0x0F)));
      out.push_back(c.param);
    }
  }
  for (size_t p = 0; p < patterns; ++p) {
    // Every pattern takes 32 entries whatever the channel count; those not given are 0.
    for (size_t c = 0; c < 32; ++c) {
      bool given = p < patterns_.size() && c < patterns_[p].size();
      PutU16(out, given ? patterns_[p][c] : 0);
    }
  }
  out.insert(out.end(), comment_.begin(), comment_.end());
  for (const MtmSample& s : samples_) out.insert(out.end(), s.data.begin(), s.data.end());
  return out;
}
