/*
 * Looks for a newer version of the program, downloads its package, checks its minisign signature
 * and puts it in the running program's place. The steps run in order: check yields a Record,
 * download turns the Record into verified bytes, install verifies them again and swaps the file,
 * and restart runs the new one. The Record carries the address, signature, key and time limit from
 * the check to the later steps. Versions only go forward, and both check and install enforce that.
 * File replacement goes through replace_file, which either leaves the old target or shows the
 * complete new one.
 */
#include "desktop/updater.hpp"

#include <fcntl.h>
#include <strings.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "app/account/account.hpp"
#include "app/base/folders.hpp"
#include "app/providers/client.hpp"
#include "app/runtime/watch.hpp"

#ifndef LUMARO_DEFAULT_UPDATE_URL
#define LUMARO_DEFAULT_UPDATE_URL ""
#endif
#ifndef LUMARO_UPDATE_PUBLIC_KEY
#define LUMARO_UPDATE_PUBLIC_KEY ""
#endif

namespace lumaro::desktop::updater {
namespace {

namespace fs = std::filesystem;

// Bounds what the check reads into memory: 65,536 bytes of manifest at most.
constexpr std::size_t kManifestLimit = 64 * 1024;
constexpr std::string_view kUserAgent = "User-Agent: lumaro-updater/0.1.7";

bool sodium_ready() {
  // The static runs sodium_init once, also when threads race here. It returns 1 when the library
  // was already started, so anything from 0 up is a success.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Decodes standard, padded Base64 after trimming the ends. No characters are ignored and no end
// pointer is given, so a line break or stray character inside fails the whole text.
std::optional<std::string> base64(std::string_view text) {
  if (!sodium_ready()) return std::nullopt;
  text = trim(text);
  // Three bytes for every four characters, with room to spare: the 56 characters of a 42-byte key
  // line reserve 45 bytes, and resize then cuts to the decoded length.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(length);
  return out;
}

// The views point into `text`, which must outlive them. A final line break adds no empty line:
// "a\nb\n" gives two lines, as does "a\nb".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // The clamp covers a last line without a line break, where end + 1 would go past the end.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// A minisign file's text: the text itself when it starts with its comment
// line, else the Base64 of that text.
std::optional<std::string> minisign_text(std::string_view given) {
  given = trim(given);
  if (given.starts_with("untrusted comment:")) return std::string(given);
  auto decoded = base64(given);
  if (!decoded || !trim(*decoded).starts_with("untrusted comment:")) return std::nullopt;
  return decoded;
}

// Finds `word` only between spaces, tabs or the ends of the text, so "version:1.2.3" is not found
// in "version:1.2.30". The word must not be empty, because the search moves on by its length.
bool has_word(std::string_view text, std::string_view word) {
  std::size_t at = 0;
  while ((at = text.find(word, at)) != std::string_view::npos) {
    const bool starts = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t';
    const std::size_t end = at + word.size();
    const bool ends = end == text.size() || text[end] == ' ' || text[end] == '\t';
    if (starts && ends) return true;
    at = end;
  }
  return false;
}

// A chunk-by-chunk receiver of the package under its size rules.
class Package final : public providers::Receiver {
 public:
  Package(std::optional<std::uint64_t> announced, std::chrono::milliseconds stall,
          const std::function<void(std::size_t, std::optional<std::uint64_t>)>& progress)
      : announced_(announced), stall_(stall), progress_(progress), last_(std::chrono::steady_clock::now()) {}

  Flow head(const providers::Head& head) override {
    if (head.status < 200 || head.status > 299) return fail();
    if (auto length = head.header("content-length")) {
      std::uint64_t value = 0;
      const auto text = trim(*length);
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      // A length that is not one whole number is ignored, leaving the size unknown, and does not
      // fail the download.
      if (error == std::errc() && end == text.data() + text.size() && !text.empty()) expected_ = value;
    }
    return Flow::More;
  }
  Flow chunk(std::string_view bytes) override {
    last_ = std::chrono::steady_clock::now();
    const std::uint64_t would = bytes_.size() + bytes.size();
    // Checked before the bytes are appended, so the buffer never grows past either size. With 1000
    // expected and 900 held, a chunk of 200 would make 1100 and stops the download.
    if ((expected_ && would > *expected_) || (announced_ && would > *announced_)) return fail();
    // Reports the size of this chunk, not the running total; the listener has to add them up.
    if (progress_) progress_(bytes.size(), expected_);
    bytes_.append(bytes);
    return Flow::More;
  }
  void idle() override {
    if (std::chrono::steady_clock::now() - last_ > stall_) stalled_ = true;
  }
  bool stalled() const { return stalled_; }
  bool failed() const { return failed_; }
  std::optional<std::uint64_t> expected() const { return expected_; }
  std::string& bytes() { return bytes_; }

 private:
  Flow fail() {
    failed_ = true;
    return Flow::Stop;
  }
  std::optional<std::uint64_t> announced_;
  std::chrono::milliseconds stall_;
  const std::function<void(std::size_t, std::optional<std::uint64_t>)>& progress_;
  std::chrono::steady_clock::time_point last_;
  std::optional<std::uint64_t> expected_;
  std::string bytes_;
  bool failed_ = false;
  bool stalled_ = false;
};

// A stall is noticed between waits; the receiver cannot stop the exchange
// from `idle`, so the stall raises the exchange's own cancel signal.
class StallWatch final : public providers::Receiver {
 public:
  StallWatch(Package& package, const service::WatchSender& cancel) : package_(package), cancel_(cancel) {}
  Flow head(const providers::Head& head) override { return package_.head(head); }
  Flow chunk(std::string_view bytes) override { return package_.chunk(bytes); }
  void idle() override {
    package_.idle();
    // Sending the signal makes the exchange end early, and download then sees stalled() and
    // reports a network failure.
    if (package_.stalled()) cancel_.send(true);
  }

 private:
  Package& package_;
  const service::WatchSender& cancel_;
};

// The parser may hold a whole number as signed or unsigned, so both are accepted. A negative
// number, a fraction or a text counts as no size given.
std::optional<std::uint64_t> manifest_size(const json::Value& manifest) {
  const auto found = manifest.find("size");
  if (found == manifest.end()) return std::nullopt;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(found->get<std::int64_t>());
  return std::nullopt;
}

// Reads errno when called, so no other call that may change errno can come between the failure and
// this.
std::string errno_text(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::string_view default_update_address() { return LUMARO_DEFAULT_UPDATE_URL; }
std::string_view compiled_public_key() { return LUMARO_UPDATE_PUBLIC_KEY; }

std::string_view target() { return "linux"; }

// Fixed when the program is built, not read from the machine: a 32-bit x86 build on a 64-bit
// system still asks for "i686".
std::string_view arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
  return "unknown";
#endif
}

namespace {
// The variable replaces the built-in address even when its value is empty, which ends as no
// address. Trailing slashes go because endpoint() puts its path directly behind this text.
std::string address_text(const providers::Environment& environment) {
  std::string base = environment("LUMARO_UPDATE_URL").value_or(std::string(default_update_address()));
  base = providers::config::nonempty(base).value_or("");
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}
}  // namespace

// None both when no address is set and when safe_base refuses it; refused_update_address tells
// these apart for the user.
std::optional<std::string> update_address(const providers::Environment& environment) {
  std::string base = address_text(environment);
  if (base.empty() || !account::safe_base(base)) return std::nullopt;
  return base;
}

std::optional<std::string> refused_update_address(const providers::Environment& environment) {
  // Only an address from the variable is explained to the user; a refused built-in one gives no
  // sentence.
  if (!environment("LUMARO_UPDATE_URL")) return std::nullopt;
  const std::string base = address_text(environment);
  if (base.empty() || account::safe_base(base)) return std::nullopt;
  return std::string(
      "The update service address set in LUMARO_UPDATE_URL is not used because it is not secure: only https:// "
      "addresses (or http:// to this computer) are accepted. No update is looked for.");
}

std::optional<Version> parse_version(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  text = text.substr(0, text.find_first_of("-+"));
  Version version;
  std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    // The last part takes the rest of the text, so a fourth number stays in it and fails the
    // full-length check below.
    const std::size_t end = i < 2 ? text.find('.') : text.size();
    if (end == std::string_view::npos || end == 0) return std::nullopt;
    const std::string_view number = text.substr(0, end);
    if (number.size() > 1 && number.front() == '0') return std::nullopt;
    const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), *parts[i]);
    if (error != std::errc() || stop != number.data() + number.size()) return std::nullopt;
    text.remove_prefix(i < 2 ? end + 1 : end);
  }
  return version;
}

