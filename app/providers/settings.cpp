/*
 * Gathers the provider settings from the environment and up to two files, and records why the
 * first file could not be used. Settings::load passes each file through read_checked, which
 * accepts only a small regular file private to its owner, then through config::parse, which joins
 * physical lines while a quote is open and lets read_line take each logical line apart. Only after
 * both files are read is a value chosen for each name. A refused file does not stop the load: it
 * contributes nothing and the other sources still count.
 */
#include "app/providers/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "core/json/record.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::providers {
namespace {

// Views of string literals, so the messages can be compile-time constants; made() copies them into
// the owning type handed to callers.
struct Diagnostic {
  std::string_view code;
  std::string_view message;
};
constexpr Diagnostic kUnreadable{
    "configuration_unreadable",
    "Provider settings could not be read. Check the private file's location and access, then restart Lumaro."};
constexpr Diagnostic kFileType{"configuration_file_type",
                               "Provider settings must be a regular private file, not a link or directory. Correct "
                               "providers.env, then restart Lumaro."};
constexpr Diagnostic kPermissions{"configuration_permissions",
                                  "Provider settings must belong to your account with owner-only read/write access "
                                  "(chmod 600). Correct the file permissions, then restart Lumaro."};
constexpr Diagnostic kTooLarge{
    "configuration_too_large",
    "Provider settings exceed 16 KiB. Keep only the provider settings in providers.env, then restart Lumaro."};
constexpr Diagnostic kInvalid{"configuration_invalid",
                              "Provider settings contain an invalid entry. Correct providers.env, then restart Lumaro."};

ConfigurationDiagnostic made(Diagnostic d) { return {std::string(d.code), std::string(d.message)}; }

// ---- settings file lines ---------------------------------------------------

bool blank(char c) { return c == ' ' || c == '\t'; }
// Plain ASCII ranges, so the process locale has no effect on which keys are accepted.
bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Skip is a blank or comment line and no error. NeedMore asks the caller to append the next
// physical line and read the whole again.
enum class Outcome { Entry, Skip, NeedMore, Invalid };

struct Line {
  Outcome outcome = Outcome::Skip;
  std::string key;
  std::string value;
};

// Reads one logical line (lines joined by "\n" while a quote is open).
Line read_line(std::string_view line, const config::Values& earlier, const Environment& environment) {
  std::size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  if (i == line.size() || line[i] == '#') return {};
  // The word is a prefix only when a blank follows it, so "exported=1" keeps "exported" as its
  // key.
  if (line.substr(i).starts_with("export") && i + 6 < line.size() && blank(line[i + 6])) {
    i += 6;
    while (i < line.size() && blank(line[i])) ++i;
  }
  const std::size_t key_start = i;
  if (i == line.size() || !(letter(line[i]) || line[i] == '_')) return {Outcome::Invalid};
  while (i < line.size() && (letter(line[i]) || digit(line[i]) || line[i] == '_' || line[i] == '.')) ++i;
  Line out{Outcome::Entry, std::string(line.substr(key_start, i - key_start))};
  while (i < line.size() && blank(line[i])) ++i;
  if (i == line.size() || line[i] != '=') return {Outcome::Invalid};
  ++i;
  while (i < line.size() && blank(line[i])) ++i;
  // An empty value is still an entry: "KEY=" and "KEY= # note" both give an empty string.
  if (i == line.size() || line[i] == '#') return out;

  // The environment wins over an earlier entry of the same file, and an unknown name adds nothing.
  // The replacement is appended as it is, with no second scan for quotes or "$".
  const auto substitute = [&](std::string_view name) {
    if (auto found = environment(name)) {
      out.value += *found;
    } else if (const auto it = earlier.find(name); it != earlier.end()) {
      out.value += it->second;
    }
  };
  // The order of the tests in this loop sets the quoting rules. Single quotes are handled before
  // backslash and "$", so both are literal inside them; double quotes are handled after, so
  // escapes and substitutions still work there.
  bool single = false, dbl = false, ended = false;
  while (i < line.size()) {
    const char c = line[i];
    if (ended) {
      // Once a blank has ended the value, only blanks or a comment may follow: "A=b # note" gives
      // "b" and "A=b c" is invalid. "A=b#c" keeps its "#", because no blank came before it.
      if (c == '#') break;
      if (!blank(c)) return {Outcome::Invalid};
      ++i;
      continue;
    }
    if (single) {
      if (c == '\'')
        single = false;
      else
        out.value += c;
      ++i;
      continue;
    }
    if (c == '\\') {
      if (i + 1 == line.size()) return {Outcome::Invalid};
      const char e = line[i + 1];
      // An escape outside this short list makes the entry invalid instead of being kept literally.
      if (e == '\\' || e == '\'' || e == '"' || e == '$' || e == ' ')
        out.value += e;
      else if (e == 'n')
        out.value += '\n';
      else
        return {Outcome::Invalid};
      i += 2;
      continue;
    }
    if (c == '$') {
      ++i;
      if (i < line.size() && line[i] == '{') {
        const std::size_t close = line.find('}', i + 1);
        if (close == std::string_view::npos) return {Outcome::Invalid};
        substitute(line.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        const std::size_t start = i;
        while (i < line.size() && (letter(line[i]) || digit(line[i]))) ++i;
        substitute(line.substr(start, i - start));
      }
      continue;
    }
    if (dbl) {
      if (c == '"')
        dbl = false;
      else
        out.value += c;
      ++i;
      continue;
    }
    if (c == '\'')
      single = true;
    else if (c == '"')
      dbl = true;
    else if (blank(c))
      ended = true;
    else
      out.value += c;
    ++i;
  }
  // The partial value is dropped, since parse() reads the joined line again from its start.
  if (single || dbl) return {Outcome::NeedMore};
  return out;
}

// ---- reading the files ------------------------------------------------------

struct Read {
  std::optional<std::string> bytes;
  std::optional<Diagnostic> diagnostic;  // none with no bytes: the file does not exist
};

// The file type is checked on the path and again on the opened descriptor, because the entry can
// be replaced in between. lstat looks at a link itself, not its target, so a link is reported as a
// wrong file type.
Read read_checked(const std::filesystem::path& path) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) {
    if (errno == ENOENT) return {};
    return {std::nullopt, kUnreadable};
  }
  if (!S_ISREG(entry.st_mode)) return {std::nullopt, kFileType};
  // O_NOFOLLOW makes the open fail if a link has taken the file's place, and O_NONBLOCK keeps it
  // from waiting if a FIFO has.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {std::nullopt, kUnreadable};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return {std::nullopt, kUnreadable};
  // Only the owner's read and write bits may be set: 0600 and 0400 pass, while 0640 leaves 0040
  // and is refused.
  if ((opened.st_mode & 07777 & ~static_cast<mode_t>(0600)) != 0 || opened.st_uid != ::geteuid())
    return {std::nullopt, kPermissions};
  if (static_cast<std::uint64_t>(opened.st_size) > kMaxSettingsBytes) return {std::nullopt, kTooLarge};
  // Room for one byte over the limit, so a file that grew after fstat is still found to be too
  // large.
  std::string bytes(kMaxSettingsBytes + 1, '\0');
  std::size_t got = 0;
  // One read may return less than was asked for, so reading goes on until end of file or a full
  // buffer.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {std::nullopt, kUnreadable};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kMaxSettingsBytes) return {std::nullopt, kTooLarge};
  bytes.resize(got);
  return {std::move(bytes), std::nullopt};
}

}  // namespace

