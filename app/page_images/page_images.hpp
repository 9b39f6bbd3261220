// Preparation of a photographed or imported page.
//
// One pure operation: the bytes of a page image in, the verified original with
// its media type and stored pixel size and eight JPEG derivatives out (for each
// quarter turn of the upright page, a thumbnail and a preview). It reads no
// file, touches no database and holds no shared state, so any thread may run
// it; the service runs one at a time, on a blocking worker.
//
// Whatever the file claims is checked against hard limits before any pixel is
// decoded: 20 MiB of input, a signature of PNG, JPEG or WebP (HEIF and every
// other format refused), no animation, 40,000,000 pixels, 256 MiB of decoder
// memory. A file that holds less than it claims fails in the decoder and
// nothing of it survives.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/error.hpp"

namespace lumaro::page_images {

using Bytes = std::vector<std::uint8_t>;

// The bytes as text, for digests.
inline std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// One encoded image.
struct PreparedAsset {
  Bytes bytes;  // a complete JPEG file
  std::string mime = "image/jpeg";
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Derivative {
  std::uint8_t quarter_turns = 0;  // clockwise, applied to the upright page
  std::string purpose;             // "thumbnail" or "preview"
  PreparedAsset asset;
};

struct PreparedImage {
  Bytes original;  // the input, unchanged
  std::string mime;  // from the file's signature: "image/png", "image/jpeg" or "image/webp"
  std::uint32_t width = 0;   // as stored, before any orientation
  std::uint32_t height = 0;
  // Always eight: (0, thumbnail), (0, preview), (1, thumbnail) ... (3, preview).
  std::vector<Derivative> derivatives;
};

// A decoded 8-bit RGB image, rows top to bottom without padding.
struct Rgb {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes pixels;
};

// The whole preparation; takes the bytes over (they come back as `original`).
app::Result<PreparedImage> prepare(Bytes bytes);

// Encodes an RGB image as JPEG at `quality` (1 to 100).
app::Result<PreparedAsset> jpeg(const Rgb& image, std::uint8_t quality);

// The limits, named for the tests and the benchmark.
inline constexpr std::size_t kMaxInput = 20'971'520;
inline constexpr std::uint64_t kMaxPixels = 40'000'000;
inline constexpr std::uint64_t kMaxDecoderMemory = 268'435'456;
inline constexpr std::uint32_t kMaxSide = 40'000'000;
inline constexpr std::uint32_t kWorkingSide = 3072;
inline constexpr std::uint32_t kThumbnailSide = 384;
inline constexpr std::size_t kPreviewBytes = 1'400'000;

}  // namespace lumaro::page_images
