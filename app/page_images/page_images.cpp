// Page image preparation: recognise, check, decode, turn upright, reduce,
// flatten onto white, and encode the eight derivatives.
//
// Decoders: libjpeg-turbo, libpng and libwebp; the
// EXIF orientation is read with libexif from the JPEG's APP1 segment, a PNG's
// eXIf chunk or a WebP's EXIF chunk. The libjpeg error paths use setjmp and
// longjmp: every function that calls setjmp keeps its C++ objects outside the
// jump (the context structs below are plain data owned by the caller).
#include "app/page_images/page_images.hpp"

#include "core/support/result.hpp"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libjpeg's header needs FILE and size_t declared first.
#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace lumaro::page_images {
namespace {

using model::AppError;

AppError too_large() { return AppError("image_limit", "Use an image of at most 20 MiB."); }
AppError heic() {
  return AppError("image_invalid", "HEIC decoding is available on the Mac and the iPhone. Use JPEG, PNG or WebP here.");
}
AppError unsupported() { return AppError("image_invalid", "Choose a JPEG, PNG, WebP or HEIC image."); }
AppError animated() { return AppError("image_invalid", "Choose a still image rather than an animation."); }
AppError undecodable() { return AppError("image_invalid", "This image could not be decoded."); }
AppError too_many_pixels() { return AppError("image_limit", "Use an image of at most 40 megapixels."); }
AppError bad_orientation() { return AppError("image_invalid", "This image has invalid orientation metadata."); }
AppError damaged() { return AppError("image_invalid", "This image is damaged or exceeds the decoding limit."); }
AppError encoder_failed() { return AppError("image_invalid", "The image preview could not be prepared."); }
AppError preview_too_large() {
  return AppError("image_request_limit",
                  "This photograph needs a smaller extraction area. The original remains staged; choose a closer "
                  "photograph.");
}

enum class Format { Png, Jpeg, Webp };

// An RGBA image, 8 bits per channel.
struct Rgba {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes pixels;
};

bool starts(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
  return bytes.size() >= at + text.size() && std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

std::uint32_t big32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t little32(const std::uint8_t* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

bool heif(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || !starts(bytes, 4, "ftyp")) return false;
  for (std::string_view brand : {"mif1", "heic", "hevc", "heix", "hevx"}) {
    if (starts(bytes, 8, brand)) return true;
  }
  return false;
}

// The format told by the leading signature. Known formats other than the
// three are refused alike with unknown bytes.
std::optional<Format> format_of(std::span<const std::uint8_t> bytes) {
  if (starts(bytes, 0, "\x89PNG\r\n\x1a\n")) return Format::Png;
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return Format::Jpeg;
  if (starts(bytes, 0, "RIFF") && starts(bytes, 8, "WEBP")) return Format::Webp;
  return std::nullopt;
}

// The PNG chunk walk: refuses an animation ("acTL") and finds the eXIf chunk.
// A length that runs past the end stops the walk; the decoder judges the rest.
struct PngScan {
  bool animated = false;
  std::span<const std::uint8_t> exif;
};

PngScan scan_png(std::span<const std::uint8_t> bytes) {
  PngScan scan;
  std::size_t at = 8;
  while (bytes.size() - at >= 8) {
    const std::uint32_t length = big32(bytes.data() + at);
    if (starts(bytes, at + 4, "acTL")) {
      scan.animated = true;
      return scan;
    }
    if (starts(bytes, at + 4, "eXIf") && bytes.size() - at - 8 >= length)
      scan.exif = bytes.subspan(at + 8, length);
    const std::uint64_t next = std::uint64_t{at} + 12 + length;
    if (next > bytes.size()) break;
    at = static_cast<std::size_t>(next);
  }
  return scan;
}

bool animated_webp(std::span<const std::uint8_t> bytes) {
  std::size_t at = 12;
  while (bytes.size() - at >= 8) {
    if (starts(bytes, at, "ANIM")) return true;
    const std::uint32_t size = little32(bytes.data() + at + 4);
    const std::uint64_t next = std::uint64_t{at} + 8 + size + (size & 1U);
    if (next > bytes.size()) break;
    at = static_cast<std::size_t>(next);
  }
  return false;
}

// ---- EXIF orientation ----------------------------------------------------

// The orientation held in EXIF data (a JPEG file, or a TIFF block that gets
// the "Exif" header put in front): none when there is no orientation tag,
// 1 to 8 when there is one, and a failure for any other value or form.
struct ExifFree {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

app::Result<std::optional<int>> exif_orientation(std::span<const std::uint8_t> data, bool tiff_block) {
  if (data.empty()) return std::optional<int>();
  Bytes framed;
  if (tiff_block) {
    static constexpr std::uint8_t kHeader[] = {'E', 'x', 'i', 'f', 0, 0};
    framed.assign(std::begin(kHeader), std::end(kHeader));
    framed.insert(framed.end(), data.begin(), data.end());
    data = framed;
  }
  std::unique_ptr<ExifData, ExifFree> exif(exif_data_new());
  if (!exif) return std::unexpected(bad_orientation());
  // Only the tags are wanted; the maker notes and the checks that rewrite
  // tags are left alone.
  exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_set_option(exif.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
  exif_data_load_data(exif.get(), data.data(), static_cast<unsigned int>(data.size()));
  ExifEntry* entry = exif_data_get_entry(exif.get(), EXIF_TAG_ORIENTATION);
  if (entry == nullptr) return std::optional<int>();
  if (entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->data == nullptr || entry->size < 2)
    return std::unexpected(bad_orientation());
  const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
  if (value < 1 || value > 8) return std::unexpected(bad_orientation());
  return std::optional<int>(value);
}

// ---- JPEG ----------------------------------------------------------------

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  int warnings;
};

[[noreturn]] void jpeg_fail(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  std::longjmp(failure->jump, 1);
}

// Warnings (a premature end of data, corrupt entropy codes) are counted and
// never printed; trace messages are dropped.
void jpeg_message(j_common_ptr info, int level) {
  if (level < 0) reinterpret_cast<JpegFailure*>(info->err)->warnings += 1;
}

struct JpegDecoder {
  jpeg_decompress_struct info;
  JpegFailure failure;
  bool created = false;
};

// Creates the decoder and reads the header under the memory limit; false when
// the header cannot be read.
bool jpeg_open(JpegDecoder& decoder, std::span<const std::uint8_t> bytes) {
  decoder.info.err = jpeg_std_error(&decoder.failure.manager);
  decoder.failure.manager.error_exit = jpeg_fail;
  decoder.failure.manager.emit_message = jpeg_message;
  decoder.failure.warnings = 0;
  if (setjmp(decoder.failure.jump) != 0) return false;
  jpeg_create_decompress(&decoder.info);
  decoder.created = true;
  decoder.info.mem->max_memory_to_use = static_cast<long>(kMaxDecoderMemory);
  jpeg_mem_src(&decoder.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  return jpeg_read_header(&decoder.info, TRUE) == JPEG_HEADER_OK;
}

// Decodes every scanline as RGBA into `pixels` (sized by the caller); false on
// any error or warning.
bool jpeg_decode(JpegDecoder& decoder, std::uint8_t* pixels, std::size_t stride) {
  if (setjmp(decoder.failure.jump) != 0) return false;
  decoder.info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&decoder.info);
  while (decoder.info.output_scanline < decoder.info.output_height) {
    JSAMPROW row = pixels + std::size_t{decoder.info.output_scanline} * stride;
    jpeg_read_scanlines(&decoder.info, &row, 1);
  }
  jpeg_finish_decompress(&decoder.info);
  return decoder.failure.warnings == 0;
}

struct JpegDecoderHolder {
  JpegDecoder decoder{};
  ~JpegDecoderHolder() {
    if (decoder.created) jpeg_destroy_decompress(&decoder.info);
  }
};

struct JpegEncoder {
  jpeg_compress_struct info;
  JpegFailure failure;
  unsigned char* out;
  unsigned long size;
  bool created;
};

bool jpeg_encode(JpegEncoder& encoder, const Rgb& image, int quality) {
  encoder.info.err = jpeg_std_error(&encoder.failure.manager);
  encoder.failure.manager.error_exit = jpeg_fail;
  encoder.failure.manager.emit_message = jpeg_message;
  encoder.failure.warnings = 0;
  if (setjmp(encoder.failure.jump) != 0) return false;
  jpeg_create_compress(&encoder.info);
  encoder.created = true;
  jpeg_mem_dest(&encoder.info, &encoder.out, &encoder.size);
  encoder.info.image_width = image.width;
  encoder.info.image_height = image.height;
  encoder.info.input_components = 3;
  encoder.info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&encoder.info);
  jpeg_set_quality(&encoder.info, quality, TRUE);
  jpeg_start_compress(&encoder.info, TRUE);
  const std::size_t stride = std::size_t{image.width} * 3;
  while (encoder.info.next_scanline < encoder.info.image_height) {
    // libjpeg takes rows as non-const pointers but only reads them.
    JSAMPROW row = const_cast<std::uint8_t*>(image.pixels.data() + std::size_t{encoder.info.next_scanline} * stride);
    jpeg_write_scanlines(&encoder.info, &row, 1);
  }
  jpeg_finish_compress(&encoder.info);
  return true;
}

// ---- decoding by format --------------------------------------------------

// What the decoder reports before any pixel is decoded.
struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

app::Status check_pixels(const Header& header) {
  if (header.width == 0 || header.height == 0 ||
      std::uint64_t{header.width} * header.height > kMaxPixels)
    return std::unexpected(too_many_pixels());
  return {};
}

struct Decoded {
  Header header;
  std::optional<int> orientation;
  Rgba image;
};

app::Result<Decoded> decode_jpeg(std::span<const std::uint8_t> bytes) {
  JpegDecoderHolder holder;
  if (!jpeg_open(holder.decoder, bytes)) return std::unexpected(undecodable());
  Decoded out;
  out.header = {holder.decoder.info.image_width, holder.decoder.info.image_height};
  LUMARO_CHECK(check_pixels(out.header));
  out.orientation = LUMARO_TRY(exif_orientation(bytes, false));
  out.image.width = out.header.width;
  out.image.height = out.header.height;
  out.image.pixels.resize(std::size_t{out.header.width} * out.header.height * 4);
  if (!jpeg_decode(holder.decoder, out.image.pixels.data(), std::size_t{out.header.width} * 4))
    return std::unexpected(damaged());
  if (holder.decoder.info.output_width != out.header.width || holder.decoder.info.output_height != out.header.height)
    return std::unexpected(damaged());
  return out;
}

// ---- PNG -----------------------------------------------------------------

// The reader's own memory, counted against the decoding limit: each block
// carries its size in front of it.
struct PngMemory {
  std::uint64_t used = 0;
};
constexpr std::size_t kPngBlockHeader = alignof(std::max_align_t);

png_voidp png_allocate(png_structp png, png_alloc_size_t size) {
  auto* memory = static_cast<PngMemory*>(png_get_mem_ptr(png));
  if (size > kMaxDecoderMemory - memory->used) return nullptr;
  void* block = std::malloc(size + kPngBlockHeader);
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  memory->used += size;
  return static_cast<unsigned char*>(block) + kPngBlockHeader;
}

void png_release(png_structp png, png_voidp pointer) {
  if (pointer == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(pointer) - kPngBlockHeader;
  png_alloc_size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  static_cast<PngMemory*>(png_get_mem_ptr(png))->used -= size;
  std::free(block);
}

struct PngSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

void png_source_read(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->at) png_error(png, "truncated");
  std::memcpy(out, source->data + source->at, length);
  source->at += length;
}

[[noreturn]] void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings (a damaged ancillary chunk, which is skipped) are never printed.
void png_warn(png_structp, png_const_charp) {}

struct PngDecoder {
  png_structp png;
  png_infop info;
  PngMemory memory;
  PngSource source;
};

// Opens the reader with the decoding limits and reads the header; false when
// the header cannot be read. Text chunks are skipped unread, so that their
// compressed text is never unpacked.
bool png_open(PngDecoder& decoder, std::span<const std::uint8_t> bytes) {
  decoder.source = {bytes.data(), bytes.size(), 0};
  decoder.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_warn, &decoder.memory,
                                         png_allocate, png_release);
  if (decoder.png == nullptr) return false;
  if (setjmp(png_jmpbuf(decoder.png)) != 0) return false;
  decoder.info = png_create_info_struct(decoder.png);
  if (decoder.info == nullptr) return false;
  png_set_user_limits(decoder.png, kMaxSide, kMaxSide);
  static constexpr png_byte kText[] = "tEXt\0zTXt\0iTXt";
  png_set_keep_unknown_chunks(decoder.png, PNG_HANDLE_CHUNK_NEVER, kText, 3);
  png_set_read_fn(decoder.png, &decoder.source, png_source_read);
  png_read_info(decoder.png, decoder.info);
  return true;
}

// Decodes the whole image as 8-bit sRGB RGBA, straight alpha, into the rows
// the caller made; false on any error.
bool png_decode(PngDecoder& decoder, png_bytepp rows, std::size_t stride) {
  if (setjmp(png_jmpbuf(decoder.png)) != 0) return false;
  png_set_expand(decoder.png);
  png_set_scale_16(decoder.png);
  png_set_gray_to_rgb(decoder.png);
  png_set_add_alpha(decoder.png, 0xff, PNG_FILLER_AFTER);
  png_set_alpha_mode(decoder.png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  png_set_interlace_handling(decoder.png);
  png_read_update_info(decoder.png, decoder.info);
  if (png_get_rowbytes(decoder.png, decoder.info) != stride) return false;
  png_read_image(decoder.png, rows);
  png_read_end(decoder.png, nullptr);
  return true;
}

struct PngDecoderHolder {
  PngDecoder decoder{};
  ~PngDecoderHolder() {
    if (decoder.png != nullptr) png_destroy_read_struct(&decoder.png, decoder.info != nullptr ? &decoder.info : nullptr, nullptr);
  }
};

app::Result<Decoded> decode_png(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> exif) {
  PngDecoderHolder holder;
  if (!png_open(holder.decoder, bytes)) return std::unexpected(undecodable());
  Decoded out;
  out.header = {png_get_image_width(holder.decoder.png, holder.decoder.info),
                png_get_image_height(holder.decoder.png, holder.decoder.info)};
  LUMARO_CHECK(check_pixels(out.header));
  out.orientation = LUMARO_TRY(exif_orientation(exif, true));
  out.image.width = out.header.width;
  out.image.height = out.header.height;
  const std::size_t stride = std::size_t{out.header.width} * 4;
  out.image.pixels.resize(stride * out.header.height);
  std::vector<png_bytep> rows(out.header.height);
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = out.image.pixels.data() + y * stride;
  if (!png_decode(holder.decoder, rows.data(), stride)) return std::unexpected(damaged());
  return out;
}

struct DemuxFree {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};

app::Result<Decoded> decode_webp(std::span<const std::uint8_t> bytes) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK || features.width <= 0 ||
      features.height <= 0)
    return std::unexpected(undecodable());
  if (features.has_animation) return std::unexpected(animated());
  Decoded out;
  out.header = {static_cast<std::uint32_t>(features.width), static_cast<std::uint32_t>(features.height)};
  LUMARO_CHECK(check_pixels(out.header));

  WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPDemuxer, DemuxFree> demux(WebPDemux(&data));
  if (demux && (WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) != 0) {
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk) != 0) {
      auto orientation = exif_orientation({chunk.chunk.bytes, chunk.chunk.size}, true);
      WebPDemuxReleaseChunkIterator(&chunk);
      out.orientation = LUMARO_TRY(std::move(orientation));
    }
  }
  out.image.width = out.header.width;
  out.image.height = out.header.height;
  const std::size_t stride = std::size_t{out.header.width} * 4;
  out.image.pixels.resize(stride * out.header.height);
  if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.image.pixels.data(), out.image.pixels.size(),
                         static_cast<int>(stride)) == nullptr)
    return std::unexpected(damaged());
  return out;
}

// ---- pixel operations ----------------------------------------------------

// Where output pixel (x, y) of an image of `width` × `height` (the source
// size) comes from under an EXIF orientation, 1 to 8.
template <std::size_t Channels>
struct Oriented {
  static void apply(const Bytes& in, std::uint32_t w, std::uint32_t h, int orientation, Bytes& out,
                    std::uint32_t& ow, std::uint32_t& oh) {
    const bool swap = orientation >= 5;
    ow = swap ? h : w;
    oh = swap ? w : h;
    out.resize(std::size_t{ow} * oh * Channels);
    for (std::uint32_t y = 0; y < oh; ++y) {
      std::uint8_t* row = out.data() + std::size_t{y} * ow * Channels;
      for (std::uint32_t x = 0; x < ow; ++x) {
        std::uint32_t sx = x, sy = y;
        switch (orientation) {
          case 2: sx = w - 1 - x; break;
          case 3: sx = w - 1 - x; sy = h - 1 - y; break;
          case 4: sy = h - 1 - y; break;
          case 5: sx = y; sy = x; break;
          case 6: sx = y; sy = h - 1 - x; break;
          case 7: sx = w - 1 - y; sy = h - 1 - x; break;
          case 8: sx = w - 1 - y; sy = x; break;
          default: break;
        }
        std::memcpy(row + std::size_t{x} * Channels, in.data() + (std::size_t{sy} * w + sx) * Channels, Channels);
      }
    }
  }
};

