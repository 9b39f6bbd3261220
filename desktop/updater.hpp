// The self-updater of the production bundle: asks the update service whether a
// newer version exists, downloads its package as a stream, verifies the
// package's minisign signature against the public key compiled into the
// program, puts the package in place of the running program and restarts
// into it.
//
// The update service answers GET <address>/v1/updates/<target>/<arch> (target
// "linux", arch the processor's, e.g. "x86_64") with
//   204 No Content      when it has nothing for this target, or
//   200 and a JSON object, the manifest (at most 64 KiB):
//     {"version":   "0.2.0",                 required: MAJOR.MINOR.PATCH, an optional
//                                            leading "v", an optional "-pre" or "+build"
//      "url":       "https://…/lumaro",      required: the package, https (or http to this computer)
//      "signature": "…",                     required: the minisign signature file of the
//                                            package, as its text or as the Base64 of that text
//      "notes":     "…",                     optional: the release notes
//      "size":      12345,                   optional: the package's size in bytes
//      "pub_date":  "2026-12-01T00:00:00Z"}  optional, not read
// Any other status, or a manifest that breaks these rules, is a failed check.
// A version that is not newer than the running one (equal or older, by its
// three numbers) is no update.
//
// The package is the new `lumaro` executable itself. Its signature is checked
// in full: the key id of the signature is the key's, the Ed25519 signature
// holds over the package (prehashed with BLAKE2b-512, or raw for the legacy
// form), the global signature holds over the signature and its trusted
// comment, and the trusted comment names the manifest's version as the word
// "version:<version>" (so that an older package cannot be served again under a
// newer version: `minisign -S -t "version:0.2.0" -m lumaro`). Nothing is put in
// place before that; installing checks it again over the bytes it writes.
//
// Installing writes the package to a temporary file beside the program (same
// folder, so the rename cannot cross file systems), owner-writable and
// executable, flushes it, renames it over the program and flushes the folder;
// a failure on the way removes the temporary file and leaves the program as it
// was. Restarting executes the installed program with the process's arguments.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/providers/settings.hpp"
#include "core/json/json.hpp"

namespace lumaro::providers {
class HttpClient;
}

namespace lumaro::desktop::updater {

// The path of the update endpoint on the update service.
inline constexpr std::string_view kEndpointPath = "/v1/updates/{{target}}/{{arch}}";

// The update service used when "LUMARO_UPDATE_URL" is unset: empty unless the
// build names one (LUMARO_DEFAULT_UPDATE_URL), so no update is looked for.
std::string_view default_update_address();
// The public key packages are verified against (LUMARO_UPDATE_PUBLIC_KEY of
// the build): the Base64 of the two-line minisign public-key file.
std::string_view compiled_public_key();

// The endpoint's target and arch for this build.
std::string_view target();
std::string_view arch();

// The update service's address: "LUMARO_UPDATE_URL" (or the build's
// default), trimmed and without trailing "/"; nothing when that is empty or
// not https (plain http only to this computer).
std::optional<std::string> update_address(const providers::Environment& environment = providers::process_environment());
// When "LUMARO_UPDATE_URL" names an address that is refused, the sentence
// that says so; nothing otherwise.
std::optional<std::string> refused_update_address(
    const providers::Environment& environment = providers::process_environment());

// A version's three numbers (a leading "v" and a "-…" or "+…" suffix allowed).
struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const Version&) const = default;
};
std::optional<Version> parse_version(std::string_view text);

// A minisign public key: its key id and Ed25519 key.
struct PublicKey {
  std::array<unsigned char, 8> id{};
  std::array<unsigned char, 32> key{};
};
// From the Base64 of the key file, the key file's text, or its key line.
std::optional<PublicKey> read_public_key(std::string_view text);

// Why a signature check failed.
struct SignatureFailure {
  std::string why;
};
// Checks a minisign signature (the .minisig text, or its Base64) over
// `bytes`, and that its trusted comment names `version`.
std::expected<void, SignatureFailure> verify(std::string_view bytes, std::string_view signature,
                                             std::string_view public_key, std::string_view version);