// Accepts three forms: the bare key line, the text of a key file with its comment line, and the
// Base64 of such a text. They are first brought to a text in `file`, from which the key line is
// then read in one way.
std::optional<PublicKey> read_public_key(std::string_view text) {
  text = trim(text);
  std::string file;
  // The 42 bytes are 2 for the algorithm "Ed", 8 for the key id and 32 for the Ed25519 key. Length
  // and prefix together tell a bare key line from an encoded file.
  if (auto decoded = base64(text); decoded && decoded->size() == 42 && decoded->starts_with("Ed")) {
    file = std::string(text);  // the key line itself
  } else if (text.starts_with("untrusted comment:")) {
    file = std::string(text);
  } else if (decoded && trim(*decoded).starts_with("untrusted comment:")) {
    file = *decoded;
  } else {
    return std::nullopt;
  }
  // This view and the lines cut from it point into `file`, which therefore lives to the end of the
  // function.
  std::string_view line = trim(file);
  if (line.starts_with("untrusted comment:")) {
    const auto lines = lines_of(line);
    if (lines.size() < 2) return std::nullopt;
    line = trim(lines[1]);
  }
  auto raw = base64(line);
  if (!raw || raw->size() != 42 || !raw->starts_with("Ed")) return std::nullopt;
  PublicKey key;
  std::memcpy(key.id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

// Succeeds only if the key signed these bytes and also signed a comment naming `version`. The text
// must have four lines: untrusted comment, signature, trusted comment and global signature. The
// first comment is covered by neither signature and nothing is taken from it.
std::expected<void, SignatureFailure> verify(std::string_view bytes, std::string_view signature,
                                             std::string_view public_key, std::string_view version) {
  auto failure = [](std::string why) { return std::unexpected(SignatureFailure{std::move(why)}); };
  if (!sodium_ready()) return failure("the signature library could not start");
  const std::optional<PublicKey> key = read_public_key(public_key);
  if (!key) return failure("the public key cannot be read");
  const std::optional<std::string> text = minisign_text(signature);
  if (!text) return failure("the signature cannot be read");
  const auto lines = lines_of(*text);
  if (lines.size() < 4 || !lines[2].starts_with("trusted comment: ")) return failure("the signature cannot be read");
  const auto first = base64(lines[1]);
  const auto global = base64(lines[3]);
  // The first signature is 74 bytes: 2 for the algorithm, 8 for the key id and 64 for the Ed25519
  // signature. The global one is the bare 64 bytes. The fixed offsets below rely on these sizes.
  if (!first || first->size() != 74 || !global || global->size() != crypto_sign_BYTES)
    return failure("the signature cannot be read");
  const std::string_view algorithm = std::string_view(*first).substr(0, 2);
  if (algorithm != "ED" && algorithm != "Ed") return failure("the signature's algorithm is unknown");
  // The id only gives a clearer message for a wrong key; the proof is in the signature checks that
  // follow.
  if (std::memcmp(first->data() + 2, key->id.data(), 8) != 0) return failure("the signature is made with another key");
  const auto* mark = reinterpret_cast<const unsigned char*>(first->data() + 10);

  int checked = -1;
  // "ED" signs the 64-byte BLAKE2b hash of the package and "Ed" the package itself. Taking one for
  // the other would fail a genuine signature.
  if (algorithm == "ED") {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    if (crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                           nullptr, 0) != 0)
      return failure("the package could not be hashed");
    checked = crypto_sign_verify_detached(mark, digest, sizeof digest, key->key.data());
  } else {
    checked = crypto_sign_verify_detached(mark, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                          key->key.data());
  }
  if (checked != 0) return failure("the signature does not match the package");

  const std::string_view trusted = lines[2].substr(std::string_view("trusted comment: ").size());
  // The global signature covers the 64 signature bytes followed by the comment's text without its
  // "trusted comment: " prefix. This ties the comment to this package's signature, so a comment
  // from another release cannot be put beside it.
  std::string signed_part(first->data() + 10, crypto_sign_BYTES);
  signed_part.append(trusted);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size(),
                                  key->key.data()) != 0)
    return failure("the signature's trusted comment does not match");
  // Must come after the global check, since the comment proves nothing before it. It stops an
  // older, genuinely signed package from being installed under a newer version number given by the
  // manifest.
  if (!has_word(trusted, "version:" + std::string(version)))
    return failure("the signature does not name version " + std::string(version));
  return {};
}