void orient(Rgba& image, int orientation) {
  if (orientation == 1) return;
  Bytes out;
  std::uint32_t w = 0, h = 0;
  Oriented<4>::apply(image.pixels, image.width, image.height, orientation, out, w, h);
  image = {w, h, std::move(out)};
}

// A quarter turn clockwise is EXIF orientation 6, a half turn 3, three quarters 8.
Rgb turned(const Rgb& image, std::uint8_t quarter_turns) {
  static constexpr int kOrientation[] = {1, 6, 3, 8};
  if (quarter_turns == 0) return image;
  Rgb out;
  Oriented<3>::apply(image.pixels, image.width, image.height, kOrientation[quarter_turns & 3U], out.pixels,
                     out.width, out.height);
  return out;
}

// The taps of one output sample along one axis.
struct Taps {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

enum class Kernel { Triangle, Area };

// Weights mapping `in` samples to `out` samples. Triangle: a tent as wide as
// one output sample when reducing (one input sample when enlarging). Area:
// each output sample averages the input it covers, by overlap; enlarging by
// area falls back to the triangle.
std::vector<Taps> taps(std::uint32_t in, std::uint32_t out, Kernel kernel) {
  std::vector<Taps> all(out);
  const double scale = static_cast<double>(out) / in;
  for (std::uint32_t i = 0; i < out; ++i) {
    Taps& t = all[i];
    double total = 0;
    std::vector<std::pair<std::int64_t, double>> found;
    if (kernel == Kernel::Area && scale < 1) {
      const double a = i / scale, b = (i + 1) / scale;
      for (auto j = static_cast<std::int64_t>(std::floor(a)); j < b && j < in; ++j) {
        const double w = std::min<double>(b, j + 1) - std::max<double>(a, j);
        if (w > 0) found.emplace_back(j, w);
      }
    } else {
      const double center = (i + 0.5) / scale - 0.5;
      const double radius = scale < 1 ? 1 / scale : 1.0;
      const auto lo = static_cast<std::int64_t>(std::ceil(center - radius));
      const auto hi = static_cast<std::int64_t>(std::floor(center + radius));
      for (std::int64_t j = lo; j <= hi; ++j) {
        const double w = 1 - std::abs(j - center) / radius;
        if (w <= 0) continue;
        found.emplace_back(std::clamp<std::int64_t>(j, 0, in - 1), w);
      }
      if (found.empty()) found.emplace_back(std::clamp<std::int64_t>(std::llround(center), 0, in - 1), 1.0);
    }
    std::int64_t first = found.front().first, last = found.front().first;
    for (const auto& [j, w] : found) {
      first = std::min(first, j);
      last = std::max(last, j);
      total += w;
    }
    t.first = static_cast<std::uint32_t>(first);
    t.weights.assign(static_cast<std::size_t>(last - first + 1), 0.0F);
    for (const auto& [j, w] : found) t.weights[static_cast<std::size_t>(j - first)] += static_cast<float>(w / total);
  }
  return all;
}

// Rounds a non-negative weighted sum to a channel value.
inline std::uint8_t channel(float sum) {
  const int v = static_cast<int>(sum + 0.5F);
  return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Resamples an image of `Channels` channels to exactly ow × oh, the rows
// first. The rows resampled across are kept as 8-bit values (a quarter of the
// memory of keeping the sums), each rounded once before the pass down.
template <std::size_t Channels>
Bytes resample(const Bytes& in, std::uint32_t w, std::uint32_t h, std::uint32_t ow, std::uint32_t oh, Kernel kernel) {
  const std::vector<Taps> across = taps(w, ow, kernel);
  const std::vector<Taps> down = taps(h, oh, kernel);
  Bytes middle(std::size_t{ow} * h * Channels);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* src = in.data() + std::size_t{y} * w * Channels;
    std::uint8_t* dst = middle.data() + std::size_t{y} * ow * Channels;
    for (std::uint32_t x = 0; x < ow; ++x) {
      std::array<float, Channels> sum{};
      const Taps& t = across[x];
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const std::uint8_t* p = src + (t.first + k) * Channels;
        for (std::size_t c = 0; c < Channels; ++c) sum[c] += t.weights[k] * p[c];
      }
      for (std::size_t c = 0; c < Channels; ++c) dst[std::size_t{x} * Channels + c] = channel(sum[c]);
    }
  }
  Bytes out(std::size_t{ow} * oh * Channels);
  const std::size_t row = std::size_t{ow} * Channels;
  std::vector<float> sum(row);
  for (std::uint32_t y = 0; y < oh; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0F);
    const Taps& t = down[y];
    for (std::size_t k = 0; k < t.weights.size(); ++k) {
      const std::uint8_t* src = middle.data() + (t.first + k) * row;
      const float weight = t.weights[k];
      for (std::size_t i = 0; i < row; ++i) sum[i] += weight * src[i];
    }
    std::uint8_t* dst = out.data() + std::size_t{y} * row;
    for (std::size_t i = 0; i < row; ++i) dst[i] = channel(sum[i]);
  }
  return out;
}

