// Absolute URLs read by the WHATWG URL Standard's basic parser (no base URL),
// as far as the shell needs them: web links go to the desktop as the parser
// serialises them, never as the page wrote them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::desktop {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised
  std::optional<int> port;          // none for the scheme's default
  std::vector<std::string> path;    // segments, when the path is not opaque
  std::optional<std::string> opaque_path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  // The path as serialised ("/a/b", or the opaque path).
  std::string path_text() const;
  std::string serialize() const;
};

// The parsed URL, or none when the text is not an absolute URL.
std::optional<Url> parse_url(std::string_view input);

// The local path of a "file:" location on this machine; none for another host,
// a path segment that decodes to "/" or a NUL, or an opaque path.
std::optional<std::filesystem::path> local_path(const Url& url);

}  // namespace lumaro::desktop
