// Trimming a rendered RIFF WAVE file to a span of frames.
#pragma once

#include <cstdint>
#include <string>

// Keeps `count` frames from frame `first` on (fewer when the file holds fewer) and rewrites the
// header to match. Returns false with a reason in `error` when the file cannot be read or written.
bool TrimWav(const std::string& path, uint64_t first, uint64_t count, std::string& error);