// The size that fits within side × side with the proportions kept: each side
// times min(side / width, side / height), rounded, at least 1.
std::pair<std::uint32_t, std::uint32_t> fitted(std::uint32_t w, std::uint32_t h, std::uint32_t side) {
  const double ratio = std::min(static_cast<double>(side) / w, static_cast<double>(side) / h);
  const auto scaled = [&](std::uint32_t v) {
    return static_cast<std::uint32_t>(std::max<double>(1, std::round(v * ratio)));
  };
  return {scaled(w), scaled(h)};
}

Rgb resized(const Rgb& image, std::uint32_t side, Kernel kernel) {
  const auto [ow, oh] = fitted(image.width, image.height, side);
  if (ow == image.width && oh == image.height) return image;
  return {ow, oh, resample<3>(image.pixels, image.width, image.height, ow, oh, kernel)};
}

// Every pixel composited over opaque white, in integer arithmetic; alpha goes.
Rgb flattened(const Rgba& image) {
  Rgb out{image.width, image.height, Bytes(std::size_t{image.width} * image.height * 3)};
  const std::size_t n = std::size_t{image.width} * image.height;
  const std::uint8_t* src = image.pixels.data();
  std::uint8_t* dst = out.pixels.data();
  for (std::size_t i = 0; i < n; ++i, src += 4, dst += 3) {
    const unsigned a = src[3];
    for (int c = 0; c < 3; ++c) dst[c] = static_cast<std::uint8_t>((a * src[c] + (255 - a) * 255) / 255);
  }
  return out;
}

