// Writes speaker samples in the RIFF WAVE format (format tag 1, PCM).
#include "host/headless/wav_writer.h"

#include <string_view>

#include "host/common/output_file.h"

namespace host::headless {

namespace {

constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint32_t kBytesPerFrame = kChannels * kBitsPerSample / 8;
constexpr std::uint32_t kHeaderBytes = 44;

// Fills a buffer of known size from the front.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(&out) {}
  void tag(std::string_view fourLetters) {
    for (const char c : fourLetters)
      (*out_)[at_++] = static_cast<std::uint8_t>(c);
  }
  void littleEndian(std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      (*out_)[at_++] = static_cast<std::uint8_t>(value >> (8 * i));
  }

 private:
  std::vector<std::uint8_t>* out_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<std::uint8_t> wavBytes(std::span<const std::int16_t> samples, int sampleRateHz) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBytesPerFrame);
  const auto rate = static_cast<std::uint32_t>(sampleRateHz);
  std::vector<std::uint8_t> out(kHeaderBytes + dataBytes);
  ByteWriter put(out);
  put.tag("RIFF");
  put.littleEndian(kHeaderBytes - 8 + dataBytes, 4);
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
  for (const std::int16_t sample : samples)
    put.littleEndian(static_cast<std::uint16_t>(sample), 2);
  return out;
}

void writeWav(std::span<const std::int16_t> samples, int sampleRateHz, const std::string& path) {
  const std::vector<std::uint8_t> bytes = wavBytes(samples, sampleRateHz);
  std::ofstream out = common::openOutputFile(path);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  common::closeOutputFile(out, path);
}

}  // namespace host::headless
