// The embedded front end's file table: request resolution and its fallbacks,
// decompression, content types and the page policy with the script hashes;
// then the table built into the program.
#include "desktop/files.hpp"
#include "desktop/icon.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <set>

namespace lumaro::desktop {
namespace {

std::string compress(std::string_view bytes) {
  // The library's bound for the input size, with a few spare bytes on top.
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  // Carries the capacity into the encoder and the number of bytes written out of it, to which the
  // buffer is then cut.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// The script-src directive stands in the middle, so hashes simply appended to the policy would
// land in font-src and be noticed.
constexpr std::string_view kPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:";

// A small table: its values live in `storage` for the table's life.
struct Fixture {
  std::vector<std::string> storage;
  std::optional<FileTable> table;

  explicit Fixture(std::vector<std::pair<std::string, std::string>> files, std::vector<std::string> hashes = {}) {
    // The entries refer to strings inside this vector, two per file, so it must not reallocate
    // while it fills: moving a short string moves its characters too. The eight files of kFiles
    // need 16 places.
    storage.reserve(files.size() * 2);
    std::vector<EmbeddedFile> entries;
    for (auto& [key, bytes] : files) {
      storage.push_back(key);
      const std::string& k = storage.back();
      // This entry is in the table but cannot be decompressed, which sets it apart from a key that
      // is absent. The empty text listed for it in kFiles is not used.
      storage.push_back(key == "/broken.html" ? std::string("not brotli at all") : compress(bytes));
      entries.push_back({k, storage.back()});
    }
    PageHashes pages;
    pages.emplace("/index.html", std::vector<std::string>{});
    table.emplace(std::move(entries), std::move(hashes), std::move(pages));
  }
};

const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"/index.html", "<!doctype html><title>page</title>"},
    {"/lumaro.svg", "<svg/>"},
    {"/assets/index-AbCd1234.js", "console.log(1)"},
    {"/assets/index-AbCd1234.css", "body{}"},
    {"/help.html", "<!doctype html>help"},
    {"/guide/index.html", "<!doctype html>guide"},
    {"/broken.html", ""},
    {"/é.txt", "accent"},
};

TEST(FileTable, ResolvesRequestsAndFallsBackToThePage) {
  Fixture f(kFiles, {"'sha256-A'", "'sha256-B'"});
  struct Case {
    std::string_view address;
    std::string_view key;
  };
  const Case cases[] = {
      {"lumaro://app", "/index.html"},
      {"lumaro://app/", "/index.html"},
      {"lumaro://app/assets/index-AbCd1234.js?v=3#x", "/assets/index-AbCd1234.js"},
      {"lumaro://app/assets/index-AbCd1234.css", "/assets/index-AbCd1234.css"},
      {"lumaro://app/notebooks/42", "/index.html"},                 // a route of the page
      {"lumaro://app/assets/index-Missing0.js", "/index.html"},     // a script not in the table
      {"lumaro://app/index.html/", "/index.html"},                  // one trailing "/" dropped
      {"lumaro://app/index%2Ehtml", "/index.html"},                 // percent-decoded first
      {"lumaro://app/help", "/help.html"},                          // path + ".html"
      {"lumaro://app/guide", "/guide/index.html"},                  // path + "/index.html"
      {"lumaro://app/broken.html", "/index.html"},                  // does not decompress: missing
      {"lumaro://app/%C3%A9.txt", "/é.txt"},
      {"lumaro://app/%C3.txt", "/index.html"},                      // invalid UTF-8 replaced, then no such key
      {"/lumaro.svg", "/lumaro.svg"},
  };
  for (const Case& c : cases) {
    // Two steps, as for a real request: request_path cuts the address down to its path, then serve
    // picks the key.
    const Served served = f.table->serve(request_path(c.address), kPolicy);
    EXPECT_EQ(served.key, c.key) << c.address;
    // The policy follows the key that was served, not the address asked for: "/notebooks/42" ends
    // up at the page and so carries one.
    EXPECT_EQ(served.policy.has_value(), c.key.ends_with(".html")) << c.address;
  }
  const Served script = f.table->serve(request_path("lumaro://app/assets/index-AbCd1234.js?q"), kPolicy);
  EXPECT_EQ(script.bytes, "console.log(1)");
  EXPECT_EQ(script.content_type, "text/javascript");
}

// Decoded paths have no leading slash, unlike the table's keys, and an empty path becomes
// "index.html". A broken escape such as "%zz" stays as written, while a decoded byte that is not
// UTF-8 becomes U+FFFD.
TEST(FileTable, PathDecoding) {
  EXPECT_EQ(decoded_path(""), "index.html");
  EXPECT_EQ(decoded_path("/"), "index.html");
  EXPECT_EQ(decoded_path("/a/b/"), "a/b");
  EXPECT_EQ(decoded_path("/a%20b"), "a b");
  EXPECT_EQ(decoded_path("/bad%zz"), "bad%zz");
  EXPECT_EQ(decoded_path("/%FF"), "\xEF\xBF\xBD");
  EXPECT_EQ(request_path("lumaro://app?x=1"), "");
  // The path ends at whichever of "?" and "#" comes first.
  EXPECT_EQ(request_path("lumaro://app/a#b?c"), "/a");
}

TEST(FileTable, PagePolicyGetsTheScriptHashesAfterSelf) {
  Fixture f(kFiles, {"'sha256-A'", "'sha256-B'"});
  const Served page = f.table->serve("/", kPolicy);
  ASSERT_TRUE(page.policy);
  // The hashes go inside script-src, in the order given, and the other directives keep their text
  // and place.
  EXPECT_EQ(*page.policy,
            "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'; style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:");
  EXPECT_EQ(page.content_type, "text/html");
  // A script-src without 'self' gets it before the hashes; style-src is left
  // as configured.
  const std::vector<std::string> hashes = {"'sha256-Z'"};
  EXPECT_EQ(extend_policy("script-src 'unsafe-eval'; style-src 'unsafe-inline'", hashes),
            "script-src 'unsafe-eval' 'self' 'sha256-Z'; style-src 'unsafe-inline'");
  EXPECT_EQ(extend_policy("default-src 'self'", {}), "default-src 'self'");
}

TEST(FileTable, ContentTypesByExtensionThenContent) {
  EXPECT_EQ(content_type("/a.woff2", ""), "font/woff2");
  EXPECT_EQ(content_type("/a.mp3", ""), "audio/mpeg");
  // Without an extension the first bytes decide, here the start of the PNG signature. Content that
  // is not recognised gets the general binary type.
  EXPECT_EQ(content_type("/noext", "\x89PNG\r\n"), "image/png");
  EXPECT_EQ(content_type("/noext", "plain"), "application/octet-stream");
}

TEST(FileTable, BrotliRefusesDamagedStreams) {
  const std::string packed = compress("hello hello hello");
  EXPECT_EQ(brotli_decompress(packed), "hello hello hello");
  // The stream must end exactly where the input does: one byte missing and one byte too many are
  // both refused.
  EXPECT_FALSE(brotli_decompress(packed.substr(0, packed.size() - 1)));
  EXPECT_FALSE(brotli_decompress(packed + "x"));
  EXPECT_FALSE(brotli_decompress("garbage"));
}

TEST(FileTable, Utf8Repair) {
  EXPECT_EQ(valid_utf8("plain é €"), "plain é €");
  // A lead byte with nothing after it gives a single U+FFFD.
  EXPECT_EQ(valid_utf8("a\xC3"), "a\xEF\xBF\xBD");
  // ED may not be followed by A0, and neither A0 nor 80 can begin a character, so each of the
  // three bytes is replaced on its own. Below, C0 is never a valid lead byte, which gives two.
  EXPECT_EQ(valid_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
  EXPECT_EQ(valid_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                  // overlong
}

std::string sha256_base64(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  // Base64 turns every three bytes, rounded up, into four characters: 32 bytes give 4 * 11 = 44.
  // One more is for the NUL that EVP_EncodeBlock writes but does not count in its result.
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, static_cast<int>(size));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

TEST(FrontEndTable, EveryScriptHasExactlyOneHashAndThePageListsThemAll) {
  const FileTable& table = frontend_files();
  ASSERT_TRUE(table.contains("/index.html"));
  ASSERT_TRUE(table.contains("/lumaro.svg"));
  // A set, so scripts with identical bytes count once, just as they need only one hash in the
  // policy.
  std::set<std::string> computed;
  std::size_t scripts = 0;
  for (const std::string_view key : table.keys()) {
    EXPECT_TRUE(key == "/index.html" || key == "/lumaro.svg" || key.starts_with("/assets/")) << key;
    const std::optional<std::string> bytes = table.read(key);
    ASSERT_TRUE(bytes) << key;
    if (!key.ends_with(".js")) continue;
    ++scripts;
    // Hashes the decompressed bytes, because a browser compares the hash with the script text it
    // receives. The quotes belong to the policy's syntax.
    computed.insert("'sha256-" + sha256_base64(*bytes) + "'");
  }
  EXPECT_GT(scripts, 0u);
  const std::vector<std::string>& hashes = table.script_hashes();
  EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
  EXPECT_EQ(std::set<std::string>(hashes.begin(), hashes.end()), computed);
  // Comparing sets hides repeats; equal sizes show that the table lists no hash twice.
  EXPECT_EQ(hashes.size(), computed.size());
  // Two quotes, seven characters of "sha256-" and 44 of base64 make 53.
  for (const std::string& hash : hashes) EXPECT_EQ(hash.size(), 53u);

  const Served page = table.serve("/", "script-src 'self'; style-src 'self'");
  ASSERT_TRUE(page.policy);
  std::string expected = "script-src 'self'";
  // Appended in the table's own order, so the check below covers the order as well as the content.
  for (const std::string& hash : hashes) expected += " " + hash;
  EXPECT_EQ(*page.policy, expected + "; style-src 'self'");
  EXPECT_NE(page.bytes.find("<div id=\"root\"></div>"), std::string::npos);
}

}  // namespace
}  // namespace lumaro::desktop

namespace lumaro::desktop {

TEST(WindowIcon, IsThirtyTwoSquareRgbaWithTransparentCornersAndAnOpaqueMiddle) {
  const auto icon = window_icon();
  // 32 * 32 pixels of four bytes each. The check is fatal because the lookups below index into the
  // data by position.
  ASSERT_EQ(icon.size(), 4096u);
  // Rows run one after another and alpha is the last of a pixel's four bytes. For (31, 31) that is
  // (31 * 32 + 31) * 4 + 3 = 4095, the final byte.
  auto alpha = [&](int x, int y) { return icon[static_cast<std::size_t>((y * kWindowIconSize + x) * 4 + 3)]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
  EXPECT_EQ(alpha(16, 16), 255);
}

}  // namespace lumaro::desktop