// The preview of one turn: quality 90, then 80, then 70 at sizes falling by
// 15% down to the floor, until the file holds at most 1,400,000 bytes.
app::Result<PreparedAsset> preview(const Rgb& image) {
  for (std::uint8_t quality : {std::uint8_t{90}, std::uint8_t{80}}) {
    PreparedAsset asset = LUMARO_TRY(jpeg(image, quality));
    if (asset.bytes.size() <= kPreviewBytes) return asset;
  }
  const std::uint32_t floor = std::min(std::max(image.width, image.height), std::uint32_t{1280});
  Rgb current = image;
  for (;;) {
    PreparedAsset asset = LUMARO_TRY(jpeg(current, 70));
    if (asset.bytes.size() <= kPreviewBytes) return asset;
    const std::uint32_t longer = std::max(current.width, current.height);
    if (longer <= floor) return std::unexpected(preview_too_large());
    auto next = static_cast<std::uint32_t>(std::floor(0.85 * longer));
    if (next <= floor) next = floor;
    current = resized(current, next, Kernel::Triangle);
  }
}

}  // namespace

app::Result<PreparedAsset> jpeg(const Rgb& image, std::uint8_t quality) {
  if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 3)
    return std::unexpected(encoder_failed());
  JpegEncoder encoder{};
  const bool done = jpeg_encode(encoder, image, std::clamp<int>(quality, 1, 100));
  if (encoder.created) jpeg_destroy_compress(&encoder.info);
  // The memory destination keeps its buffer until the caller frees it.
  std::unique_ptr<unsigned char, decltype(&std::free)> buffer(encoder.out, &std::free);
  if (!done || buffer == nullptr) return std::unexpected(encoder_failed());
  PreparedAsset asset;
  asset.bytes.assign(buffer.get(), buffer.get() + encoder.size);
  asset.width = image.width;
  asset.height = image.height;
  return asset;
}

