// The video file through libavformat and libavcodec: one stream for the picture, scaled and
// converted by libswscale, and one for the sound where the format has it.
#include "host/video/video_encoder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "host/common/free_name.h"
#include "host/common/output_file.h"
#include "services/screen.h"
#include "sound/square_wave.h"

namespace host::video {

using common::ExistingFile;
using common::kVideoFramesPerSecond;
using common::VideoFormat;
using common::VideoSize;

namespace {

constexpr int kScreenWidth = services::kScreenWidth;
constexpr int kScreenHeight = services::kScreenHeight;
constexpr std::int64_t kAudioBitsPerSecond = 64'000;             // one channel of square waves
// At 60 frames a second this makes 120 frames between keyframes at most.
constexpr int kKeyframeEveryFrames = 2 * kVideoFramesPerSecond;  // a seek lands within 2 s
// The encoders' constant quality (crf, lower is better): VP9's at 32 keeps the game's flat
// colours and text clean at a small size; H.264's at 18 looks as the window does.
constexpr const char* kWebmQuality = "32";
constexpr const char* kMp4Quality = "18";

// The names are looked up at run time, so a build of the libraries that lacks an encoder is
// noticed only when a video is begun.
struct Codecs {
  const char* container;  // libavformat's name, which is also the file's ending
  const char* picture;
  const char* sound;  // null: a format without sound
  AVPixelFormat pixels;
};

// YUV420P keeps colour at half the resolution in each direction; APNG takes RGB and so keeps the
// scaled pixels exactly.
Codecs codecsFor(VideoFormat format) {
  switch (format) {
    case VideoFormat::webm:
      return {"webm", "libvpx-vp9", "libopus", AV_PIX_FMT_YUV420P};
    case VideoFormat::mp4:
      return {"mp4", "libx264", "aac", AV_PIX_FMT_YUV420P};
    case VideoFormat::webp:
      return {"webp", "libwebp_anim", nullptr, AV_PIX_FMT_YUV420P};
    case VideoFormat::apng:
      return {"apng", "apng", nullptr, AV_PIX_FMT_RGB24};
  }
  return {};
}

std::string describe(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

// avcodec_free_context wants a pointer's address and nulls it; here that is the by-value
// parameter. The frame and packet deleters work alike.
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerDeleter {
  void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Scaler = std::unique_ptr<SwsContext, ScalerDeleter>;

// hardware_concurrency may return 0 when it cannot tell, which becomes 1 thread; 16 cores are held
// to 8.
int encoderThreads() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

const AVCodec* findEncoder(const char* name, std::string_view ending) {
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) {
    throw VideoUnavailable("this build of libavcodec has no " + std::string(name) +
                           " encoder, which ." + std::string(ending) + " files need");
  }
  return codec;
}

// The sample format to hand the sound encoder: 16-bit as rendered where it takes that, else
// floats (mono, so planar and packed are alike).
AVSampleFormat soundFormatFor(const AVCodec& codec) {
  // Two passes, so that 16-bit wins wherever it stands in the list: {FLT, S16} gives S16. A null
  // list falls through both loops to NONE, which openSound refuses.
  for (const AVSampleFormat* f = codec.sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f)
    if (*f == AV_SAMPLE_FMT_S16) return *f;
  for (const AVSampleFormat* f = codec.sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f)
    if (*f == AV_SAMPLE_FMT_FLT || *f == AV_SAMPLE_FMT_FLTP) return *f;
  return AV_SAMPLE_FMT_NONE;
}

}  // namespace

// Holds one video from its unfinished file to its final name. The constructor opens encoders,
// streams and container; addFrame and addSamples then feed encode(), which passes finished packets
// to the muxer; finish() drains the encoders and commits the file. Time is kept by two running
// counts, of frames and of samples, so picture and sound stay in step only if the caller supplies
// both without gaps. Nothing can be added after finish().
struct VideoEncoder::Impl {
  Impl(const std::string& finalPath, VideoFormat videoFormat, VideoSize videoSize,
       ExistingFile existingFile)
      : path(finalPath), existing(existingFile), format(videoFormat), size(videoSize) {
    av_log_set_level(AV_LOG_ERROR);  // the libraries' chatter is not for the user
    const Codecs codecs = codecsFor(format);
    const std::string ending = codecs.container;
    // Encoders and container are looked up before makeTemporaryFile(), so a format this build
    // cannot write fails without creating a file.
    const AVCodec* pictureCodec = findEncoder(codecs.picture, ending);
    const AVCodec* soundCodec =
        codecs.sound != nullptr ? findEncoder(codecs.sound, ending) : nullptr;
    const AVOutputFormat* container = av_guess_format(codecs.container, nullptr, nullptr);
    if (container == nullptr) {
      throw VideoUnavailable("this build of libavformat cannot write " + ending + " files");
    }
    makeTemporaryFile();
    // A constructor that throws does not get its destructor run, so the raw `output` must be
    // released here by hand.
    try {
      if (avformat_alloc_output_context2(&output, container, nullptr, temporaryPath.c_str()) < 0) {
        fail("cannot set up the file", AVERROR(ENOMEM));
      }
      // Both streams have to exist before the header is written; the picture's is added first and
      // gets index 0.
      openPicture(*pictureCodec, codecs.pixels, *container);
      if (soundCodec != nullptr) openSound(*soundCodec, *container);
      check(avio_open(&output->pb, temporaryPath.c_str(), AVIO_FLAG_WRITE), "cannot open");
      AVDictionary* muxerOptions = nullptr;
      // Puts the MP4's index ahead of its media data, so that playback can begin before the whole
      // file has arrived.
      if (format == VideoFormat::mp4) av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
      // Zero means repeat for ever, here and for APNG's "plays".
      if (format == VideoFormat::webp) av_dict_set(&muxerOptions, "loop", "0", 0);
      if (format == VideoFormat::apng) av_dict_set(&muxerOptions, "plays", "0", 0);
      // This may replace the streams' time bases with ones the container can store, which is why
      // encode() rescales each packet. The dictionary is freed before the result is checked, since
      // check() may throw.
      const int written = avformat_write_header(output, &muxerOptions);
      av_dict_free(&muxerOptions);
      check(written, "cannot start");
      packet.reset(av_packet_alloc());
    } catch (...) {
      discard();
      throw;
    }
  }

