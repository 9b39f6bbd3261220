// A check of plain JSON texts that builds nothing (see plain_json.hpp): it
// says yes only to what json::parse surely reads, and otherwise asks it.
#include "app/store/copy_check/plain_json.hpp"

#include <charconv>
#include <cmath>
#include <optional>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::store {
namespace {

// More members than this and the object is left to the full reader, which
// finds repeated keys at a cost that does not grow with their square.
constexpr std::size_t kMembersChecked = 32;

// One cursor moves forward over the text by recursive descent, and nothing is ever re-read. A
// false answer from a method means either broken JSON or JSON that is merely not plain; the two
// need no telling apart, since reads_as_json then asks json::parse. A true answer must be certain,
// because nobody checks it again. After a false the cursor and the kept names are left as they
// fell, so an instance serves for one read.
class PlainCheck {
 public:
  explicit PlainCheck(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  // True only when json::parse reads the text.
  bool read() {
    skip();
    if (!value(0)) return false;
    skip();
    // A text must be one value and nothing more: for "{} 1" the object reads well, but the cursor
    // stops at the 1 and the answer is false.
    return at_ == end_;
  }

 private:
  void skip() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  bool take(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  // The depth is the number of lists and objects already open around the value, 0 at the top, so
  // the outermost list is read at depth 1. The caller has skipped the white space before it. A
  // character that starts no value falls to number, which refuses it.
  bool value(int depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': {
        std::string_view ignored;
        return string(ignored);
      }
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  bool literal(std::string_view word) {
    // The length is compared first, so that the view never reaches past the end of the text.
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool digits() {
    const char* const start = at_;
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
    return at_ != start;
  }

  // A number as RFC 8259 writes one whose value is finite as a double (the
  // full reader refuses one that is not); an integer is read so too.
  bool number() {
    const char* const start = at_;
    take('-');
    if (at_ == end_) return false;
    // A leading zero ends the whole part. Of "01" only the 0 is taken as the number, and the
    // caller then refuses the 1, which is neither a comma nor a closing bracket.
    if (*at_ == '0') {
      ++at_;
    } else if (*at_ < '1' || *at_ > '9' || !digits()) {
      return false;
    }
    if (take('.') && !digits()) return false;
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    double read = 0;
    // The grammar above has already fixed where the number ends; the conversion must stop at the
    // same place and stay in range. "1e400" passes the grammar but is out of range for a double,
    // so it is not plain.
    const auto [end, error] = std::from_chars(start, at_, read);
    return error == std::errc() && end == at_ && std::isfinite(read);
  }

  // A string of printable ASCII without escapes.
  bool string(std::string_view& into) {
    ++at_;
    const char* const start = at_;
    while (at_ != end_) {
      const unsigned char c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        into = std::string_view(start, static_cast<std::size_t>(at_ - start));
        ++at_;
        return true;
      }
      if (c < 0x20 || c >= 0x80 || c == '\\') return false;
      ++at_;
    }
    return false;
  }

  bool array(int depth) {
    // Tested before going deeper, this also bounds the recursion between value, array and object.
    if (depth > json::kMaxDepth) return false;
    ++at_;
    skip();
    if (take(']')) return true;
    for (;;) {
      skip();
      // After a comma a value must follow: in "[1,]" value meets the closing bracket and refuses
      // it.
      if (!value(depth)) return false;
      skip();
      if (take(']')) return true;
      if (!take(',')) return false;
    }
  }

  bool object(int depth) {
    if (depth > json::kMaxDepth) return false;
    ++at_;
    skip();
    if (take('}')) return true;
    // All open objects share keys_, and this one owns the names from first on. In {"a":{"a":1}}
    // the inner object starts at 1, so its "a" is not compared with the outer one.
    const std::size_t first = keys_.size();
    // Leaving drops this object's names. Otherwise, in {"x":{"b":1},"b":2}, the inner "b" would
    // still be there and make the outer one look repeated.
    const auto done = [&](bool read) {
      keys_.resize(first);
      return read;
    };
    for (;;) {
      skip();
      if (at_ == end_ || *at_ != '"') return done(false);
      std::string_view key;
      if (!string(key)) return done(false);
      for (std::size_t i = first; i < keys_.size(); ++i)
        if (keys_[i] == key) return done(false);
      if (keys_.size() - first >= kMembersChecked) return done(false);
      keys_.push_back(key);
      skip();
      if (!take(':')) return done(false);
      skip();
      if (!value(depth)) return done(false);
      skip();
      if (take('}')) return done(true);
      if (!take(',')) return done(false);
    }
  }

  const char* at_;
  const char* const end_;
  std::vector<std::string_view> keys_;  // the names of the objects being read, innermost last
};

}  // namespace

// The members may come in any order. The output is cleared first, so it can be reused from text to
// text, but a false answer can leave it partly filled: use it only after true, and only while the
// text lives.
bool plain_source(std::string_view text, PlainSource& out) {
  out.id = {};
  out.parent_id.reset();
  out.active_stroke_ids.clear();
  const char* at = text.data();
  const char* const end = at + text.size();
  const auto skip = [&] {
    while (at != end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) ++at;
  };
  // Unlike the one in PlainCheck, this skips white space before it looks, so the calls below need
  // no skip of their own.
  const auto take = [&](char c) {
    skip();
    if (at == end || *at != c) return false;
    ++at;
    return true;
  };
  const auto string = [&](std::string_view& into) {
    if (!take('"')) return false;
    const char* const start = at;
    while (at != end) {
      const unsigned char c = static_cast<unsigned char>(*at);
      if (c == '"') {
        into = std::string_view(start, static_cast<std::size_t>(at - start));
        ++at;
        return true;
      }
      if (c < 0x20 || c >= 0x80 || c == '\\') return false;
      ++at;
    }
    return false;
  };
  bool seen_id = false;
  bool seen_parent = false;
  bool seen_strokes = false;
  if (!take('{')) return false;
  for (;;) {
    std::string_view key;
    std::string_view parent;
    if (!string(key) || !take(':')) return false;
    skip();
    // A second "id" fails this test and the ones after it, and ends in the last branch, which
    // refuses it like an unknown member.
    if (key == "id" && !seen_id) {
      if (!string(out.id)) return false;
      seen_id = true;
    } else if (key == "parentId" && !seen_parent) {
      if (at != end && *at == 'n') {
        if (static_cast<std::size_t>(end - at) < 4 || std::string_view(at, 4) != "null") return false;
        at += 4;
      } else if (string(parent)) {
        out.parent_id = parent;
      } else {
        return false;
      }
      seen_parent = true;
    } else if (key == "activeStrokeIds" && !seen_strokes) {
      if (!take('[')) return false;
      skip();
      if (at != end && *at == ']') {
        ++at;
      } else {
        for (;;) {
          std::string_view stroke;
          if (!string(stroke)) return false;
          out.active_stroke_ids.push_back(stroke);
          if (take(']')) break;
          if (!take(',')) return false;
        }
      }
      seen_strokes = true;
    } else {
      return false;
    }
    if (take('}')) break;
    if (!take(',')) return false;
  }
  skip();
  // "parentId" is not asked for: absent and null both leave parent_id empty.
  return at == end && seen_id && seen_strokes;
}

bool plainly_json(std::string_view text) { return PlainCheck(text).read(); }

bool reads_as_json(std::string_view text) {
  if (plainly_json(text)) return true;
  return json::parse(text, {.refuse_duplicates = true}).has_value();
}

}  // namespace lumaro::store
