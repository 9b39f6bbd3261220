// One walk of a record's JSON text for the strings that may name a row (see
// named_ids.hpp). The grammar is the one SQLite's json_valid holds a text to:
// RFC 8259 JSON (white space only space, tab, line feed and carriage return;
// no control character inside a string; the escapes \" \\ \/ \b \f \n \r \t
// and \u with four hexadecimal digits; a number without leading zeros, with
// digits on both sides of its point and after its exponent), and at most
// 2,000 lists and objects one inside another.
#include "app/store/copy_check/named_ids.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace lumaro::store::copy {
namespace {

// How deep SQLite reads lists and objects one inside another.
constexpr std::size_t kDeepest = 2000;

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool hex(char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A member whose children json_tree gives a path ending in "Ids": its name
// plain (written unquoted in the path) and ending so.
bool lists_ids(std::string_view name) {
  if (name.empty() || !letter(name.front()) || !name.ends_with("Ids")) return false;
  for (const char c : name)
    if (!letter(c) && !digit(c)) return false;
  return true;
}

struct Walk {
  const char* at;
  const char* end;

  void space() {
    while (at != end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) ++at;
  }

  // A string from its opening quote: what lies between the quotes.
  bool string(std::string_view& text, bool& escaped) {
    ++at;
    const char* first = at;
    escaped = false;
    for (;;) {
      if (at == end) return false;
      const unsigned char c = static_cast<unsigned char>(*at);
      if (c < 0x20) return false;
      if (c == '"') break;
      if (c == '\\') {
        escaped = true;
        if (++at == end) return false;
        switch (*at) {
          case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
          case 'u':
            for (int i = 0; i < 4; ++i)
              if (++at == end || !hex(*at)) return false;
            break;
          default: return false;
        }
      }
      ++at;
    }
    text = std::string_view(first, static_cast<std::size_t>(at - first));
    ++at;
    return true;
  }

  bool digits() {
    if (at == end || !digit(*at)) return false;
    while (at != end && digit(*at)) ++at;
    return true;
  }

  bool number() {
    if (*at == '-') ++at;
    if (at == end) return false;
    if (*at == '0') {
      ++at;
    } else if (!digits()) {
      return false;
    }
    if (at != end && *at == '.') {
      ++at;
      if (!digits()) return false;
    }
    if (at != end && (*at == 'e' || *at == 'E')) {
      ++at;
      if (at != end && (*at == '+' || *at == '-')) ++at;
      if (!digits()) return false;
    }
    return true;
  }

  bool word(std::string_view expected) {
    if (static_cast<std::size_t>(end - at) < expected.size() || std::string_view(at, expected.size()) != expected)
      return false;
    at += expected.size();
    return true;
  }

  // A member's name and its colon.
  bool name(std::string_view& text, bool& escaped) {
    space();
    if (at == end || *at != '"' || !string(text, escaped)) return false;
    space();
    if (at == end || *at != ':') return false;
    ++at;
    return true;
  }
};

struct Frame {
  bool object;
  bool lists;  // its own name ends in "Ids": each string in it names a row
};

}  // namespace

bool names_a_row(std::string_view name) {
  return name == "id" || name.ends_with("Id") || name.ends_with("Key");
}

bool named_ids(std::string_view text, std::vector<NamedId>& out) {
  out.clear();
  // SQLite's JSON functions read a text up to its first NUL byte.
  text = text.substr(0, text.find('\0'));
  Walk walk{text.data(), text.data() + text.size()};
  std::vector<Frame> frames;
  // The value about to be read: a member (with its name) or not.
  bool member = false;
  std::string_view label;
  bool label_escaped = false;
  const auto refused = [&] {
    out.clear();
    return false;
  };
  for (;;) {
    walk.space();
    if (walk.at == walk.end) return refused();
    const char c = *walk.at;
    bool read = false;
    if (c == '{' || c == '[') {
      if (frames.size() >= kDeepest) return refused();
      frames.push_back({c == '{', member && lists_ids(label)});
      ++walk.at;
      walk.space();
      if (walk.at != walk.end && *walk.at == (c == '{' ? '}' : ']')) {
        ++walk.at;
        frames.pop_back();
        read = true;
      } else {
        member = c == '{';
        if (member && !walk.name(label, label_escaped)) return refused();
        continue;
      }
    } else if (c == '"') {
      NamedId found;
      if (!walk.string(found.text, found.escaped)) return refused();
      if (!frames.empty() && frames.back().lists) {
        out.push_back(found);
      } else if (member && label_escaped) {
        found.escaped_name = label;
        out.push_back(found);
      } else if (member && names_a_row(label)) {
        out.push_back(found);
      }
      read = true;
    } else if (c == '-' || digit(c)) {
      read = walk.number();
    } else if (c == 't') {
      read = walk.word("true");
    } else if (c == 'f') {
      read = walk.word("false");
    } else if (c == 'n') {
      read = walk.word("null");
    }
    if (!read) return refused();
    // After a value: the next one of its list or object, or their ends.
    for (;;) {
      walk.space();
      if (frames.empty()) return walk.at == walk.end || refused();
      if (walk.at == walk.end) return refused();
      const Frame& frame = frames.back();
      if (*walk.at == ',') {
        ++walk.at;
        member = frame.object;
        if (member && !walk.name(label, label_escaped)) return refused();
        break;
      }
      if (*walk.at != (frame.object ? '}' : ']')) return refused();
      ++walk.at;
      frames.pop_back();
    }
  }
}

}  // namespace lumaro::store::copy
