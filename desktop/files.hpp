// The embedded front end: the table of the front end's files, served from
// memory to the web view under the application's own scheme.
//
// Each value stays brotli-compressed in the program and is decompressed anew
// for every request; nothing is cached. Every request is answered: an address
// that names no file gets the page itself ("/index.html"), so routes of the
// page reload to the page. HTML files are served with the page's security
// policy, extended with the hashes of the table's scripts.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::desktop {

struct EmbeddedFile {
  std::string_view key;         // "/index.html", "/assets/index-AbCd1234.js"
  std::string_view compressed;  // one brotli stream
};

// From the key of an HTML file to the hashes of its inline scripts and styles.
using PageHashes = std::map<std::string, std::vector<std::string>, std::less<>>;

// One served file.
struct Served {
  std::string key;
  std::string bytes;
  std::string content_type;
  // The "Content-Security-Policy" header value; HTML files only.
  std::optional<std::string> policy;
};

class FileTable {
 public:
  FileTable(std::vector<EmbeddedFile> files, std::vector<std::string> script_hashes, PageHashes pages);

  // The uncompressed bytes under a key; none for a missing key or a value that
  // does not decompress.
  std::optional<std::string> read(std::string_view key) const;
  bool contains(std::string_view key) const;
  std::vector<std::string_view> keys() const;

  // One "'sha256-<base64>'" per script file, sorted.
  const std::vector<std::string>& script_hashes() const { return script_hashes_; }
  // The script hashes followed by the page's own entries.
  std::vector<std::string> hashes_for(std::string_view key) const;

  // Answers a request for `path` (the address after the origin, with any query
  // or fragment) under the page policy `policy`.
  Served serve(std::string_view path, std::string_view policy) const;

 private:
  std::map<std::string_view, std::string_view, std::less<>> files_;
  std::vector<std::string> script_hashes_;
  PageHashes pages_;
};

// The path part of a request address "scheme://host/path?query#fragment"
// (everything after the origin, up to the first "?" or "#").
std::string_view request_path(std::string_view address);

// The first key to try for a requested path: one trailing "/" dropped, the
// path percent-decoded (invalid UTF-8 replaced), empty meaning "index.html".
// Answers the path without its leading "/".
std::string decoded_path(std::string_view path);

// The policy with "'self'" and the given hashes added to its script-src
// directive.
std::string extend_policy(std::string_view policy, std::span<const std::string> script_hashes);

// The content type of a served file: by the extension first, by the content
// second.
std::string content_type(std::string_view key, std::string_view bytes);

// Brotli decompression of one whole stream; none when it is not one.
std::optional<std::string> brotli_decompress(std::string_view compressed);

// Replaces every byte sequence that is not valid UTF-8 by U+FFFD.
std::string valid_utf8(std::string_view bytes);

// The table built into the program from the front end's build output.
const FileTable& frontend_files();

}  // namespace lumaro::desktop
