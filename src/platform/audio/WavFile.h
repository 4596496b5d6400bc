// Writes 16-bit PCM as a RIFF WAVE file, so a rendered song can be listened to and inspected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gira {

// False when the file cannot be written.
bool writeWav(const std::string& path, const std::vector<std::int16_t>& interleaved, int channels,
              int sampleRate);

}  // namespace gira
