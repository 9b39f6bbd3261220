// Small image files made in the test: JPEG (optionally with an EXIF
// orientation), PNG (optionally with transparency), and a PNG that declares
// 20,000 × 20,000 pixels in a few dozen kilobytes.
#pragma once

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumaro::testing {

using ImageBytes = std::vector<std::uint8_t>;

// An RGB picture: a colour gradient with a dark block in its top-left corner
// (so turns can be told apart), or noise when `noise` is set.
inline std::vector<std::uint8_t> picture(std::uint32_t width, std::uint32_t height, bool noise = false,
                                         std::uint32_t seed = 7) {
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
  std::mt19937 random(seed);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = rgb.data() + (std::size_t{y} * width + x) * 3;
      if (noise) {
        const std::uint32_t r = random();
        p[0] = static_cast<std::uint8_t>(r);
        p[1] = static_cast<std::uint8_t>(r >> 8);
        p[2] = static_cast<std::uint8_t>(r >> 16);
      } else if (x < width / 4 && y < height / 4) {
        p[0] = p[1] = p[2] = 10;
      } else {
        p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1U, width - 1));
        p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1U, height - 1));
        p[2] = 200;
      }
    }
  }
  return rgb;
}

// An APP1 segment holding a big-endian EXIF block with one Orientation tag.
inline ImageBytes exif_segment(std::uint16_t orientation) {
  const std::uint8_t tiff[] = {'M', 'M', 0, 42, 0, 0, 0, 8,           // header, first IFD at 8
                               0, 1,                                  // one entry
                               0x01, 0x12, 0, 3, 0, 0, 0, 1,          // Orientation, SHORT, 1
                               static_cast<std::uint8_t>(orientation >> 8), static_cast<std::uint8_t>(orientation),
                               0, 0,                                  // value, padding
                               0, 0, 0, 0};                           // no next IFD
  ImageBytes payload = {'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), std::begin(tiff), std::end(tiff));
  const std::size_t length = payload.size() + 2;
  ImageBytes segment = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  segment.insert(segment.end(), payload.begin(), payload.end());
  return segment;
}

// A baseline JPEG of the RGB pixels; with an orientation, an EXIF segment
// follows the start-of-image marker.
inline ImageBytes jpeg_file(const std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t height,
                            int quality = 90, std::uint16_t orientation = 0) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < height) {
    JSAMPROW row = const_cast<std::uint8_t*>(rgb.data() + std::size_t{info.next_scanline} * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  ImageBytes file(out, out + size);
  std::free(out);
  if (orientation != 0) {
    const ImageBytes segment = exif_segment(orientation);
    file.insert(file.begin() + 2, segment.begin(), segment.end());
  }
  return file;
}

// A PNG of RGBA pixels (alpha taken from `alpha`, or opaque when empty).
inline ImageBytes png_file(const std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t height,
                           const std::vector<std::uint8_t>& alpha = {}) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    std::memcpy(&rgba[i * 4], &rgb[i * 3], 3);
    rgba[i * 4 + 3] = alpha.empty() ? 255 : alpha[i];
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
    throw std::runtime_error("png size");
  ImageBytes file(size);
  if (!png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr))
    throw std::runtime_error("png write");
  file.resize(size);
  return file;
}

namespace detail {
inline void append_png(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<ImageBytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
inline void flush_png(png_structp) {}
}  // namespace detail

// A PNG written row by row with libpng's writer: `settings(png, info)` runs
// before the header is set (limits, compression, text chunks), and `row(y)`
// gives the bytes of each row.
inline ImageBytes png_written(std::uint32_t width, std::uint32_t height, int depth, int colour,
                              const std::function<void(png_structp, png_infop)>& settings,
                              const std::function<const std::uint8_t*(std::uint32_t)>& row) {
  ImageBytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png write");
  }
  png_set_write_fn(png, &file, detail::append_png, detail::flush_png);
  settings(png, info);
  png_set_IHDR(png, info, width, height, depth, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, const_cast<std::uint8_t*>(row(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

// A whole, valid PNG of `side` × `side` one-bit grey pixels, all black: a
// decompression bomb of a few dozen kilobytes for 20,000 × 20,000.
inline ImageBytes png_bomb(std::uint32_t width = 20000, std::uint32_t height = 20000) {
  const std::vector<std::uint8_t> black((width + 7) / 8, 0);
  return png_written(
      width, height, 1, PNG_COLOR_TYPE_GRAY,
      [](png_structp png, png_infop) {
        png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
        png_set_compression_level(png, 9);
      },
      [&](std::uint32_t) { return black.data(); });
}

// Lower-case hexadecimal SHA-256 and standard Base64 are the service's own
// (app/digest.hpp, the store's codec); tests use those.

}  // namespace lumaro::testing