app::Result<PreparedImage> prepare(Bytes bytes) {
  if (bytes.empty() || bytes.size() > kMaxInput) return std::unexpected(too_large());
  if (heif(bytes)) return std::unexpected(heic());
  const std::optional<Format> format = format_of(bytes);
  if (!format) return std::unexpected(unsupported());

  Decoded decoded;
  std::string mime;
  switch (*format) {
    case Format::Png: {
      const PngScan scan = scan_png(bytes);
      if (scan.animated) return std::unexpected(animated());
      mime = "image/png";
      decoded = LUMARO_TRY(decode_png(bytes, scan.exif));
      break;
    }
    case Format::Webp:
      if (animated_webp(bytes)) return std::unexpected(animated());
      mime = "image/webp";
      decoded = LUMARO_TRY(decode_webp(bytes));
      break;
    case Format::Jpeg:
      mime = "image/jpeg";
      decoded = LUMARO_TRY(decode_jpeg(bytes));
      break;
  }

  // Turning upright and then reducing to the working size is done the other
  // way round, with the sizes swapped for a turned page: a turn only moves
  // pixels, so the result is the same, and the turn then moves the smaller
  // image.
  Rgba upright = std::move(decoded.image);
  const int orientation = decoded.orientation.value_or(1);
  if (std::max(upright.width, upright.height) > kWorkingSide) {
    const bool swapped = orientation >= 5;
    auto [ow, oh] = swapped ? fitted(upright.height, upright.width, kWorkingSide)
                            : fitted(upright.width, upright.height, kWorkingSide);
    if (swapped) std::swap(ow, oh);
    upright = {ow, oh, resample<4>(upright.pixels, upright.width, upright.height, ow, oh, Kernel::Triangle)};
  }
  orient(upright, orientation);
  const Rgb base = flattened(upright);
  upright = {};

  PreparedImage prepared;
  prepared.mime = std::move(mime);
  prepared.width = decoded.header.width;
  prepared.height = decoded.header.height;
  prepared.derivatives.reserve(8);
  for (std::uint8_t turn = 0; turn < 4; ++turn) {
    const Rgb page = turned(base, turn);
    prepared.derivatives.push_back(
        {turn, "thumbnail", LUMARO_TRY(jpeg(resized(page, kThumbnailSide, Kernel::Area), 80))});
    prepared.derivatives.push_back({turn, "preview", LUMARO_TRY(preview(page))});
  }
  prepared.original = std::move(bytes);
  return prepared;
}

}  // namespace lumaro::page_images
