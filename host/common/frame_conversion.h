// The screen's attributes turned into 32-bit pixels (0x00RRGGBB) through the palette and resampled
// to the picture's size. Both ways an output pixel blends the source pixels it covers by how much
// of it each covers: magnified, that is a source pixel's own colour everywhere but at most one
// blended pixel at each edge between source pixels, so rows stay even to the eye and text crisp
// at any size, and a pixel looks the same wherever it stands.
//
// Header-only and free of SDL so that the benchmarks can time it without a window.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/common/screen_colours.h"
#include "services/palette.h"
#include "services/screen.h"

namespace host::common {

// How each of `outputCount` output pixels covers `sourceCount` source pixels laid over the same
// span: the source pixels it overlaps, each weighted by the share of the output pixel it covers,
// in 256ths. Magnified, an output pixel covers at most two neighbours, so an edge between source
// pixels softens into one blended pixel and every other pixel is a source pixel's own.
struct AreaTaps {
  static constexpr std::uint32_t kWeightOne = 256;
  struct Tap {
    std::uint16_t source;
    std::uint16_t weight;
  };
  std::vector<std::uint32_t> firstTap;  // taps of output j: [firstTap[j], firstTap[j + 1])
  std::vector<Tap> taps;
};

inline AreaTaps areaTaps(int sourceCount, int outputCount) {
  assert(sourceCount > 0 && outputCount > 0);
  AreaTaps area;
  const std::int64_t sources = sourceCount;
  const std::int64_t outputs = outputCount;
  area.firstTap.reserve(static_cast<std::size_t>(outputCount) + 1);
  // In units of 1/outputs of a source pixel, output j spans [j * sources, (j+1) * sources)
  // and source pixel s spans [s * outputs, (s+1) * outputs).
  for (std::int64_t j = 0; j < outputs; ++j) {
    area.firstTap.push_back(static_cast<std::uint32_t>(area.taps.size()));
    const std::int64_t begin = j * sources;
    const std::int64_t end = begin + sources;
    std::int64_t covered = 0;
    std::uint32_t weightGiven = 0;
    for (std::int64_t source = begin / outputs; source * outputs < end; ++source) {
      const std::int64_t overlap =
          std::min(end, (source + 1) * outputs) - std::max(begin, source * outputs);
      covered += overlap;
      // Cumulative rounding: the weights of one output pixel sum to exactly kWeightOne.
      const auto weightSoFar =
          static_cast<std::uint32_t>((covered * AreaTaps::kWeightOne + sources / 2) / sources);
      if (weightSoFar > weightGiven) {
        area.taps.push_back(AreaTaps::Tap{static_cast<std::uint16_t>(source),
                                          static_cast<std::uint16_t>(weightSoFar - weightGiven)});
        weightGiven = weightSoFar;
      }
    }
  }
  area.firstTap.push_back(static_cast<std::uint32_t>(area.taps.size()));
  return area;
}

// Two packed colours blended, `leftWeight` 256ths of the first.
inline std::uint32_t blendRgb(std::uint32_t left, std::uint32_t right, std::uint32_t leftWeight) {
  const std::uint32_t rightWeight = AreaTaps::kWeightOne - leftWeight;
  const std::uint32_t redBlue = (left & 0xFF00FFu) * leftWeight + (right & 0xFF00FFu) * rightWeight;
  const std::uint32_t green = (left & 0x00FF00u) * leftWeight + (right & 0x00FF00u) * rightWeight;
  return ((redBlue >> 8) & 0xFF00FFu) | ((green >> 8) & 0x00FF00u);
}

// The colours of taps [tap, last) blended by their weights: red and blue, then green, in one
// multiply each.
template <typename ColourOf>
std::uint32_t blendTaps(const AreaTaps::Tap* tap, const AreaTaps::Tap* last, ColourOf colourOf) {
  std::uint32_t redBlue = 0;
  std::uint32_t green = 0;
  for (; tap != last; ++tap) {
    const std::uint32_t colour = colourOf(tap->source);
    redBlue += (colour & 0xFF00FFu) * tap->weight;
    green += (colour & 0x00FF00u) * tap->weight;
  }
  return ((redBlue >> 8) & 0xFF00FFu) | ((green >> 8) & 0x00FF00u);
}

class ColumnSampler {
 public:
  static constexpr std::uint32_t kWeightOne = AreaTaps::kWeightOne;

  explicit ColumnSampler(int outputWidth)
      : outputWidth_(outputWidth), columns_(areaTaps(services::kScreenWidth, outputWidth)) {
    buildPairs();
  }