// What a check found: the offer and what its download needs.
struct Record {
  std::string version;
  std::optional<std::string> notes;
  json::Value manifest;  // the service's manifest as it came
  std::string url;
  std::string signature;
  std::vector<std::string> headers;  // "Name: value", sent with the download
  std::optional<std::chrono::milliseconds> timeout;
  std::string public_key;
};

struct Settings {
  std::string address;     // the update service, without trailing "/"
  std::string public_key;  // see compiled_public_key
  std::string installed;   // the running version
  // The program that is replaced and restarted (the running executable).
  std::filesystem::path program;
  std::vector<std::string> arguments;  // the process's own, for the restart
  std::chrono::milliseconds check_timeout{30'000};
  // A download fails when no byte arrives for this long.
  std::chrono::milliseconds stall_timeout{30'000};
  std::optional<std::chrono::milliseconds> download_timeout;
  // Starts the installed program in place of this process and answers only
  // when it could not: an exec of `program` unless set (tests set it).
  std::function<std::string(const Settings&)> launch;
};

// How a download ended badly.
enum class Failure { Network, Signature };

class Updater {
 public:
  // Nothing when the HTTP client cannot start.
  static std::shared_ptr<Updater> make(Settings settings);

  const Settings& settings() const { return settings_; }

  // The endpoint with its target and arch filled in.
  std::string endpoint() const;

  // An update newer than the running version, none, or why the check failed.
  std::expected<std::optional<Record>, std::string> check() const;

  // Downloads the record's package, telling `progress` of every chunk (its
  // length and the expected size when the answer names one), and verifies it.
  // Refuses a body longer than its "Content-Length" or the manifest's "size";
  // a body short of either failed on the network even when it fails the
  // signature too.
  std::expected<std::string, Failure> download(
      const Record& record, const std::function<void(std::size_t, std::optional<std::uint64_t>)>& progress) const;

  // Verifies the bytes once more and puts them in place of the program.
  std::expected<void, std::string> install(const Record& record, std::string_view bytes) const;

  // Executes the installed program; answers only when that failed.
  std::string restart() const;

 private:
  Updater(Settings settings, std::shared_ptr<providers::HttpClient> client)
      : settings_(std::move(settings)), client_(std::move(client)) {}
  Settings settings_;
  std::shared_ptr<providers::HttpClient> client_;
};

// Writes `bytes` as the file `target`: a temporary file beside it, flushed,
// renamed over it, the folder flushed. The file is executable by its owner.
std::expected<void, std::string> put_in_place(const std::filesystem::path& target, std::string_view bytes);

// The step at which replacing a file failed, and the system's error number.
struct ReplaceFailure {
  enum class Step { Temporary, Write, Mode, Flush, Close, Rename };
  Step step;
  int error;
};

// A file put in place by replace_file. `unflushed` is the system's error
// number when the folder could not be flushed after the rename: the new file
// is in place, but a power cut may still bring the earlier one back.
struct Replaced {
  int unflushed = 0;
};

// Replaces `target` whole or not at all: `fill` writes the new content into a
// temporary file beside it (".<name>.<tag>-XXXXXX"; false with errno set when
// it fails), which is given `mode`, flushed to the disk and renamed over the
// target; then the folder is flushed. Until the rename the target stays as it
// was, whatever happens to the process; a failure removes the temporary file.
// The temporary file stays locked (base::hold_temporary) from its making to
// its rename, so that a sweep of the folder can tell the ones of killed
// writers from those being written. `made`, when given, is told each
// temporary file as soon as it is made, before it is locked or written.
std::expected<Replaced, ReplaceFailure> replace_file(const std::filesystem::path& target, std::string_view tag,
                                                     mode_t mode, const std::function<bool(int fd)>& fill,
                                                     const std::function<void(const std::filesystem::path&)>& made = {});

// The running program's path (/proc/self/exe), or nothing.
std::optional<std::filesystem::path> running_program();

}  // namespace lumaro::desktop::updater
