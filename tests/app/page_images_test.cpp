// Page image preparation on files made here: refusals by size, signature,
// animation, pixel count, orientation tag and damage, the decoding limits of
// a PNG, and the upright,
// flattened, reduced derivatives of a good file.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include <string>
#include <vector>

#include "app/page_images/page_images.hpp"
#include "tests/support/images.hpp"

namespace lumaro::page_images {
namespace {

using testing::ImageBytes;

// One row of the refusal table: the file given to prepare, and the error code and message expected
// back. The name only labels a failing row in the trace.
struct Refusal {
  const char* name;
  ImageBytes bytes;
  const char* code;
  const char* message;
};

ImageBytes text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Builds the start of an ISO media file: a 24-byte "ftyp" box whose big-endian size comes first,
// with the brand from byte 8. A four-letter brand therefore lands where the major brand is read.
// The rest is zero up to 64 bytes, so there is nothing to decode and the answer must come from the
// brand alone.
ImageBytes iso_box(std::string_view brand) {
  ImageBytes file = {0, 0, 0, 24, 'f', 't', 'y', 'p'};
  file.insert(file.end(), brand.begin(), brand.end());
  file.resize(64, 0);
  return file;
}

// A PNG with an "acTL" chunk placed after its first chunk (IHDR).
ImageBytes animated_png() {
  // A valid still picture to start from; without the inserted chunk this would be an ordinary PNG.
  ImageBytes png = testing::png_file(testing::picture(8, 8), 8, 8);
  // Length 8, type, one frame, zero plays (repeat without end), then four zero bytes in the place
  // of the CRC. A single declared frame is enough for the file to count as an animation.
  const ImageBytes actl = {0, 0, 0, 8, 'a', 'c', 'T', 'L', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  // 8 bytes of signature plus 25 of IHDR (4 length, 4 type, 13 data, 4 CRC) put the new chunk at
  // offset 33, before the pixel data, where an animation chunk has to stand.
  png.insert(png.begin() + 8 + 25, actl.begin(), actl.end());
  return png;
}

// A RIFF WebP container whose second chunk is "ANIM".
ImageBytes animated_webp() {
  // RIFF sizes are little-endian and leave out the first 8 bytes: 12 + 8 + 10 + 14 = 44 bytes in
  // all, so the field says 36. Changing a chunk below means changing this number too.
  ImageBytes file = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0};
  // The ten bytes of VP8X data: flag 0x02 marks an animation, three bytes are reserved, then width
  // and height are stored less one in three bytes each, so 7 means 8 pixels.
  file.insert(file.end(), {0x02, 0, 0, 0, 7, 0, 0, 7, 0, 0});
  // Six bytes of ANIM data, a background colour and a loop count. No frame follows, so the refusal
  // cannot depend on decoding one.
  file.insert(file.end(), {'A', 'N', 'I', 'M', 6, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  return file;
}

// Encodes the test picture as a lossy WebP of quality 90. The rows are packed, so the stride is
// width * 3.
ImageBytes webp_file(std::uint32_t width, std::uint32_t height) {
  const std::vector<std::uint8_t> rgb = testing::picture(width, height);
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeRGB(rgb.data(), static_cast<int>(width), static_cast<int>(height),
                                         static_cast<int>(width * 3), 90, &out);
  // The encoder owns the buffer it allocated, so the bytes are copied out before WebPFree. A
  // failed encoding returns size 0 and gives an empty file.
  ImageBytes file(out, out + size);
  WebPFree(out);
  return file;
}

// The pixel at (x, y) of a decoded JPEG.
struct Decoded {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  // Rows are packed three bytes to a pixel, top row first: in a picture 300 wide, (290, 10) starts
  // at byte (10 * 300 + 290) * 3 = 9870. Nothing checks the range, so x and y must lie inside the
  // picture.
  std::array<int, 3> at(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = rgb.data() + (std::size_t{y} * width + x) * 3;
    return {p[0], p[1], p[2]};
  }
};

// Decodes a derivative with libjpeg itself, so that the tests look at real pixels and not only at
// the sizes prepare reports. The standard error handler ends the process on a fatal error, so pass
// only files expected to be whole JPEGs.
Decoded decode(const ImageBytes& file) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  // Must come after the header is read, which sets the default, and before decompression starts,
  // which fixes the output format. It guarantees three bytes a pixel, as the buffer below assumes.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  // output_width and output_height are filled in by jpeg_start_decompress, so the buffer can only
  // be sized here.
  Decoded out{info.output_width, info.output_height, std::vector<std::uint8_t>(std::size_t{info.output_width} * info.output_height * 3)};
  // jpeg_read_scanlines advances output_scanline, which both ends the loop and picks the row to
  // write next.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgb.data() + std::size_t{info.output_scanline} * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

TEST(PageImages, RefusesWhatItCannotTrustBeforeDecodingPixels) {
  ImageBytes oversized = testing::jpeg_file(testing::picture(8, 8), 8, 8);
  // Zeros are added after a complete JPEG, so its signature and header stay good and only the
  // length, one byte over the limit, can be the reason to refuse it.
  oversized.resize(kMaxInput + 1, 0);
  ImageBytes truncated = testing::jpeg_file(testing::picture(320, 240, true), 320, 240, 100);
  // Keeps two thirds of the bytes: the header survives and the pixel data stops early. This fault
  // shows only while decoding, hence a different message from the damaged header's.
  truncated.resize(truncated.size() * 2 / 3);
  ImageBytes truncated_header = testing::jpeg_file(testing::picture(32, 32), 32, 32);
  truncated_header.resize(100);
  // Order matters to the meaning of some rows. An empty file gets the same answer as one that is
  // too large. "heic" and "mif1" are told where HEIC can be decoded, while "avif", in the same
  // kind of box, gets the general message. 8000 x 5001 is 40,008,000 pixels, just past 40
  // megapixels, and orientation 9 is one past the valid tags 1 to 8.
  const Refusal cases[] = {
      {"empty", {}, "image_limit", "Use an image of at most 20 MiB."},
      {"one byte over 20 MiB", oversized, "image_limit", "Use an image of at most 20 MiB."},
      {"HEIC brand", iso_box("heic"), "image_invalid",
       "HEIC decoding is available on the Mac and the iPhone. Use JPEG, PNG or WebP here."},
      {"HEIF brand mif1", iso_box("mif1"), "image_invalid",
       "HEIC decoding is available on the Mac and the iPhone. Use JPEG, PNG or WebP here."},
      {"AVIF", iso_box("avif"), "image_invalid", "Choose a JPEG, PNG, WebP or HEIC image."},
      {"GIF", text_bytes("GIF89a\x01\x00\x01\x00"), "image_invalid", "Choose a JPEG, PNG, WebP or HEIC image."},
      {"text named .jpg", text_bytes("just some notes\n"), "image_invalid", "Choose a JPEG, PNG, WebP or HEIC image."},
      {"animated PNG", animated_png(), "image_invalid", "Choose a still image rather than an animation."},
      {"animated WebP", animated_webp(), "image_invalid", "Choose a still image rather than an animation."},
      {"damaged JPEG header", truncated_header, "image_invalid", "This image could not be decoded."},
      {"truncated JPEG", truncated, "image_invalid", "This image is damaged or exceeds the decoding limit."},
      {"20000 x 20000 PNG bomb", testing::png_bomb(20000, 20000), "image_limit", "Use an image of at most 40 megapixels."},
      {"8000 x 5001 PNG", testing::png_bomb(8000, 5001), "image_limit", "Use an image of at most 40 megapixels."},
      {"orientation 9", testing::jpeg_file(testing::picture(16, 16), 16, 16, 90, 9), "image_invalid",
       "This image has invalid orientation metadata."},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const auto prepared = prepare(c.bytes);
    // Stops the whole test, not just this row, because the error is read on the next lines and
    // exists only after a refusal.
    ASSERT_FALSE(prepared.has_value());
    EXPECT_EQ(prepared.error().code, c.code);
    EXPECT_EQ(prepared.error().message, c.message);
  }
}

// An RGB PNG of the picture with `count` compressed text chunks before its
// pixels, each unpacking to `text_size` bytes.
ImageBytes png_with_texts(std::uint32_t width, std::uint32_t height, int count, std::size_t text_size) {
  const std::vector<std::uint8_t> rgb = testing::picture(width, height);
  // The entries all point at this one buffer, and the callbacks capture by reference, so it and
  // the vector must live until png_written has returned.
  std::string text(text_size, 'a');
  std::vector<png_text> texts(static_cast<std::size_t>(count));
  for (png_text& entry : texts) {
    // Clears the fields not set below, such as the language pointers, which would otherwise hold
    // whatever the structure was created with.
    entry = {};
    entry.compression = PNG_TEXT_COMPRESSION_zTXt;
    // libpng declares the key as a plain char pointer though it only reads it here; the cast lets
    // a literal be used.
    entry.key = const_cast<char*>("Comment");
    entry.text = text.data();
    entry.text_length = text.size();
  }
  // The first callback adds the texts to the file's information, the second hands over the start
  // of row y in the packed picture.
  return testing::png_written(
      width, height, 8, PNG_COLOR_TYPE_RGB,
      [&](png_structp png, png_infop info) { png_set_text(png, info, texts.data(), count); },
      [&](std::uint32_t y) { return rgb.data() + std::size_t{y} * width * 3; });
}

TEST(PageImages, APngIsReadWithinTheDecodingLimits) {
  // Text chunks that would unpack to more than the decoder's 256 MiB are
  // skipped unread; the pixels are decoded as ever.
  const ImageBytes texts = png_with_texts(64, 48, 34, 7'900'000);
  // Repeated letters compress to almost nothing. This makes sure the file is far below the input
  // size limit, so that only the unpacked size is put to the test.
  ASSERT_LT(texts.size(), 1'000'000U);
  const auto read = prepare(texts);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(read->width, 64U);
  EXPECT_EQ(read->height, 48U);
  EXPECT_LT(decode(read->derivatives[1].asset.bytes).at(2, 2)[0], 40);  // the dark corner

  // A side may reach 40,000,000 pixels within the 40 megapixels.
  const auto wide = prepare(testing::png_bomb(1'000'001, 2));
  ASSERT_TRUE(wide.has_value()) << wide.error().message;
  // One more than the 1,000,000 pixels libpng allows a side by default, yet only 2,000,002 pixels
  // in all. The size must be limited by the product and not by that default.
  EXPECT_EQ(wide->width, 1'000'001U);
  EXPECT_EQ(wide->height, 2U);
  EXPECT_EQ(wide->derivatives[1].asset.width, kWorkingSide);
}

TEST(PageImages, TurnsAPhotographUprightByItsExifOrientation) {
  // Stored 400 x 300 with its dark corner top left; orientation 6 says the
  // camera was turned, so the upright page is 300 x 400 with the corner top right.
  const ImageBytes file = testing::jpeg_file(testing::picture(400, 300), 400, 300, 95, 6);
  const auto prepared = prepare(file);
  ASSERT_TRUE(prepared.has_value()) << prepared.error().message;
  // The upload is kept byte for byte, orientation tag included; only the derivatives are turned.
  EXPECT_EQ(prepared->original, file);
  EXPECT_EQ(prepared->mime, "image/jpeg");
  // Width and height are those of the stored pixels, before the orientation is applied, so they
  // differ from the upright preview checked below.
  EXPECT_EQ(prepared->width, 400U);
  EXPECT_EQ(prepared->height, 300U);
  ASSERT_EQ(prepared->derivatives.size(), 8U);
  const char* purposes[] = {"thumbnail", "preview"};
  // Derivatives come in pairs, thumbnail then preview, for 0 to 3 quarter turns: index 5 is turn 5
  // / 2 = 2 and purpose 5 % 2 = 1, the preview after a half turn. The other tests rely on this
  // order when they pick an index.
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(prepared->derivatives[i].quarter_turns, i / 2);
    EXPECT_EQ(prepared->derivatives[i].purpose, purposes[i % 2]);
    EXPECT_EQ(prepared->derivatives[i].asset.mime, "image/jpeg");
  }
  const Decoded upright = decode(prepared->derivatives[1].asset.bytes);
  ASSERT_EQ(upright.width, 300U);
  ASSERT_EQ(upright.height, 400U);
  // The bounds are loose because JPEG is lossy: dark is below 40 rather than 0.
  EXPECT_LT(upright.at(290, 10)[0], 40);   // the dark corner, now top right
  EXPECT_GT(upright.at(10, 10)[2], 150);   // the gradient's blue elsewhere
  // A half turn sends (290, 10) in 300 x 400 to (9, 389), so the dark corner is looked for near
  // the bottom left.
  const Decoded half = decode(prepared->derivatives[5].asset.bytes);  // two turns more
  EXPECT_LT(half.at(10, 390)[0], 40);
  // The longer side of a thumbnail is 384, so 300 x 400 becomes 300 * 384 / 400 = 288 wide.
  EXPECT_EQ(prepared->derivatives[0].asset.width, 288U);
  EXPECT_EQ(prepared->derivatives[0].asset.height, 384U);
}

TEST(PageImages, SmallImagesGiveEnlargedThumbnailsAndUnchangedPreviews) {
  const auto prepared = prepare(testing::png_file(testing::picture(200, 100), 200, 100));
  ASSERT_TRUE(prepared.has_value()) << prepared.error().message;
  EXPECT_EQ(prepared->mime, "image/png");
  // Thumbnails are scaled up until the longer side is 384 (200 x 100 gives 384 x 192), previews
  // keep their size, and odd quarter turns swap the two sides.
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{384, 192}, {200, 100}, {192, 384}, {100, 200},
                                                           {384, 192}, {200, 100}, {192, 384}, {100, 200}};
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(prepared->derivatives[i].asset.width, sizes[i].first);
    EXPECT_EQ(prepared->derivatives[i].asset.height, sizes[i].second);
    // Compares the sizes in the encoded file with those reported beside it, so the two cannot
    // drift apart.
    const Decoded decoded = decode(prepared->derivatives[i].asset.bytes);
    EXPECT_EQ(decoded.width, sizes[i].first);
    EXPECT_EQ(decoded.height, sizes[i].second);
  }
}

TEST(PageImages, AWebPIsPreparedLikeTheOthers) {
  const auto prepared = prepare(webp_file(40, 30));
  ASSERT_TRUE(prepared.has_value()) << prepared.error().message;
  EXPECT_EQ(prepared->mime, "image/webp");
  EXPECT_EQ(prepared->width, 40U);
  EXPECT_EQ(prepared->height, 30U);
  EXPECT_EQ(prepared->derivatives[0].asset.width, 384U);
  EXPECT_EQ(prepared->derivatives[0].asset.height, 288U);
  // Index 3 is the preview after one quarter turn, so its width is the stored height.
  EXPECT_EQ(decode(prepared->derivatives[3].asset.bytes).width, 30U);
}

TEST(PageImages, TransparentAreasBecomeWhite) {
  const std::uint32_t w = 64, h = 64;
  std::vector<std::uint8_t> black(std::size_t{w} * h * 3, 0);
  // The right half is fully transparent but its colour is black. If the alpha were simply dropped,
  // the preview would be black there instead of white.
  std::vector<std::uint8_t> alpha(std::size_t{w} * h, 255);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = w / 2; x < w; ++x) alpha[std::size_t{y} * w + x] = 0;
  const auto prepared = prepare(testing::png_file(black, w, h, alpha));
  ASSERT_TRUE(prepared.has_value()) << prepared.error().message;
  const Decoded preview = decode(prepared->derivatives[1].asset.bytes);
  // x = 60 and x = 4 lie well away from the seam at x = 32, where JPEG compression may blur the
  // edge.
  EXPECT_GT(preview.at(60, 30)[0], 240);
  EXPECT_GT(preview.at(60, 30)[2], 240);
  EXPECT_LT(preview.at(4, 30)[0], 20);
}

