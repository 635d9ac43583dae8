// Builds MultiTracker (.mtm) files for tests: header, samples, orders, stored tracks, the pattern
// table, the comment and the sample data, in file order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MtmCell {
  uint8_t note = 0;        // 0 none, else 1..63
  uint8_t instrument = 0;  // 1-based, 0 none
  uint8_t effect = 0;
  uint8_t param = 0;
};

struct MtmSample {
  std::string name{};
  uint32_t loopStart = 0, loopEnd = 0;               // bytes
  uint8_t finetune = 0, volume = 64, attribute = 0;  // attribute bit 0: 16-bit
  std::vector<uint8_t> data{};  // its size is the stored length unless length is given
  std::optional<uint32_t> length{};
};

class MtmWriter {
 public:
  using Track = std::array<MtmCell, 64>;

  MtmWriter& version(uint8_t v) {
    version_ = v;
    return *this;
  }
  MtmWriter& title(std::string t) {
    title_ = std::move(t);
    return *this;
  }
  MtmWriter& channels(uint8_t n) {
    channels_ = n;
    return *this;
  }
  MtmWriter& pan(int channel, uint8_t value) {
    pan_.at(channel) = value;
    return *this;
  }
  MtmWriter& sample(MtmSample s) {
    samples_.push_back(std::move(s));
    return *this;
  }
  MtmWriter& orders(std::vector<uint8_t> o) {
    orders_ = std::move(o);
    return *this;
  }
  // Stored track t (1-based); tracks up to t are added empty.
  MtmWriter& cell(int track, int row, MtmCell c);
  MtmWriter& emptyTracks(int count) {
    tracks_.resize(count);
    return *this;
  }
  // Appends a pattern: track numbers of channels 0.. (the rest 0).
  MtmWriter& pattern(std::vector<uint16_t> numbers) {
    patterns_.push_back(std::move(numbers));
    return *this;
  }
  MtmWriter& comment(std::string text) {
    comment_ = std::move(text);
    return *this;
  }
  // Header fields written as given instead of as the contents say (damaged files).
  MtmWriter& storedTracksField(uint16_t v) {
    storedTracks_ = v;
    return *this;
  }
  MtmWriter& lastPatternField(uint8_t v) {
    lastPattern_ = v;
    return *this;
  }
  MtmWriter& lastOrderField(uint8_t v) {
    lastOrder_ = v;
    return *this;
  }

  std::vector<uint8_t> Bytes() const;

 private:
  uint8_t version_ = 0x10;
  std::string title_ = "test";
  uint8_t channels_ = 4;
  std::array<uint8_t, 32> pan_{};
  std::vector<MtmSample> samples_;
  std::vector<uint8_t> orders_ = {0};
  std::vector<Track> tracks_;
  std::vector<std::vector<uint16_t>> patterns_;
  std::string comment_;
  std::optional<uint16_t> storedTracks_;
  std::optional<uint8_t> lastPattern_, lastOrder_;
};
