// A video file decoded as a player would, with FFmpeg's libraries: its streams, its pictures at
// chosen frames, its sound.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace cis_test {

// What a player decodes from the file.
struct Decoded {
  std::string videoCodec;
  std::string audioCodec;  // empty: no sound
  int width = 0;
  int height = 0;
  AVRational frameRate{0, 1};
  // Counts each decoded picture, wanted or not, so it is also one past the last frame index.
  std::int64_t frames = 0;
  // Rows are packed without padding, width * 3 bytes each. An index beyond the video's end simply
  // has no entry.
  std::map<std::int64_t, std::vector<std::uint8_t>> wanted;  // frame index: RGB at its size
  std::vector<float> samples;                                // mono, 48 kHz
  int sampleRateHz = 0;
};

// Opens one decoder per stream, feeds packets in file order and empties the decoder after each,
// then flushes them all at the end. With an empty `wantedFrames` the pictures are still decoded
// and counted, but none is converted.
inline Decoded decode(const std::filesystem::path& path,
                      const std::set<std::int64_t>& wantedFrames) {
  Decoded out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    // A non-fatal failure: the caller goes on with a default result of 0 frames and empty codec
    // names.
    ADD_FAILURE() << "cannot open " << path;
    return out;
  }
  avformat_find_stream_info(format, nullptr);
  std::map<int, AVCodecContext*> decoders;
  int videoIndex = -1;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* parameters = format->streams[i]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    // A stream without a decoder gets no map entry, and the read loop skips its packets.
    if (codec == nullptr) continue;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // Must come before the open: the decoder takes its setup data from these parameters.
    avcodec_parameters_to_context(context, parameters);
    avcodec_open2(context, codec, nullptr);
    decoders[static_cast<int>(i)] = context;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
      videoIndex = static_cast<int>(i);
      out.videoCodec = avcodec_get_name(parameters->codec_id);
      out.width = parameters->width;
      out.height = parameters->height;
      out.frameRate = format->streams[i]->avg_frame_rate;
    } else if (parameters->codec_type == AVMEDIA_TYPE_AUDIO) {
      out.audioCodec = avcodec_get_name(parameters->codec_id);
      out.sampleRateHz = parameters->sample_rate;
    }
  }
  SwsContext* scaler = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const auto drain = [&](int index) {
    AVCodecContext* context = decoders[index];
    // One packet may yield no frame or several, so take frames until the decoder has none ready.
    while (avcodec_receive_frame(context, frame) == 0) {
      if (index == videoIndex) {
        // Numbered before the wanted check, so skipped pictures still advance the index.
        const std::int64_t n = out.frames++;
        if (!wantedFrames.contains(n)) continue;
        // Source and target sizes are equal, so only the pixel format changes. The context is
        // reused while size and format stay the same.
        scaler = sws_getCachedContext(
            scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
            frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width * frame->height * 3));
        std::uint8_t* planes[] = {rgb.data()};
        const int strides[] = {frame->width * 3};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        out.wanted[n] = std::move(rgb);
      } else {
        for (int s = 0; s < frame->nb_samples; ++s) {
          switch (frame->format) {
            case AV_SAMPLE_FMT_FLTP:
            case AV_SAMPLE_FMT_FLT:
              out.samples.push_back(reinterpret_cast<const float*>(frame->data[0])[s]);
              break;
            case AV_SAMPLE_FMT_S16:
            case AV_SAMPLE_FMT_S16P:
              // Scales to the float formats' range: -32768 becomes -1.0 and 16384 becomes 0.5.
              out.samples.push_back(reinterpret_cast<const std::int16_t*>(frame->data[0])[s] /
                                    32768.0f);
              break;
            default:
              ADD_FAILURE() << "unexpected sample format " << frame->format;
              // Leaves only the lambda, so the cleanup at the end of `decode` still runs.
              return;
          }
        }
      }
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (decoders.contains(packet->stream_index)) {
      avcodec_send_packet(decoders[packet->stream_index], packet);
      drain(packet->stream_index);
    }
    // Each successful read hands over a new reference, released here even for skipped streams.
    av_packet_unref(packet);
  }
  for (auto& [index, context] : decoders) {
    // A null packet starts the flush. Decoders may hold frames back for reordering, and without
    // this the last ones would be missing from the count.
    avcodec_send_packet(context, nullptr);
    drain(index);
    avcodec_free_context(&context);
  }
  // Still null if no picture was converted, which this call accepts.
  sws_freeContext(scaler);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&format);
  return out;
}

}  // namespace cis_test