const json::Record& ConfigurationDiagnostic::json_record() {
  static const json::Field fields[] = {json::field<&ConfigurationDiagnostic::code>("code"),
                                       json::field<&ConfigurationDiagnostic::message>("message")};
  static const json::Record record{"ConfigurationDiagnostic", fields};
  return record;
}

const json::Record& ConfigurationStatus::json_record() {
  using json::Presence;
  static const json::Field fields[] = {
      json::field<&ConfigurationStatus::path>("path", Presence::NullWhenAbsent),
      json::field<&ConfigurationStatus::diagnostic>("diagnostic", Presence::NullWhenAbsent)};
  static const json::Record record{"ConfigurationStatus", fields};
  return record;
}

json::Value ConfigurationStatus::json_value() const { return json::to_value(*this); }

Environment process_environment() {
  // A value that is not UTF-8 counts as unset. The name is copied because getenv needs a
  // terminating zero, which a string_view does not promise.
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !core::is_utf8(value)) return std::nullopt;
    return std::string(value);
  };
}

namespace config {

std::optional<std::string> nonempty(std::string_view text) {
  const std::string_view kept = core::trim_white_space(text);
  if (kept.empty()) return std::nullopt;
  return std::string(kept);
}

// One invalid line refuses the whole file, including the good entries before it.
std::expected<Values, ConfigurationDiagnostic> parse(std::string_view bytes, const Environment& environment) {
  if (!core::is_utf8(bytes)) return std::unexpected(made(kInvalid));
  Values all;  // every entry, for substitutions
  Values kept;
  std::string pending;  // a logical line whose quote is still open
  bool continuing = false;
  std::size_t at = 0;
  // With "<=", text ending in a newline gets one more, empty line: "A=1\n" has 4 bytes, and the
  // second pass starts at 4 with `last` true. Without that pass, a quote left open before the
  // final newline would go unnoticed.
  while (at <= bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view raw = bytes.substr(at, end - at);
    // Applies to each physical line, so white space before a line break is lost even inside
    // quotes.
    raw = core::trim_white_space_end(raw);
    const bool last = end == bytes.size();
    at = end + 1;
    if (continuing) {
      pending += '\n';
      pending += raw;
    } else {
      pending.assign(raw);
    }
    const Line line = read_line(pending, all, environment);
    switch (line.outcome) {
      case Outcome::Invalid: return std::unexpected(made(kInvalid));
      case Outcome::NeedMore:
        if (last) return std::unexpected(made(kInvalid));
        continuing = true;
        // Continues the while loop, passing over the reset of `continuing` below.
        continue;
      case Outcome::Skip: break;
      case Outcome::Entry:
        // A repeated key takes its latest value, and later substitutions see that value too.
        all[line.key] = line.value;
        for (std::string_view name : kSettingNames)
          if (line.key == name) kept[line.key] = line.value;
        break;
    }
    continuing = false;
    if (last) break;
  }
  return kept;
}

}  // namespace config

