// Voice clips: the kept copy, the media folder, the download (see voice_clips.hpp).
#include "app/account/voice_clips.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/account/account.hpp"
#include "app/account/accounts.hpp"
#include "app/base/folders.hpp"
#include "app/pages/base64.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::voice_clips {
namespace {

namespace fs = std::filesystem;

model::AppError unavailable(std::string message) { return model::AppError("voice_unavailable", std::move(message)); }

// Both bounds are inclusive and capitals are refused. clip checks a requested version with the
// same 8 to 64 range that keep uses to recognise versioned copies, so the two must change
// together.
bool lower_hex(std::string_view text, std::size_t least, std::size_t most) {
  if (text.size() < least || text.size() > most) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// lstat looks at the entry itself, so a link whose target is gone still counts as present.
bool present(const fs::path& path) {
  struct stat entry {};
  return ::lstat(path.c_str(), &entry) == 0;
}

// An empty file gives an empty string, which callers treat as a clip that was found; only a failed
// open or read gives nothing.
std::optional<std::string> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return std::nullopt;
  return bytes;
}

// There is always at least one piece, which is why callers may use back() unchecked. Empty pieces
// are kept, so "a//b" gives "a", "", "b" and clip_path can refuse it.
std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (;;) {
    const std::size_t slash = text.find('/', from);
    if (slash == std::string_view::npos) {
      pieces.emplace_back(text.substr(from));
      return pieces;
    }
    pieces.emplace_back(text.substr(from, slash - from));
    from = slash + 1;
  }
}

std::string stem_of(std::string_view file) {
  while (file.ends_with(".mp3")) file.remove_suffix(4);
  return std::string(file);
}

// A file part of a clip name ("intro.mp3", "intro.1a2b3c4d.mp3").
bool clip_file(std::string_view file) {
  // Five characters are the least that leave one before ".mp3".
  if (file.size() < 5 || !file.ends_with(".mp3") || file.front() == '.') return false;
  for (char c : file)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

// The temporary file a write of a clip makes (accounts::write_private's:
// the clip's file name, a dot and six letters or digits).
bool clip_temporary(std::string_view name) {
  constexpr std::size_t kTail = 6;
  // The name must be longer than the dot and the tail, or the stem below would have nothing before
  // its dot. For "intro.mp3.aB3xYz" the stem is "intro.mp3." and clip_file sees "intro.mp3".
  if (name.size() <= kTail + 1) return false;
  const std::string_view stem = name.substr(0, name.size() - kTail);
  return stem.back() == '.' && clip_file(stem.substr(0, stem.size() - 1)) && base::temporary_of(name, stem);
}

}  // namespace

void sweep(const fs::path& data_folder) {
  const fs::path voice = data_folder / "voice";
  std::error_code ec;
  // symlink_status reports a link as a link, so a "voice" that is missing or is itself a link ends
  // the sweep here.
  if (fs::symlink_status(voice, ec).type() != fs::file_type::directory) return;
  base::sweep_temporaries(voice, clip_temporary);
  // Links are not followed: every folder below is the program's own.
  for (fs::recursive_directory_iterator it(voice, ec), end; !ec && it != end; it.increment(ec))
    if (it->symlink_status(ec).type() == fs::file_type::directory) base::sweep_temporaries(it->path(), clip_temporary);
}

// The accepted name is later joined to folders and to the service's address, so this check is what
// keeps it inside them: no empty piece, and no piece starting with a dot, which rules out "..".
std::optional<std::string> clip_path(std::string_view name) {
  const std::size_t slash = name.find('/');
  const std::string_view voice = name.substr(0, slash);
  if (voice != "eve" && voice != "rex") return std::nullopt;
  if (slash == std::string_view::npos) return std::nullopt;
  const std::vector<std::string> pieces = split(name.substr(slash + 1));
  // At least one folder must stand between the voice and the file: "eve/lessons/intro.mp3" passes,
  // "eve/intro.mp3" does not.
  if (pieces.size() < 2) return std::nullopt;
  if (pieces.back().size() < 4 || !pieces.back().ends_with(".mp3")) return std::nullopt;
  for (const std::string& piece : pieces) {
    if (piece.empty() || piece.front() == '.') return std::nullopt;
    for (char c : piece)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')) return std::nullopt;
  }
  return std::string(name);
}

