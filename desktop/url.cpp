/*
 * Turns link text into a Url record and back into normalised text, and file locations into local
 * paths. parse_url trims the text, reads the scheme and picks one of four routes: file, authority,
 * rooted path or opaque path. The authority route runs read_authority and parse_host, which hands
 * bracketed hosts to ipv6 and numeric ones to ipv4, before read_path takes the remaining text.
 * Components are stored already percent-encoded, so serialize just joins them, while local_path
 * has to decode. A refused host or port makes parse_url return nothing.
 */
#include "desktop/url.hpp"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "desktop/files.hpp"

namespace lumaro::desktop {
namespace {

bool alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
// Handles ASCII letters alone, whatever the locale, so the bytes of UTF-8 text pass through
// unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

// Doubles as the list of web-like schemes: special relies on it, so a scheme added here also
// changes how its slashes, host and query are read.
std::optional<int> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}
bool special(std::string_view scheme) { return default_port(scheme).has_value() || scheme == "file"; }

enum class Set { C0, Fragment, Query, SpecialQuery, Path, Userinfo };

// The first test puts controls, DEL and the bytes of non-ASCII characters in every set. '%' is in
// none, so escapes already in a link survive: "%20" does not become "%2520".
bool in_set(unsigned char c, Set set) {
  if (c < 0x20 || c > 0x7E) return true;
  if (set == Set::C0) return false;
  const auto any = [c](std::string_view chars) { return chars.find(static_cast<char>(c)) != std::string_view::npos; };
  if (set == Set::Fragment) return any(" \"<>`");
  if (set == Set::Query) return any(" \"#<>");
  if (set == Set::SpecialQuery) return any(" \"#<>'");
  if (set == Set::Path) return any(" \"#<>?`{}");
  return any(" \"#<>?`{}/:;=@[\\]^|");  // userinfo
}

std::string encode(std::string_view text, Set set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    // Without the cast a byte above 0x7F could be a negative index into kHex. A multi-byte
    // character gets one escape per byte: é gives %C3%A9.
    const auto c = static_cast<unsigned char>(ch);
    if (in_set(c, set)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

int hex(char c) {
  if (digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A malformed or cut-off escape is copied as it stands: "%41" becomes "A", but "%4" and "%zz"
// stay. The result can hold NULs or invalid UTF-8, which callers have to handle.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// ---- hosts --------------------------------------------------------------------

std::optional<std::string> ipv6(std::string_view input) {
  // Slots start at zero, and those skipped by "::" stay so. piece is the next slot to fill;
  // compress is the slot after the gap, or -1 while there is none.
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return k < input.size() ? input[k] : '\0'; };
  if (at(i) == ':') {
    if (at(i + 1) != ':') return std::nullopt;
    i += 2;
    compress = ++piece;
  }
  while (i < input.size()) {
    if (piece == 8) return std::nullopt;
    // The colon after a piece is consumed further down, so one met here is the second half of
    // "::". A second gap would be ambiguous and is refused.
    if (at(i) == ':') {
      if (compress != -1) return std::nullopt;
      ++i;
      compress = ++piece;
      continue;
    }
    int value = 0;
    int length = 0;
    while (length < 4 && hex(at(i)) >= 0) {
      value = value * 16 + hex(at(i));
      ++i;
      ++length;
    }
    // The digits just read as hexadecimal begin a dotted IPv4 tail, so they are given back and
    // read again as decimal. The tail fills two pieces and therefore cannot start after slot 6.
    if (at(i) == '.') {
      if (length == 0) return std::nullopt;
      i -= static_cast<std::size_t>(length);
      if (piece > 6) return std::nullopt;
      int seen = 0;
      while (i < input.size()) {
        int ipv4 = -1;
        if (seen > 0) {
          if (at(i) == '.' && seen < 4)
            ++i;
          else
            return std::nullopt;
        }
        if (!digit(at(i))) return std::nullopt;
        while (digit(at(i))) {
          const int number = at(i) - '0';
          // -1 means no digit yet. A leading zero may not be followed by another digit: "0"
          // passes, "01" is refused.
          if (ipv4 == -1)
            ipv4 = number;
          else if (ipv4 == 0)
            return std::nullopt;
          else
            ipv4 = ipv4 * 10 + number;
          if (ipv4 > 255) return std::nullopt;
          ++i;
        }
        address[static_cast<std::size_t>(piece)] =
            static_cast<std::uint16_t>(address[static_cast<std::size_t>(piece)] * 0x100 + ipv4);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    if (at(i) == ':') {
      // A single colon must be followed by something, so "1:" is refused; in "1::" the second
      // colon is left for the next turn.
      ++i;
      if (i >= input.size()) return std::nullopt;
    } else if (i < input.size()) {
      return std::nullopt;
    }
    address[static_cast<std::size_t>(piece)] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress != -1) {
    // Moves the pieces read after the gap to the end. "1::2" arrives as 1, 0, 2 with piece 3 and
    // compress 2, so one swap exchanges slots 2 and 7 and leaves the zeros between.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[static_cast<std::size_t>(piece)], address[static_cast<std::size_t>(compress + swaps - 1)]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  // Serialise, compressing the first longest run of two or more zero pieces.
  int best = -1, best_length = 1;
  for (int k = 0; k < 8;) {
    int run = 0;
    while (k + run < 8 && address[static_cast<std::size_t>(k + run)] == 0) ++run;
    if (run > best_length) best = k, best_length = run;
    k += run == 0 ? 1 : run;
  }
  std::string out = "[";
  bool ignore = false;
  for (int k = 0; k < 8; ++k) {
    if (ignore && address[static_cast<std::size_t>(k)] == 0) continue;
    ignore = false;
    if (k == best) {
      // A written piece leaves its own colon behind, so a later gap needs just one more; a gap at
      // the start has to write both.
      out += k == 0 ? "::" : ":";
      ignore = true;
      continue;
    }
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%x", address[static_cast<std::size_t>(k)]);
    out += buffer;
    if (k != 7) out += ':';
  }
  return out + "]";
}

// One IPv4 part: decimal, octal with a leading 0, or hexadecimal with 0x.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  // A bare "0x" counts as zero.
  if (part.empty()) return 0;
  std::uint64_t value = 0;
  for (const char c : part) {
    const int d = hex(c);
    if (d < 0 || d >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    if (value > 0xFFFFFFFFFFull) return value;  // already too large for any part
  }
  return value;
}

// One trailing dot is ignored, so "1.2.3.4." has four parts. The list is never empty, which
// ends_in_number relies on when it calls back().
std::vector<std::string_view> dot_parts(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  return parts;
}

// Decides whether a host has to be an IPv4 address. All-digit labels count even when they are no
// valid number: "a.09" goes to ipv4 and is refused there instead of passing as a name.
bool ends_in_number(std::string_view host) {
  const std::string_view last = dot_parts(host).back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), digit)) return true;
  return ipv4_number(last).has_value() && !last.empty();
}

std::optional<std::string> ipv4(std::string_view host) {
  const std::vector<std::string_view> parts = dot_parts(host);
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    auto number = ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t k = 0; k + 1 < numbers.size(); ++k)
    if (numbers[k] > 255) return std::nullopt;
  // The last part fills all the bytes the earlier ones leave. With two parts the limit is 256^3,
  // so "127.1" is 127 * 256^3 + 1, that is 127.0.0.1.
  std::uint64_t limit = 1;
  for (std::size_t k = 0; k < 5 - numbers.size(); ++k) limit *= 256;
  if (numbers.back() >= limit) return std::nullopt;
  std::uint64_t value = numbers.back();
  for (std::size_t k = 0; k + 1 < numbers.size(); ++k) {
    std::uint64_t weight = 1;
    for (std::size_t e = 0; e < 3 - k; ++e) weight *= 256;
    value += numbers[k] * weight;
  }
  return std::to_string((value >> 24) & 255) + "." + std::to_string((value >> 16) & 255) + "." +
         std::to_string((value >> 8) & 255) + "." + std::to_string(value & 255);
}

bool forbidden_host(unsigned char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' || c == ':' ||
         c == '<' || c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
}
bool forbidden_domain(unsigned char c) { return forbidden_host(c) || c < 0x20 || c == '%' || c == 0x7F; }

std::optional<std::string> parse_host(std::string_view input, bool is_special) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']')) return std::nullopt;
    return ipv6(input.substr(1, input.size() - 2));
  }
  // Hosts of other schemes are not treated as domain names: they keep their case and escapes and
  // are just checked and encoded.
  if (!is_special) {
    for (const char c : input)
      if (c != '%' && forbidden_host(static_cast<unsigned char>(c))) return std::nullopt;
    return encode(input, Set::C0);
  }
  // Decoding comes before the character check, so an escaped delimiter is caught: "a%2Fb" becomes
  // "a/b" and is refused.
  std::string domain = valid_utf8(percent_decoded(input));
  std::string ascii;
  if (std::all_of(domain.begin(), domain.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    ascii = lowered(domain);
  } else {
    // GLib gives the xn-- form as a string the caller must release with g_free, or null when it
    // cannot convert the name.
    gchar* converted = g_hostname_to_ascii(domain.c_str());
    if (converted == nullptr) return std::nullopt;
    ascii = lowered(converted);
    g_free(converted);
  }
  if (ascii.empty()) return std::nullopt;
  for (const char c : ascii)
    if (forbidden_domain(static_cast<unsigned char>(c))) return std::nullopt;
  if (ends_in_number(ascii)) return ipv4(ascii);
  return ascii;
}