  // After finish() or a failed constructor there is nothing left to release: discard() can run
  // twice.
  ~Impl() { discard(); }

  // libavformat writes the unfinished file by its name, and reopens it so to move an MP4's index.
  void makeTemporaryFile() {
    // Output file errors are turned into VideoWriteError, the type that check() and fail() throw
    // too.
    try {
      // A file to be kept is never looked at: the name is taken only when the video is whole.
      if (existing == ExistingFile::kept) {
        file.emplace(common::OutputFile::newFileBeside(path));
      } else {
        file.emplace(path, common::Streams::refused);
      }
      temporaryPath = file->unfinishedPath();
    } catch (const common::OutputFileError& error) {
      throw VideoWriteError(error.what());
    }
  }

  void openPicture(const AVCodec& codec, AVPixelFormat pixels, const AVOutputFormat& container) {
    picture.reset(avcodec_alloc_context3(&codec));
    AVCodecContext& c = *picture;
    c.width = size.width;
    c.height = size.height;
    // One tick is one frame, so a frame's timestamp is simply its number.
    c.time_base = AVRational{1, kVideoFramesPerSecond};
    c.framerate = AVRational{kVideoFramesPerSecond, 1};
    c.pix_fmt = pixels;
    c.gop_size = kKeyframeEveryFrames;
    c.thread_count = encoderThreads();
    // Square pixels: scaling to `size` has already given the picture its shape, and a player must
    // not stretch it again.
    c.sample_aspect_ratio = AVRational{1, 1};
    if (pixels == AV_PIX_FMT_YUV420P) {
      c.colorspace = AVCOL_SPC_SMPTE170M;  // what libswscale converts to by default
      c.color_primaries = AVCOL_PRI_SMPTE170M;
      c.color_trc = AVCOL_TRC_SMPTE170M;
      c.color_range = AVCOL_RANGE_MPEG;
    }
    // Such containers store the codec's headers once, in their own header. The flag must be set
    // before the encoder is opened, which is when it produces them.
    if (container.flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (format == VideoFormat::webm) {
      // The encoder's fastest, at a constant quality: a bit rate cap starves the frames where
      // the whole ground changes colour.
      av_dict_set(&options, "deadline", "realtime", 0);
      av_dict_set(&options, "cpu-used", "8", 0);
      av_dict_set(&options, "row-mt", "1", 0);
      av_dict_set(&options, "crf", kWebmQuality, 0);
      // With a bit rate of zero, crf alone governs VP9's quality; any other rate would act as a
      // limit on it.
      av_dict_set(&options, "b", "0", 0);
    } else if (format == VideoFormat::webp) {
      av_dict_set(&options, "quality", "50", 0);  // small enough for a page
    } else if (format == VideoFormat::mp4) {
      av_dict_set(&options, "preset", "veryfast", 0);
      av_dict_set(&options, "crf", kMp4Quality, 0);
      av_dict_set(&options, "tune", "animation", 0);
    }
    // The call takes the options it knows out of the dictionary and leaves the rest, so what
    // remains still has to be freed, and before check() can throw.
    const int opened = avcodec_open2(&c, &codec, &options);
    av_dict_free(&options);
    check(opened, std::string("cannot open the ") + codec.name + " encoder for");
    // Only an opened encoder has its final parameters and headers to copy into the stream.
    pictureStream = newStream(c);

    frame.reset(av_frame_alloc());
    frame->format = pixels;
    frame->width = size.width;
    frame->height = size.height;
    check(av_frame_get_buffer(frame.get(), 0), "out of memory for");
    // Changes size and pixel format in one step. SWS_AREA averages the source pixels that each
    // output pixel covers.
    scaler.reset(sws_getContext(kScreenWidth, kScreenHeight, AV_PIX_FMT_RGB24, size.width,
                                size.height, pixels, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler) fail("cannot scale the picture for", AVERROR(EINVAL));
  }

  void openSound(const AVCodec& codec, const AVOutputFormat& container) {
    const AVSampleFormat sampleFormat = soundFormatFor(codec);
    if (sampleFormat == AV_SAMPLE_FMT_NONE) {
      throw VideoUnavailable(std::string("the ") + codec.name + " encoder takes no usable samples");
    }
    sound.reset(avcodec_alloc_context3(&codec));
    AVCodecContext& c = *sound;
    c.sample_rate = ::sound::kSampleRateHz;
    c.sample_fmt = sampleFormat;
    av_channel_layout_default(&c.ch_layout, 1);
    c.bit_rate = kAudioBitsPerSecond;
    c.time_base = AVRational{1, ::sound::kSampleRateHz};
    if (container.flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(&c, &codec, nullptr),
          std::string("cannot open the ") + codec.name + " encoder for");
    soundStream = newStream(c);
    // A frame_size of 0 means that the encoder takes any number of samples; it then gets a
    // fiftieth of a second at a time.
    soundFrameSamples = c.frame_size > 0 ? c.frame_size : ::sound::kSampleRateHz / 50;
    soundFrame.reset(av_frame_alloc());
    soundFrame->format = sampleFormat;
    soundFrame->nb_samples = soundFrameSamples;
    soundFrame->sample_rate = c.sample_rate;
    check(av_channel_layout_copy(&soundFrame->ch_layout, &c.ch_layout), "out of memory for");
    // The buffer is sized for a full frame; encodeSamples() may use less of it, never more.
    check(av_frame_get_buffer(soundFrame.get(), 0), "out of memory for");
  }

  // The stream belongs to `output` and is freed with it, so the pointer must not be used after
  // discard().
  AVStream* newStream(const AVCodecContext& context) {
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (stream == nullptr) fail("cannot add a stream to", AVERROR(ENOMEM));
    check(avcodec_parameters_from_context(stream->codecpar, &context), "cannot describe");
    stream->time_base = context.time_base;
    stream->avg_frame_rate = context.framerate;
    return stream;
  }

  // `rgb` must hold the whole screen at three bytes a pixel. For an unchanged screen the last
  // conversion is reused, except on the first call, when there is none yet.
  void addFrame(std::span<const std::uint8_t> rgb, bool sameAsLast) {
    if (!sameAsLast || !converted) {
      // The encoder may still hold a reference to this buffer from an earlier frame. If so, this
      // gives the frame a buffer of its own, so that frames not yet encoded keep their picture.
      check(av_frame_make_writable(frame.get()), "out of memory for");
      const std::uint8_t* source[] = {rgb.data()};
      const int sourceStride[] = {kScreenWidth * 3};
      sws_scale(scaler.get(), source, sourceStride, 0, kScreenHeight, frame->data, frame->linesize);
      converted = true;
    }
    // A repeated picture is also numbered and encoded, so frame 90 is shown at 1.5 s however many
    // before it were the same.
    frame->pts = framesWritten++;
    encode(*picture, pictureStream, frame.get());
  }

  // Collects samples until they fill whole encoder frames. With frames of 960, 2000 pending
  // samples give two frames and leave 80 for the next call.
  void addSamples(std::span<const std::int16_t> samples) {
    if (!sound) return;
    pendingSamples.insert(pendingSamples.end(), samples.begin(), samples.end());
    std::size_t used = 0;
    while (pendingSamples.size() - used >= static_cast<std::size_t>(soundFrameSamples)) {
      encodeSamples(std::span(pendingSamples).subspan(used, soundFrameSamples));
      used += static_cast<std::size_t>(soundFrameSamples);
    }
    pendingSamples.erase(pendingSamples.begin(),
                         pendingSamples.begin() + static_cast<std::ptrdiff_t>(used));
  }

  // Takes at most soundFrameSamples samples; only finish() may pass fewer.
  void encodeSamples(std::span<const std::int16_t> samples) {
    check(av_frame_make_writable(soundFrame.get()), "out of memory for");
    soundFrame->nb_samples = static_cast<int>(samples.size());
    if (soundFrame->format == AV_SAMPLE_FMT_S16) {
      std::copy(samples.begin(), samples.end(),
                reinterpret_cast<std::int16_t*>(soundFrame->data[0]));
    } else {
      auto* out = reinterpret_cast<float*>(soundFrame->data[0]);
      for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = sound::sampleAsFloat(samples[i]);
    }
    // The timestamp is the index of the frame's first sample, so each frame starts exactly where
    // the one before ended.
    soundFrame->pts = samplesWritten;
    samplesWritten += static_cast<std::int64_t>(samples.size());
    encode(*sound, soundStream, soundFrame.get());
  }

  // Sends one frame (null: the end) and writes every packet the encoder has ready.
  void encode(AVCodecContext& context, AVStream* stream, const AVFrame* input) {
    // The loop below empties the encoder after every send, so it has room for the next input and
    // EAGAIN is not expected here.
    check(avcodec_send_frame(&context, input), "cannot encode");
    while (true) {
      const int received = avcodec_receive_packet(&context, packet.get());
      // Both codes are negative but no failure, so they are tested before check(): EAGAIN asks for
      // more input, EOF follows the null frame once all packets are out.
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
      check(received, "cannot encode");
      // With a stream time base of 1/1000, for instance, frame 3 of 60 a second goes from tick 3
      // to tick 50.
      av_packet_rescale_ts(packet.get(), context.time_base, stream->time_base);
      packet->stream_index = stream->index;
      // The muxer holds packets back until it can order them across streams. It takes over the
      // packet's data and leaves it blank, so one packet serves for all.
      check(av_interleaved_write_frame(output, packet.get()), "cannot write");
    }
  }

  void finish() {
    if (sound) {
      if (!pendingSamples.empty()) {
        // The last frame may be short where the encoder allows it; else silence fills it.
        if (!(sound->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
          // With frames of 960 and 80 samples left, 880 zeros are added.
          pendingSamples.resize(static_cast<std::size_t>(soundFrameSamples), 0);
        }
        encodeSamples(pendingSamples);
        pendingSamples.clear();
      }
      encode(*sound, soundStream, nullptr);
    }
    encode(*picture, pictureStream, nullptr);
    // Also writes the packets still held back for interleaving, so both encoders must have been
    // drained first.
    check(av_write_trailer(output), "cannot finish");
    // Errors from buffered writes can surface only here; checking before the commit keeps an
    // incomplete file from getting the final name. It also nulls `pb`, so discard() does not close
    // it again.
    check(avio_closep(&output->pb), "cannot write");
    try {
      if (existing == ExistingFile::kept) {
        // The name taken may differ from the one asked for, and path() then reports the new one.
        path = common::commitUnderFreeName(*file, path).string();
      } else {
        file->commit();
      }
    } catch (const common::OutputFileError& error) {
      throw VideoWriteError(error.what());
    }
    discard();
  }

  // Frees everything, and removes the temporary file unless finish() named it.
  void discard() {
    if (output != nullptr) {
      // avformat_free_context does not close the file, so that comes first. The result is ignored:
      // on this path the file is being given up.
      if (output->pb != nullptr) avio_closep(&output->pb);
      avformat_free_context(output);
      output = nullptr;
    }
    file.reset();  // removes the unfinished file unless commit() named it
  }

  void check(int result, const std::string& doing) {
    if (result < 0) fail(doing, result);
  }
  // `doing` must read on into the file's name, as in "cannot write 'clip.webm': No space left on
  // device". The name is the target's, not the unfinished file's.
  [[noreturn]] void fail(const std::string& doing, int error) {
    throw VideoWriteError(doing + " '" + path + "': " + describe(error));
  }

  std::string path;
  ExistingFile existing;
  // Empty until the encoders have been found, and again after discard().
  std::optional<common::OutputFile> file;
  std::string temporaryPath;
  VideoFormat format;
  VideoSize size;
  AVFormatContext* output = nullptr;
  CodecContext picture;
  // Null for a format without sound; addSamples() and finish() test this.
  CodecContext sound;
  AVStream* pictureStream = nullptr;
  AVStream* soundStream = nullptr;
  Scaler scaler;
  Frame frame;
  Frame soundFrame;
  Packet packet;
  bool converted = false;
  int soundFrameSamples = 0;
  // Holds less than one encoder frame between calls.
  std::vector<std::int16_t> pendingSamples;
  // Also the next frame's timestamp.
  std::int64_t framesWritten = 0;
  std::int64_t samplesWritten = 0;
};

VideoEncoder::VideoEncoder(const std::string& path, VideoFormat format, VideoSize size,
                           ExistingFile existing)
    : impl_(std::make_unique<Impl>(path, format, size, existing)) {}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::addFrame(std::span<const std::uint8_t> screenRgb, bool sameAsLast) {
  impl_->addFrame(screenRgb, sameAsLast);
}

void VideoEncoder::addSamples(std::span<const std::int16_t> samples) {
  impl_->addSamples(samples);
}

void VideoEncoder::finish() {
  impl_->finish();
}

std::int64_t VideoEncoder::framesWritten() const {
  return impl_->framesWritten;
}

const std::string& VideoEncoder::path() const {
  return impl_->path;
}

}  // namespace host::video