  int outputWidth() const { return outputWidth_; }

  // One source row of 640 attributes into outputWidth() pixels.
  void convertRow(const std::uint8_t* attributes, const PaletteColours& colours,
                  std::uint32_t* out) const {
    if (!pairs_.empty()) {
      // Magnified: every output pixel blends two neighbouring columns; on the game's screens
      // they are mostly alike.
      for (std::size_t j = 0; j < pairs_.size(); ++j) {
        const Pair pair = pairs_[j];
        const std::uint8_t leftAttribute = attributes[pair.left];
        const std::uint8_t rightAttribute = attributes[pair.left + 1];
        const std::uint32_t left = colours[leftAttribute & 0x0F];
        if (leftAttribute == rightAttribute) {
          out[j] = left;
          continue;
        }
        out[j] = blendRgb(left, colours[rightAttribute & 0x0F], pair.leftWeight);
      }
      return;
    }
    const AreaTaps::Tap* taps = columns_.taps.data();
    for (std::size_t j = 0; j < static_cast<std::size_t>(outputWidth_); ++j) {
      const AreaTaps::Tap* tap = taps + columns_.firstTap[j];
      const AreaTaps::Tap* const last = taps + columns_.firstTap[j + 1];
      const std::uint8_t firstAttribute = attributes[tap->source];
      if (last - tap == 1 || (last - tap == 2 && attributes[tap[1].source] == firstAttribute)) {
        out[j] = colours[firstAttribute & 0x0F];
        continue;
      }
      out[j] = blendTaps(tap, last,
                         [&](std::uint16_t column) { return colours[attributes[column] & 0x0F]; });
    }
  }

 private:
  // Output column as a blend of source columns `left` and `left + 1`.
  struct Pair {
    std::uint16_t left;
    std::uint16_t leftWeight;
  };

  // Where no output pixel covers more than two columns (the picture at least as wide as the
  // screen), the taps as pairs of neighbours.
  void buildPairs() {
    std::vector<Pair> pairs;
    pairs.reserve(static_cast<std::size_t>(outputWidth_));
    for (std::size_t j = 0; j < static_cast<std::size_t>(outputWidth_); ++j) {
      const std::uint32_t count = columns_.firstTap[j + 1] - columns_.firstTap[j];
      const AreaTaps::Tap& first = columns_.taps[columns_.firstTap[j]];
      if (count == 2 && columns_.taps[columns_.firstTap[j] + 1].source == first.source + 1) {
        pairs.push_back(Pair{first.source, first.weight});
      } else if (count == 1 && first.source + 1 < services::kScreenWidth) {
        pairs.push_back(Pair{first.source, static_cast<std::uint16_t>(kWeightOne)});
      } else if (count == 1) {
        pairs.push_back(Pair{static_cast<std::uint16_t>(first.source - 1), 0});
      } else {
        return;  // minified: the general taps it is
      }
    }
    pairs_ = std::move(pairs);
  }

  int outputWidth_;
  AreaTaps columns_;         // the source columns that each output column covers
  std::vector<Pair> pairs_;  // empty when some output pixel covers more than two columns
};

// The screen at the picture's width and its own 350 rows: its columns scaled, its rows not. Keeps
// the converted rows between frames and converts again only the rows that changed:
// those whose attributes differ from the last frame's, or that hold an attribute whose colour
// changed. While a game is played most frames change the ground's colours and a few sky rows.
class ColumnScaler {
 public:
  explicit ColumnScaler(int outputWidth)
      : sampler_(outputWidth),
        converted_(static_cast<std::size_t>(outputWidth) * services::kScreenHeight) {}

  int outputWidth() const { return sampler_.outputWidth(); }
  // 350 rows of outputWidth() pixels, one after the other.
  std::span<const std::uint32_t> pixels() const { return converted_; }

  struct RowRange {
    int first = 0;
    int end = 0;  // one past the last changed row; first == end when none changed
  };

