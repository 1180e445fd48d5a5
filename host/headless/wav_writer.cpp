// Writes speaker samples in the RIFF WAVE format (format tag 1, PCM).
#include "host/headless/wav_writer.h"

#include <cassert>
#include <string_view>

namespace host::headless {

namespace {

// Puts speaker samples behind a 44-byte header that states their size, which is why the count must
// be known before the first sample. The writer sends the header when constructed, turns each
// appended piece into little-endian bytes in a reused buffer, and keeps a running count. Call
// append() as often as needed, then finish(), which commits only if the count matches the promise.
constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint32_t kBytesPerFrame = kChannels * kBitsPerSample / 8;

// Fills a buffer of known size from the front.
class ByteWriter {
 public:
  explicit ByteWriter(std::span<std::uint8_t> out) : out_(out) {}
  void tag(std::string_view fourLetters) {
    for (const char c : fourLetters)
      out_[at_++] = static_cast<std::uint8_t>(c);
  }
  void littleEndian(std::uint32_t value, int bytes) {
    // Lowest byte first: 48000 is 0xBB80, so four bytes come out as 80 BB 00 00.
    for (int i = 0; i < bytes; ++i)
      out_[at_++] = static_cast<std::uint8_t>(value >> (8 * i));
  }

 private:
  std::span<std::uint8_t> out_;
  std::size_t at_ = 0;
};

std::string_view asText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::array<std::uint8_t, kWavHeaderBytes> wavHeader(std::int64_t sampleCount, int sampleRateHz) {
  assert(sampleCount >= 0 && sampleCount <= kMaxWavSamples);
  // At the largest allowed count, 2147483629, this is 4294967258, and adding 36 for the RIFF size
  // still fits in 32 bits.
  const auto dataBytes = static_cast<std::uint32_t>(sampleCount * kBytesPerFrame);
  const auto rate = static_cast<std::uint32_t>(sampleRateHz);
  std::array<std::uint8_t, kWavHeaderBytes> header{};
  ByteWriter put(header);
  put.tag("RIFF");
  // The RIFF size leaves out its own tag and size field, 8 bytes: ten samples give 36 + 20 = 56.
  put.littleEndian(kWavHeaderBytes - 8 + dataBytes, 4);
  put.tag("WAVE");
  put.tag("fmt ");
  put.littleEndian(16, 4);  // the size of the format chunk
  put.littleEndian(kPcmFormat, 2);
  put.littleEndian(kChannels, 2);
  put.littleEndian(rate, 4);
  put.littleEndian(rate * kBytesPerFrame, 4);  // bytes per second
  put.littleEndian(kBytesPerFrame, 2);
  put.littleEndian(kBitsPerSample, 2);
  put.tag("data");
  put.littleEndian(dataBytes, 4);
  return header;
}

// Keeps a pointer to `file`, which must outlive the writer.
WavWriter::WavWriter(common::OutputFile& file, std::int64_t sampleCount, int sampleRateHz)
    : file_(&file), expected_(sampleCount) {
  if (sampleCount < 0 || sampleCount > kMaxWavSamples) {
    throw common::OutputFileError(
        common::cannotWrite(file.path(), "too long for a WAV file, which holds 4 GiB"));
  }
  file_->write(wavHeader(sampleCount, sampleRateHz));
}

void WavWriter::append(std::span<const std::int16_t> samples) {
  // Compared with what is left; written_ never passes expected_, so the difference cannot be
  // negative.
  if (static_cast<std::int64_t>(samples.size()) > expected_ - written_) {
    throw common::OutputFileError(
        common::cannotWrite(file_->path(), "more samples than its header says"));
  }
  bytes_.resize(samples.size() * kBytesPerFrame);
  ByteWriter put(bytes_);
  for (const std::int16_t sample : samples)
    put.littleEndian(static_cast<std::uint16_t>(sample), 2);
  file_->write(asText(bytes_));
  written_ += static_cast<std::int64_t>(samples.size());
}

void WavWriter::finish() {
  // append() has refused any surplus, so a mismatch here means too few.
  if (written_ != expected_) {
    throw common::OutputFileError(
        common::cannotWrite(file_->path(), "fewer samples than its header says"));
  }
  file_->commit();
}

void writeWav(std::span<const std::int16_t> samples, int sampleRateHz, const std::string& path) {
  common::OutputFile file(path);
  WavWriter writer(file, static_cast<std::int64_t>(samples.size()), sampleRateHz);
  writer.append(samples);
  writer.finish();
}

}  // namespace host::headless