// Path text is still encoded when it is compared, so escaped spellings of a dot must be recognised
// too, in either case.
bool single_dot(std::string_view s) { return s == "." || lowered(s) == "%2e"; }
bool double_dot(std::string_view s) {
  const std::string l = lowered(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Reads the path, query and fragment of `rest` into `url`.
void read_path(std::string_view rest, Url& url, bool is_special) {
  const auto separator = [is_special](char c) { return c == '/' || (is_special && c == '\\'); };
  std::size_t i = 0;
  if (i < rest.size() && separator(rest[i])) ++i;
  std::string buffer;
  while (true) {
    const char c = i < rest.size() ? rest[i] : '\0';
    const bool end = i >= rest.size() || c == '?' || c == '#';
    if (end || separator(c)) {
      // ".." drops the previous segment, and at the root there is nothing to drop. As the last
      // segment it leaves an empty one to keep the trailing slash: /a/b/.. becomes /a/.
      if (double_dot(buffer)) {
        if (!url.path.empty()) url.path.pop_back();
        if (!separator(c) || end) url.path.emplace_back();
      } else if (single_dot(buffer) && (end || !separator(c))) {
        url.path.emplace_back();
      } else if (!single_dot(buffer)) {
        url.path.push_back(buffer);
      }
      buffer.clear();
      if (end) break;
    } else {
      buffer += encode(std::string_view(&rest[i], 1), Set::Path);
    }
    ++i;
  }
  rest.remove_prefix(std::min(i, rest.size()));
  if (rest.starts_with('?')) {
    const auto hash = rest.find('#');
    // The length leaves out the question mark: in "?a=1#b" the hash is at 4, so three characters
    // are taken.
    url.query = encode(rest.substr(1, hash == std::string_view::npos ? hash : hash - 1),
                       is_special ? Set::SpecialQuery : Set::Query);
    rest.remove_prefix(hash == std::string_view::npos ? rest.size() : hash);
  }
  if (rest.starts_with('#')) url.fragment = encode(rest.substr(1), Set::Fragment);
}

bool read_authority(std::string_view authority, Url& url, bool is_special) {
  // The last @ ends the user part, so earlier ones belong to it and are stored as %40. The
  // password starts after the first colon.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const auto colon = userinfo.find(':');
    url.username = encode(userinfo.substr(0, colon), Set::Userinfo);
    if (colon != std::string_view::npos) url.password = encode(userinfo.substr(colon + 1), Set::Userinfo);
    authority.remove_prefix(at + 1);
    if (authority.empty()) return false;
  }
  std::string_view host = authority;
  std::optional<std::string_view> port;
  const auto bracket = authority.rfind(']');
  const auto colon = authority.rfind(':');
  // A colon before the closing bracket belongs to the IPv6 address: "[::1]" has no port,
  // "[::1]:8080" has one.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) {
    if (is_special || port || !url.username.empty() || !url.password.empty()) return false;
    url.host = "";
    return true;
  }
  auto parsed = parse_host(host, is_special);
  if (!parsed) return false;
  url.host = std::move(*parsed);
  if (port && !port->empty()) {
    if (!std::all_of(port->begin(), port->end(), digit)) return false;
    long value = 0;
    for (const char c : *port) {
      value = value * 10 + (c - '0');
      // Tested after each digit, so a long run of digits cannot overflow value.
      if (value > 65535) return false;
    }
    // For a scheme without a default the empty optional compares unequal and the port is kept;
    // http with 80 drops it.
    if (default_port(url.scheme) != static_cast<int>(value)) url.port = static_cast<int>(value);
  }
  return true;
}

}  // namespace