// Expects a name clip_path has accepted, as its segments become folder names unchecked. The result
// is a path only; nothing says that a file exists there.
fs::path kept_path(const fs::path& data_folder, std::string_view clip, const std::optional<std::string>& version) {
  static constexpr std::pair<std::string_view, std::string_view> kOlder[] = {
      {"entries", "verbetes"}, {"authors", "autores"}, {"figures", "figuras"}, {"lessons", "licoes"}};
  const fs::path voice = data_folder / "voice";
  if (!present(voice) && present(data_folder / "voz")) (void)accounts::move_from_older(data_folder / "voz", voice);
  std::vector<std::string> segments = split(clip);
  fs::path reached = voice;
  // Stops before the last segment, the file. Going from the top down matters: an older folder is
  // looked for inside the parent already reached under its current name.
  for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
    const fs::path next = reached / segments[i];
    if (!present(next))
      for (const auto& [current, older] : kOlder)
        if (segments[i] == current && present(reached / std::string(older)))
          (void)accounts::move_from_older(reached / std::string(older), next);
    reached = next;
  }
  std::string file = segments.back();
  // With version "1a2b3c4d", "intro.mp3" becomes "intro.1a2b3c4d.mp3". A new version therefore
  // misses the old copy and is obtained afresh.
  if (version) file = file.substr(0, file.rfind('.')) + "." + *version + ".mp3";
  return reached / file;
}

void keep(const fs::path& path, std::string_view bytes, std::string_view stem) {
  // What writes of clips killed midway left in the folder goes first (no
  // running writer holds it).
  base::sweep_temporaries(path.parent_path(), clip_temporary);
  // Whole or not at all: a write cut short leaves no clip to be served. The
  // clip's folders are made owner-only on the way.
  if (!accounts::write_private(path, bytes)) return;
  std::error_code ec;
  const std::string own = path.filename().string();
  for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    // The copy just written matches the patterns below too and would be deleted without this test.
    if (!core::is_utf8(name) || name == own) continue;
    const std::string prefix = std::string(stem) + ".";
    bool older = name == std::string(stem) + ".mp3";
    // The size test keeps the subtraction below from wrapping. For stem "intro",
    // "intro.1a2b3c4d.mp3" has 18 - 6 - 4 = 8 characters in the middle and goes, while
    // "intro.part2.mp3" stays as another clip.
    if (!older && name.starts_with(prefix) && name.ends_with(".mp3") && name.size() > prefix.size() + 4)
      older = lower_hex(std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 4), 8, 64);
    if (older) (void)::unlink(entry.path().c_str());
  }
}

json::Value answer(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return {{"base64", pages::base64_encode(std::span<const std::uint8_t>(data, bytes.size()))}, {"type", "audio/mpeg"}};
}

app::Result<json::Value> clip(const fs::path& data_folder, std::string_view base,
                              const std::shared_ptr<providers::HttpClient>& client, std::string_view name,
                              const std::optional<std::string>& hash) {
  const std::optional<std::string> clip = clip_path(name);
  if (!clip) return std::unexpected(unavailable("The clip's name is not one."));
  std::optional<std::string> version;
  // A hash of another shape is ignored rather than refused: the clip is then kept under its plain
  // name and requested without "?v=".
  if (hash && lower_hex(*hash, 8, 64)) version = *hash;
  const fs::path kept = kept_path(data_folder, *clip, version);
  const std::string stem = stem_of(split(*clip).back());
  if (std::optional<std::string> bytes = read_whole(kept)) return answer(*bytes);
  if (const char* media = std::getenv("LUMARO_MEDIA_DIR"); media != nullptr && *media != '\0' && core::is_utf8(media))
    if (std::optional<std::string> bytes = read_whole(fs::path(media) / *clip)) {
      // keep reports no failure, so a clip that could not be stored is still answered and is
      // looked for again next time.
      keep(kept, *bytes, stem);
      return answer(*bytes);
    }
  if (!client) return std::unexpected(unavailable("The clip could not be fetched: no connection could be made."));
  providers::Request request;
  request.method = "GET";
  request.url = std::string(base) + "/media/voice/" + *clip + (version ? "?v=" + *version : std::string());
  providers::WholeBody body;
  const providers::Ended ended =
      client->exchange(request, body, {}, std::chrono::steady_clock::now() + std::chrono::seconds(15));
  const std::string described = ended.error ? ended.error->message : std::string("The clip could not be fetched.");
  // No status means that no answer came, so the transfer's own error is the best description.
  if (!body.status()) return std::unexpected(unavailable(described));
  if (*body.status() < 200 || *body.status() > 299)
    return std::unexpected(unavailable("The clip is not on this device, and could not be fetched."));
  // A good status can still precede a body that broke off. Keeping such a body would serve the cut
  // clip from the kept copy on later calls.
  if (ended.how != providers::Ended::How::Finished) return std::unexpected(unavailable(described));
  keep(kept, body.body(), stem);
  return answer(body.body());
}

}  // namespace lumaro::voice_clips

namespace lumaro::account {

// Without a configuration the default address is used, unlike exchange, which then sends nothing.
// The request carries no session.
app::Result<json::Value> Account::voice_clip(std::string_view file, const std::optional<std::string>& hash) {
  const std::string base = config_ ? config_->base : std::string(default_service_address());
  return voice_clips::clip(data_folder_, base, client_, file, hash);
}

}  // namespace lumaro::account
