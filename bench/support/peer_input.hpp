// The input file a peer script reads: made in the temporary folder the
// environment names (TMPDIR, else /tmp), and its path quoted for the shell
// line that starts the peer.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::bench {

// The path of a new file holding `input` as JSON text; none when no file could
// be made. The caller removes it.
inline std::optional<std::string> write_peer_input(const json::Value& input) {
  std::error_code failed;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(failed);
  if (failed) return std::nullopt;
  std::string path = (folder / "lumaro-bench-XXXXXX").string();
  const int fd = mkstemp(path.data());
  if (fd < 0) return std::nullopt;
  close(fd);
  std::ofstream(path) << json::write(input);
  return path;
}

// `text` in single quotes, each quote in it closed, escaped and reopened.
inline std::string shell_quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace lumaro::bench