std::string Url::path_text() const {
  if (opaque_path) return *opaque_path;
  std::string out;
  for (const std::string& segment : path) out += "/" + segment;
  return out;
}

std::string Url::serialize() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (!opaque_path && path.size() > 1 && path.front().empty()) {
    out += "/.";
  }
  out += path_text();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::optional<Url> parse_url(std::string_view input) {
  // Leading and trailing C0 controls and spaces are cut, tabs and newlines
  // anywhere removed.
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  // rest is a view into text, so text has to live until the Url, whose fields are strings of their
  // own, is filled.
  std::string text;
  for (const char c : input)
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  std::string_view rest = text;

  if (rest.empty() || !alpha(rest.front())) return std::nullopt;
  std::size_t end = 1;
  while (end < rest.size() && (alpha(rest[end]) || digit(rest[end]) || rest[end] == '+' || rest[end] == '-' ||
                               rest[end] == '.'))
    ++end;
  if (end >= rest.size() || rest[end] != ':') return std::nullopt;
  Url url;
  url.scheme = lowered(rest.substr(0, end));
  rest.remove_prefix(end + 1);
  const bool is_special = special(url.scheme);

  if (url.scheme == "file") {
    // File links are never opened; they need only be told apart from text
    // that is no URL at all.
    url.host = "";
    read_path(rest.substr(std::min(rest.find_first_not_of("/\\"), rest.size())), url, true);
    return url;
  }
  if (is_special || rest.starts_with("//")) {
    const std::size_t start = is_special ? std::min(rest.find_first_not_of("/\\"), rest.size()) : 2;
    rest.remove_prefix(start);
    const auto stop = rest.find_first_of(is_special ? "/\\?#" : "/?#");
    if (!read_authority(rest.substr(0, stop), url, is_special)) return std::nullopt;
    rest.remove_prefix(stop == std::string_view::npos ? rest.size() : stop);
    read_path(rest, url, is_special);
    return url;
  }
  // The host stays unset here, which serialize tells apart from an empty one: no "//" is written.
  if (rest.starts_with('/')) {
    read_path(rest, url, false);
    return url;
  }
  const auto stop = rest.find_first_of("?#");
  url.opaque_path = encode(rest.substr(0, stop), Set::C0);
  rest.remove_prefix(stop == std::string_view::npos ? rest.size() : stop);
  if (rest.starts_with('?')) {
    const auto hash = rest.find('#');
    url.query = encode(rest.substr(1, hash == std::string_view::npos ? hash : hash - 1), Set::Query);
    rest.remove_prefix(hash == std::string_view::npos ? rest.size() : hash);
  }
  if (rest.starts_with('#')) url.fragment = encode(rest.substr(1), Set::Fragment);
  return url;
}

std::optional<std::filesystem::path> local_path(const Url& url) {
  if (url.scheme != "file" || url.opaque_path || url.path.empty()) return std::nullopt;
  if (url.host && !url.host->empty() && *url.host != "localhost") return std::nullopt;
  std::string path;
  for (const std::string& segment : url.path) {
    // Decoding after the split keeps "a%2Fb" from turning into two folders. An escaped NUL would
    // cut the path short in C calls.
    const std::string decoded = percent_decoded(segment);
    if (decoded.find('/') != std::string::npos || decoded.find('\0') != std::string::npos) return std::nullopt;
    path += "/" + decoded;
  }
  return std::filesystem::path(path);
}

}  // namespace lumaro::desktop