TEST(PageImages, ALargePhotographIsReducedToTheWorkingSize) {
  const auto prepared = prepare(testing::jpeg_file(testing::picture(4000, 300), 4000, 300, 80));
  ASSERT_TRUE(prepared.has_value()) << prepared.error().message;
  EXPECT_EQ(prepared->width, 4000U);
  EXPECT_EQ(prepared->derivatives[1].asset.width, 3072U);
  // 300 * 3072 / 4000 is 230.4, which comes out as 230. The quarter turn below has the same two
  // numbers swapped.
  EXPECT_EQ(prepared->derivatives[1].asset.height, 230U);
  EXPECT_EQ(prepared->derivatives[3].asset.width, 230U);
  EXPECT_EQ(prepared->derivatives[3].asset.height, 3072U);

  // Stored 3200 x 100 and turned by its EXIF orientation: the upright page is
  // 100 x 3200, reduced to 96 x 3072; the stored size is reported.
  const auto turned = prepare(testing::jpeg_file(testing::picture(3200, 100), 3200, 100, 80, 6));
  ASSERT_TRUE(turned.has_value()) << turned.error().message;
  EXPECT_EQ(turned->width, 3200U);
  EXPECT_EQ(turned->height, 100U);
  EXPECT_EQ(turned->derivatives[1].asset.width, 96U);
  EXPECT_EQ(turned->derivatives[1].asset.height, 3072U);
  const Decoded upright = decode(turned->derivatives[1].asset.bytes);
  // The corner is found 6 pixels from the right edge of a page 96 wide, which shows that the
  // narrow page was turned as well as reduced.
  EXPECT_LT(upright.at(90, 10)[0], 40);  // the dark corner, top right
}

}  // namespace
}  // namespace lumaro::page_images
