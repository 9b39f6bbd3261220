/*
 * Answers page requests from compressed files held in memory. A request path is decoded and tried
 * as several keys in turn; the first file that decompresses is served with a content type and, for
 * an HTML page, a content security policy widened by the script hashes that apply to it. The table
 * keeps the compressed form and decompresses anew at each read. The free functions below do the
 * text work on addresses, paths and policies and hold no state.
 */
#include "desktop/files.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/support/utf8.hpp"

namespace lumaro::desktop {

FileTable::FileTable(std::vector<EmbeddedFile> files, std::vector<std::string> script_hashes, PageHashes pages)
    : script_hashes_(std::move(script_hashes)), pages_(std::move(pages)) {
  // `emplace` leaves an existing entry alone, so of two files with the same key the first one
  // counts.
  for (const EmbeddedFile& file : files) files_.emplace(file.key, file.compressed);
}

// An unknown key and data that does not decompress give the same empty answer, which lets `serve`
// simply go on to its next key.
std::optional<std::string> FileTable::read(std::string_view key) const {
  const auto found = files_.find(key);
  if (found == files_.end()) return std::nullopt;
  return brotli_decompress(found->second);
}

bool FileTable::contains(std::string_view key) const { return files_.contains(key); }

// The views point at the table's own keys and must not outlive it.
std::vector<std::string_view> FileTable::keys() const {
  std::vector<std::string_view> keys;
  keys.reserve(files_.size());
  for (const auto& [key, value] : files_) keys.push_back(key);
  return keys;
}

std::vector<std::string> FileTable::hashes_for(std::string_view key) const {
  // The hashes common to all pages come first, then those of this page; a page without an entry of
  // its own gets just the common ones.
  std::vector<std::string> hashes = script_hashes_;
  if (const auto page = pages_.find(key); page != pages_.end())
    hashes.insert(hashes.end(), page->second.begin(), page->second.end());
  return hashes;
}

// For "/notes/" the keys tried are "/notes", "/notes.html", "/notes/index.html" and "/index.html".
// A path that matches no file therefore gets the start page rather than an error, typed by the key
// that was found and not by the path asked for.
Served FileTable::serve(std::string_view path, std::string_view policy) const {
  const std::string first = decoded_path(path);
  // The first key that exists and decompresses wins; "/index.html" always does.
  const std::array<std::string, 4> tries = {"/" + first, "/" + first + ".html", "/" + first + "/index.html",
                                            std::string("/index.html")};
  for (const std::string& key : tries) {
    std::optional<std::string> bytes = read(key);
    if (!bytes) continue;
    Served served{.key = key, .bytes = std::move(*bytes)};
    served.content_type = content_type(key, served.bytes);
    if (key.ends_with(".html")) {
      // The page itself carries no nonce placeholder, so only the hashes
      // extend its policy.
      const std::vector<std::string> hashes = hashes_for(key);
      served.policy = extend_policy(policy, hashes);
    }
    return served;
  }
  // Reached only when not even the start page can be read: the body and the policy are then left
  // empty.
  return Served{.key = "/index.html", .content_type = "text/html"};
}

std::string_view request_path(std::string_view address) {
  if (const auto scheme = address.find("://"); scheme != std::string_view::npos) {
    address.remove_prefix(scheme + 3);
    const auto path = address.find_first_of("/?#");
    address.remove_prefix(path == std::string_view::npos ? address.size() : path);
  }
  const auto end = address.find_first_of("?#");
  return address.substr(0, end);
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the sign. An escape that is cut short or has other than
    // hexadecimal digits stays as it is written: "a%20b" becomes "a b", while "%4" and "%zz" are
    // kept.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        // Passes over the two digits; the loop's own step passes over the sign.
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string valid_utf8(std::string_view bytes) { return core::utf8_lossy(bytes); }

// One closing slash goes before decoding and one leading slash after it, so "/notes/" becomes
// "notes" and "/" becomes "index.html". Escapes are decoded once: "%2541" ends as "%41".
std::string decoded_path(std::string_view path) {
  std::string_view p = path;
  if (p.ends_with('/')) p.remove_suffix(1);
  std::string decoded = valid_utf8(percent_decode(p));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

// Splits the policy at its semicolons, extends `script-src` and joins the parts with "; ". With
// the hash 'sha256-x', "script-src asset:" becomes "script-src asset: 'self' 'sha256-x'". Hashes
// are inserted as given, so they must bring their own quotes. Without hashes the directives keep
// their content, and only spacing and empty parts change.
std::string extend_policy(std::string_view policy, std::span<const std::string> script_hashes) {
  std::vector<std::string> directives;
  bool found = false;
  std::size_t start = 0;
  // The equal case matters for a policy ending in a semicolon: `start` is then the size, the rest
  // is empty and gets dropped.
  while (start <= policy.size()) {
    const auto end = policy.find(';', start);
    std::string directive = trim(policy.substr(start, end == std::string_view::npos ? end : end - start));
    if (!directive.empty()) {
      const std::string_view name = std::string_view(directive).substr(0, directive.find(' '));
      if (name == "script-src" && !script_hashes.empty()) {
        found = true;
        if (directive.find(" 'self'") == std::string::npos) directive += " 'self'";
        for (const std::string& hash : script_hashes) directive += " " + hash;
      }
      directives.push_back(std::move(directive));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // With no `script-src` to extend, one is added. Browsers then use it for scripts in place of
  // `default-src`, so it names 'self' as well as the hashes.
  if (!found && !script_hashes.empty()) {
    std::string directive = "script-src 'self'";
    for (const std::string& hash : script_hashes) directive += " " + hash;
    directives.push_back(std::move(directive));
  }
  std::string out;
  for (const std::string& directive : directives) {
    if (!out.empty()) out += "; ";
    out += directive;
  }
  return out;
}

// The extension decides first, compared with case; the opening bytes are looked at only when no
// extension in the table fits.
std::string content_type(std::string_view key, std::string_view bytes) {
  static constexpr std::pair<std::string_view, std::string_view> kByExtension[] = {
      {".html", "text/html"},     {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".css", "text/css"},       {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},      {".jpg", "image/jpeg"},     {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},    {".gif", "image/gif"},      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},   {".woff", "font/woff"},     {".ttf", "font/ttf"},
      {".otf", "font/otf"},       {".mp3", "audio/mpeg"},     {".wav", "audio/wav"},
      {".txt", "text/plain"},     {".wasm", "application/wasm"},
  };
  for (const auto& [extension, type] : kByExtension) {
    if (key.ends_with(extension)) return std::string(type);
  }
  if (bytes.starts_with("\x89PNG")) return "image/png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  // Other formats, WAV among them, also begin with "RIFF"; the four characters from offset 8 tell
  // them apart. The size test comes first because `substr` throws when its offset lies past the
  // end.
  if (bytes.starts_with("RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP") return "image/webp";
  if (bytes.starts_with("ID3")) return "audio/mpeg";
  if (bytes.starts_with("<!doctype html") || bytes.starts_with("<!DOCTYPE html") || bytes.starts_with("<html"))
    return "text/html";
  return "application/octet-stream";
}

// Gives the whole content or nothing: empty, damaged or truncated input yields no partial text.
std::optional<std::string> brotli_decompress(std::string_view compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  std::array<std::uint8_t, 65536> buffer{};
  std::size_t available_in = compressed.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // Each round fills the buffer afresh while the decoder has more to give. All input is handed
  // over at the start, so a request for more input means the stream is cut short; it ends the loop
  // and counts as a failure below.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    // `available_out` is what stayed unused: with 60000 of 65536 bytes left, 5536 are appended.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  // Trailing bytes after the stream make it another stream, not this one.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

}  // namespace lumaro::desktop
