// Speaker samples as a WAV file: RIFF, PCM, mono, 16-bit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace host::headless {

// The whole file's bytes: the 44-byte header and the samples, little-endian.
std::vector<std::uint8_t> wavBytes(std::span<const std::int16_t> samples, int sampleRateHz);

// Writes the samples to `path`; throws OutputFileError.
void writeWav(std::span<const std::int16_t> samples, int sampleRateHz, const std::string& path);

}  // namespace host::headless