// Null when the HTTP client or the signature library cannot start, so callers must check the
// result.
std::shared_ptr<Updater> Updater::make(Settings settings) {
  auto client = providers::HttpClient::make();
  if (!client || !sodium_ready()) return nullptr;
  return std::shared_ptr<Updater>(new Updater(std::move(settings), std::move(client)));
}

std::string Updater::endpoint() const {
  std::string path(kEndpointPath);
  // Fills the first occurrence of a placeholder and leaves the path alone when it has none.
  auto fill = [&path](std::string_view name, std::string_view value) {
    const auto at = path.find(name);
    if (at != std::string::npos) path.replace(at, name.size(), value);
  };
  fill("{{target}}", target());
  fill("{{arch}}", arch());
  return settings_.address + path;
}

// Three results: an error text, an empty optional when there is nothing newer, or the Record of a
// newer version. The manifest is checked in full before versions are compared, so a malformed one
// is an error even when it offers an old version.
std::expected<std::optional<Record>, std::string> Updater::check() const {
  const std::optional<Version> installed = parse_version(settings_.installed);
  // Without a readable running version nothing could be compared, so no request is made.
  if (!installed) return std::unexpected("the running version cannot be read");
  providers::Request request{.url = endpoint(),
                             .headers = {"Accept: application/json", std::string(kUserAgent)},
                             .body = {},
                             .method = "GET"};
  providers::BoundedBody body(kManifestLimit);
  // The default receiver belongs to no sender, so a check is ended by its time limit and not by a
  // cancel signal.
  const auto ended = client_->exchange(request, body, service::WatchReceiver(),
                                       std::chrono::steady_clock::now() + settings_.check_timeout);
  if (ended.how == providers::Ended::How::Failed) return std::unexpected("the update service could not be reached");
  // Status 204 says there is no update and has no body, so it is handled before the code that
  // insists on 200 and JSON.
  if (body.answer_head().status == 204) return std::optional<Record>();
  if (body.failure() || ended.how != providers::Ended::How::Finished || body.answer_head().status != 200)
    return std::unexpected("the update service refused the check");

  auto manifest = json::parse(body.bytes());
  if (!manifest || !manifest->is_object()) return std::unexpected("the manifest is no JSON object");
  // None for a missing key and for a value that is not a string; the notes check below tells these
  // two apart with contains().
  auto text = [&](std::string_view key) -> std::optional<std::string> {
    const auto found = manifest->find(key);
    if (found == manifest->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  Record record;
  auto version = text("version");
  auto url = text("url");
  auto signature = text("signature");
  if (!version || !url || !signature) return std::unexpected("the manifest lacks its version, url or signature");
  const std::optional<Version> offered = parse_version(*version);
  if (!offered) return std::unexpected("the manifest's version cannot be read");
  // The package may lie on another host than the manifest, so its address has to pass the same
  // rule as the service's own.
  if (!account::safe_base(*url)) return std::unexpected("the package address is not secure");
  // Notes may be left out, but when present they must be a string; even a null is refused.
  if (manifest->contains("notes") && !text("notes")) return std::unexpected("the manifest's notes are no text");
  // Never back, never the same again.
  if (*offered <= *installed) return std::optional<Record>();
  record.version = std::move(*version);
  record.notes = text("notes");
  record.url = std::move(*url);
  record.signature = std::move(*signature);
  // Moved last, because `text` reads from the manifest and the notes above still needed it.
  record.manifest = std::move(*manifest);
  record.timeout = settings_.download_timeout;
  record.public_key = settings_.public_key;
  return std::optional<Record>(std::move(record));
}

// Returns bytes that already passed verify, or says whether the network or the signature was at
// fault. The whole package is held in memory until then.
std::expected<std::string, Failure> Updater::download(
    const Record& record, const std::function<void(std::size_t, std::optional<std::uint64_t>)>& progress) const {
  providers::Request request{.url = record.url, .headers = record.headers, .body = {}, .method = "GET"};
  // Header names are case-insensitive, so "accept:" in any case counts; a default is added only
  // when the record brings none.
  const bool accepts = std::any_of(record.headers.begin(), record.headers.end(), [](const std::string& header) {
    return header.size() >= 7 && strncasecmp(header.c_str(), "accept:", 7) == 0;
  });
  if (!accepts) request.headers.emplace_back("Accept: application/octet-stream");
  request.headers.emplace_back(kUserAgent);

  Package package(manifest_size(record.manifest), settings_.stall_timeout, progress);
  // This pair exists for the stall alone: StallWatch sends, the exchange listens.
  auto [sender, receiver] = service::watch();
  StallWatch watch(package, sender);
  // An optional limit on the whole download, beside the stall limit. A slow but steady download
  // can end by this one only.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (record.timeout) deadline = std::chrono::steady_clock::now() + *record.timeout;
  const auto ended = client_->exchange(request, watch, receiver, deadline);
  if (ended.how != providers::Ended::How::Finished || package.failed() || package.stalled())
    return std::unexpected(Failure::Network);
  // Bytes beyond Content-Length were already refused chunk by chunk, so a difference here means
  // that some are missing.
  if (package.expected() && *package.expected() != package.bytes().size()) return std::unexpected(Failure::Network);
  if (!verify(package.bytes(), record.signature, record.public_key, record.version)) {
    // A stream that ended cleanly but short of the manifest's size lost its
    // tail on the way: that is the network's failure (and worth another
    // try), not the signature's.
    const std::optional<std::uint64_t> size = manifest_size(record.manifest);
    // With a manifest size of 1000 and no Content-Length, 900 received bytes are a network
    // failure, while 1000 bytes that do not verify are a signature failure.
    if (size && package.bytes().size() < *size) return std::unexpected(Failure::Network);
    return std::unexpected(Failure::Signature);
  }
  return std::move(package.bytes());
}

// Takes the bytes separately from the download, so it relies on no earlier check: signature and
// version order are tested again right before the program is replaced. The new version does not
// run until restart.
std::expected<void, std::string> Updater::install(const Record& record, std::string_view bytes) const {
  if (auto checked = verify(bytes, record.signature, record.public_key, record.version); !checked)
    return std::unexpected(checked.error().why);
  const std::optional<Version> offered = parse_version(record.version);
  const std::optional<Version> installed = parse_version(settings_.installed);
  if (!offered || !installed || *offered <= *installed)
    return std::unexpected("version " + record.version + " is not newer than " + settings_.installed);
  if (settings_.program.empty()) return std::unexpected("the running program is unknown");
  return put_in_place(settings_.program, bytes);
}

// Returns only when the start failed, unless a launch function is set, whose answer is passed on.
// On success execv replaces this process, so no destructors run and unsaved work must be stored
// before.
std::string Updater::restart() const {
  if (settings_.launch) return settings_.launch(settings_);
  std::vector<std::string> arguments = settings_.arguments;
  if (arguments.empty()) arguments.push_back(settings_.program.string());
  std::vector<char*> argv;
  // The pointers lead into `arguments`, which must not change before execv; the null added after
  // them marks the end of the list.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(settings_.program.c_str(), argv.data());
  return errno_text("the new version could not be started");
}

// Writes a temporary file beside the target and renames it over the target. The order is fill,
// mode, flush, close, rename, folder flush, so the name never leads to a half-written file. `fill`
// must leave its reason in errno when it returns false. `made` hears of every temporary name,
// which can be more than one.
std::expected<Replaced, ReplaceFailure> replace_file(const fs::path& target, std::string_view tag, mode_t mode,
                                                     const std::function<bool(int fd)>& fill,
                                                     const std::function<void(const fs::path&)>& made) {
  using Step = ReplaceFailure::Step;
  // The temporary file must lie in the target's folder, because rename works only within one file
  // system. A bare file name means the current folder.
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string stem = (folder / ("." + target.filename().string() + "." + std::string(tag) + "-")).string();
  int fd = -1;
  std::string pattern;
  // A sweep of another program may take a file between its making and its
  // lock; another name is made then.
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    // Built anew for each attempt, since mkostemp writes the chosen letters over the X's. For a
    // target "lumaro" and the tag "update" the name is ".lumaro.update-" and six characters.
    pattern = stem + "XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(ReplaceFailure{Step::Temporary, errno});
    if (made) made(pattern);
    if (!base::hold_temporary(fd, pattern)) {
      ::close(fd);
      fd = -1;
    }
  }
  // Eight names were made and none could be held; EAGAIN tells the caller that a later try may
  // work.
  if (fd < 0) return std::unexpected(ReplaceFailure{Step::Temporary, EAGAIN});
  const fs::path temporary = pattern;
  // The lock lives as long as either descriptor: `held` keeps it from the
  // file's close until its rename.
  int held = -1;
  // `error` is passed by value, so the errno of the failed step survives the unlink and close
  // here. `open` is false once close was tried: Linux frees the descriptor even when close fails,
  // and a second close could hit one just given to another thread.
  auto fail = [&](Step step, int error, bool open) -> std::expected<Replaced, ReplaceFailure> {
    ::unlink(temporary.c_str());
    if (open) ::close(fd);
    if (held >= 0) ::close(held);
    return std::unexpected(ReplaceFailure{step, error});
  };
  if (!fill(fd)) return fail(Step::Write, errno, true);
  // mkostemp creates the file for its owner alone. fchmod sets the mode exactly, without the
  // umask, and comes before the flush so that both reach the disk.
  if (::fchmod(fd, mode) != 0) return fail(Step::Mode, errno, true);
  if (const std::error_code flushed = base::sync_file(fd, temporary)) return fail(Step::Flush, flushed.value(), true);
  // A second descriptor for the same open file, closed on exec as the first one is. It is closed
  // right after the rename, because Linux refuses to run a program that is still open for writing.
  held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (held < 0) return fail(Step::Close, errno, true);
  if (::close(fd) != 0) return fail(Step::Close, errno, false);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(Step::Rename, errno, false);
  ::close(held);
  Replaced replaced;
  // The target is already replaced here, so a failed folder flush is noted in the result and not
  // returned as a failure.
  if (const std::error_code flushed = base::sync_folder(folder)) replaced.unflushed = flushed.value();
  return replaced;
}

std::expected<void, std::string> put_in_place(const fs::path& target, std::string_view bytes) {
  // The program's own permissions when it exists; else owner-only, executable.
  mode_t mode = S_IRWXU;
  struct stat present{};
  // The mask 07777 drops the file type bits, and set-user-id and set-group-id are not carried over
  // to the new file. 0755 stays 0755, 04755 becomes 0755, and 0644 becomes 0744 so that the owner
  // can run it.
  if (::stat(target.c_str(), &present) == 0) mode = (present.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID)) | S_IRWXU;
  // The program is in place once renamed; a folder that could not be flushed
  // after does not keep the restart from running it.
  const std::expected<Replaced, ReplaceFailure> replaced = replace_file(target, "update", mode, [&](int fd) {
    std::size_t written = 0;
    while (written < bytes.size()) {
      // write may take only part of the bytes, so the loop goes on from what was written, and a
      // signal before the first byte just repeats the call.
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      // A write of 0 bytes sets no errno, yet replace_file reads one after a failed fill.
      if (n == 0) errno = EIO;
      if (n <= 0) return false;
      written += static_cast<std::size_t>(n);
    }
    return true;
  });
  if (replaced) return {};
  using Step = ReplaceFailure::Step;
  // Needs an entry for every Step, or the message would begin with an empty text.
  static constexpr std::pair<Step, std::string_view> kWhat[] = {
      {Step::Temporary, "no temporary file could be made beside the program"},
      {Step::Write, "the new version could not be written"},
      {Step::Mode, "the new version could not be made executable"},
      {Step::Flush, "the new version could not be flushed"},
      {Step::Close, "the new version could not be closed"},
      {Step::Rename, "the new version could not take the program's place"},
  };
  std::string_view what;
  for (const auto& [step, text] : kWhat)
    if (step == replaced.error().step) what = text;
  // Later calls may have changed errno, so the saved value of the failed step is put back for
  // errno_text.
  errno = replaced.error().error;
  return std::unexpected(errno_text(what));
}

// Reads the kernel's link to the running file. Once that file has been replaced, Linux adds "
// (deleted)" to the link's text, so the path has to be read before an install.
std::optional<fs::path> running_program() {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return program;
}

}  // namespace lumaro::desktop::updater