  RowRange update(std::span<const std::uint8_t> attributes, const services::Palette& palette) {
    assert(attributes.size() == attributes_.size());
    const PaletteColours colours = paletteColours(palette);
    std::uint16_t recoloured = 0;  // attributes whose colour changed
    for (std::size_t a = 0; a < colours.size(); ++a) {
      if (!valid_ || colours[a] != colours_[a]) recoloured |= static_cast<std::uint16_t>(1u << a);
    }
    RowRange changed{services::kScreenHeight, 0};
    const auto width = static_cast<std::size_t>(sampler_.outputWidth());
    for (std::size_t row = 0; row < services::kScreenHeight; ++row) {
      const std::uint8_t* source = attributes.data() + row * services::kScreenWidth;
      std::uint8_t* kept = attributes_.data() + row * services::kScreenWidth;
      const bool sameAttributes =
          valid_ && std::equal(source, source + services::kScreenWidth, kept);
      if (sameAttributes && (rowAttributes_[row] & recoloured) == 0) continue;
      if (!sameAttributes) {
        std::copy(source, source + services::kScreenWidth, kept);
        std::uint16_t present = 0;
        for (std::size_t x = 0; x < services::kScreenWidth; ++x) {
          present |= static_cast<std::uint16_t>(1u << (source[x] & 0x0F));
        }
        rowAttributes_[row] = present;
      }
      sampler_.convertRow(source, colours, converted_.data() + row * width);
      changed.first = std::min(changed.first, static_cast<int>(row));
      changed.end = static_cast<int>(row) + 1;
    }
    if (changed.first > changed.end) changed.first = changed.end;
    colours_ = colours;
    valid_ = true;
    return changed;
  }

 private:
  ColumnSampler sampler_;
  std::vector<std::uint32_t> converted_;
  std::array<std::uint8_t, services::kScreenWidth * services::kScreenHeight> attributes_{};
  std::array<std::uint16_t, services::kScreenHeight> rowAttributes_{};  // a bit per attribute
  PaletteColours colours_{};
  bool valid_ = false;
};

// The whole picture at any size: a ColumnScaler's rows, then the rows blended as the columns
// are. Keeps the converted rows between frames; update() says which picture rows must be drawn
// again, writeRows() draws them wherever the caller wants them (a locked texture, an image).
class PictureScaler {
 public:
  PictureScaler(int width, int height)
      : columns_(width), rows_(areaTaps(services::kScreenHeight, height)), height_(height) {}

  int width() const { return columns_.outputWidth(); }
  int height() const { return height_; }

  // The picture rows that changed with this frame.
  ColumnScaler::RowRange update(std::span<const std::uint8_t> attributes,
                                const services::Palette& palette) {
    const ColumnScaler::RowRange source = columns_.update(attributes, palette);
    ColumnScaler::RowRange changed{0, 0};
    if (source.first == source.end) return changed;
    int row = 0;
    while (row < height_ && lastSourceOf(row) < source.first)
      ++row;
    changed.first = row;
    while (row < height_ && firstSourceOf(row) < source.end)
      ++row;
    changed.end = row;
    return changed;
  }

  // Picture rows [rows.first, rows.end) into `out`, which holds row rows.first, `pitchPixels`
  // apart.
  void writeRows(ColumnScaler::RowRange rows, std::uint32_t* out, std::size_t pitchPixels) const {
    const auto width = static_cast<std::size_t>(columns_.outputWidth());
    const std::uint32_t* converted = columns_.pixels().data();
    for (int row = rows.first; row < rows.end; ++row, out += pitchPixels) {
      const AreaTaps::Tap* tap = rows_.taps.data() + rows_.firstTap[static_cast<std::size_t>(row)];
      const AreaTaps::Tap* const last =
          rows_.taps.data() + rows_.firstTap[static_cast<std::size_t>(row) + 1];
      const std::uint32_t* first = converted + tap->source * width;
      if (last - tap == 1) {
        std::copy(first, first + width, out);
      } else if (last - tap == 2) {
        // The one row at an edge between two screen rows: a blend where they differ.
        const std::uint32_t* second = converted + tap[1].source * width;
        const std::uint32_t firstWeight = tap->weight;
        for (std::size_t x = 0; x < width; ++x) {
          out[x] = first[x] == second[x] ? first[x] : blendRgb(first[x], second[x], firstWeight);
        }
      } else {
        // Smaller than the screen: several rows in each.
        for (std::size_t x = 0; x < width; ++x) {
          out[x] = blendTaps(tap, last,
                             [&](std::uint16_t source) { return converted[source * width + x]; });
        }
      }
    }
  }

 private:
  int firstSourceOf(int row) const {
    return rows_.taps[rows_.firstTap[static_cast<std::size_t>(row)]].source;
  }
  int lastSourceOf(int row) const {
    return rows_.taps[rows_.firstTap[static_cast<std::size_t>(row) + 1] - 1].source;
  }

  ColumnScaler columns_;
  AreaTaps rows_;
  int height_;
};

}  // namespace host::common