Settings Settings::load(const std::optional<std::filesystem::path>& first,
                        const std::optional<std::filesystem::path>& second, const Environment& environment) {
  Settings settings;
  config::Values from_first, from_second;
  if (first) {
    // Set before the file is read, so the status names the path even when the file is missing or
    // refused.
    settings.status_.path = core::utf8_lossy_per_byte(first->native());
    Read read = read_checked(*first);
    if (read.diagnostic) {
      settings.status_.diagnostic = made(*read.diagnostic);
    } else if (read.bytes) {
      auto parsed = config::parse(*read.bytes, environment);
      if (parsed)
        from_first = std::move(*parsed);
      else
        settings.status_.diagnostic = std::move(parsed.error());
    }
  }
  // The second file goes through the same file checks as the first (a link, a
  // device or an oversized file is not read); its problems are not reported.
  if (second) {
    Read read = read_checked(*second);
    if (read.bytes) {
      if (auto parsed = config::parse(*read.bytes, environment)) from_second = std::move(*parsed);
    }
  }
  // Each name is settled on its own, so one result can mix sources. A blank value does not hide a
  // lower source: if the environment holds only spaces, the first file is asked, then the second.
  for (std::string_view name : kSettingNames) {
    std::optional<std::string> value;
    if (auto env = environment(name)) value = config::nonempty(*env);
    if (!value) {
      if (const auto it = from_first.find(name); it != from_first.end()) value = config::nonempty(it->second);
    }
    if (!value) {
      if (const auto it = from_second.find(name); it != from_second.end()) value = config::nonempty(it->second);
    }
    if (value) settings.values_.emplace(std::string(name), std::move(*value));
  }
  return settings;
}

std::optional<std::string> Settings::get(std::string_view name) const {
  if (const auto it = values_.find(name); it != values_.end()) return it->second;
  return std::nullopt;
}

}  // namespace lumaro::providers
