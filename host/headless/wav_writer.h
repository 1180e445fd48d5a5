// Speaker samples as a WAV file: RIFF, PCM, mono, 16-bit, written as they are rendered.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/common/output_file.h"

namespace host::headless {

inline constexpr std::size_t kWavHeaderBytes = 44;
// The most samples one file can hold: its RIFF size, 36 bytes more than the samples' bytes,
// is a 32-bit count (just over 44 739 s at 48 kHz).
inline constexpr std::int64_t kMaxWavSamples = (std::int64_t{0xFFFF'FFFF} - 36) / 2;

// The header of a file of `sampleCount` samples (at most kMaxWavSamples).
std::array<std::uint8_t, kWavHeaderBytes> wavHeader(std::int64_t sampleCount, int sampleRateHz);

// Writes a WAV of a known number of samples into an output as the samples come, in the
// memory of the piece given: the header first, then each piece; finish() checks the count and
// commits the file. Throws OutputFileError.
class WavWriter {
 public:
  WavWriter(common::OutputFile& file, std::int64_t sampleCount, int sampleRateHz);
  void append(std::span<const std::int16_t> samples);
  void finish();

 private:
  common::OutputFile* file_;
  std::int64_t expected_;
  std::int64_t written_ = 0;
  std::vector<std::uint8_t> bytes_;  // the piece being written, little-endian
};

// Writes the samples to `path`; throws OutputFileError.
void writeWav(std::span<const std::int16_t> samples, int sampleRateHz, const std::string& path);

}  // namespace host::headless
