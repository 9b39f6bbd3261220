// The strict reader and the exact writer of JSON text.
#include "core/json/json.hpp"
#include "core/json/byte_list.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/support/utf8.hpp"

#include "core/json/full_reader.hpp"

namespace lumaro::json {
namespace {

// Builds a Value like nlohmann's own DOM parser, with a depth limit and an
// optional refusal of repeated keys.
class StrictBuilder final : public nlohmann::json_sax<Value> {
 public:
  StrictBuilder(Value& root, bool refuse_duplicates) : root_(root), refuse_duplicates_(refuse_duplicates) {}

  bool null() override { return put(Value(nullptr)); }
  bool boolean(bool v) override { return put(Value(v)); }
  bool number_integer(number_integer_t v) override { return put(Value(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Value(v)); }
  bool number_float(number_float_t v, const string_t&) override {
    if (!std::isfinite(v)) return fail_with("number out of range", Fault::NumberOutOfRange);
    return put(Value(v));
  }
  bool string(string_t& v) override { return put(Value(std::move(v))); }
  bool binary(binary_t&) override { return fail_with("binary values are not JSON"); }

  bool start_object(std::size_t) override {
    if (!enter()) return false;
    Value* v = place(Value::object());
    stack_.push_back(Frame{v, nullptr});
    return true;
  }
  bool key(string_t& k) override {
    Frame& f = stack_.back();
    // The object itself tells whether a key came before: no side set needed.
    auto [it, inserted] = f.container->get_ref<Value::object_t&>().try_emplace(std::move(k));
    if (!inserted) {
      if (refuse_duplicates_) {
        key_ = it->first;
        return fail_with("duplicate key \"" + it->first + "\"", Fault::DuplicateKey);
      }
      it->second = nullptr;  // the last value given wins
    }
    f.slot = &it->second;
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (!enter()) return false;
    Value* v = place(Value::array());
    stack_.push_back(Frame{v, nullptr});
    return true;
  }
  bool end_array() override {
    stack_.pop_back();
    --depth_;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    if (error_.empty()) {
      const std::string_view what = ex.what();
      fault_ = what.find("surrogate") != std::string_view::npos         ? Fault::LoneSurrogate
               : what.find("UTF-8") != std::string_view::npos            ? Fault::InvalidUtf8
               : what.find("number overflow") != std::string_view::npos  ? Fault::NumberOutOfRange
                                                                         : Fault::Syntax;
      // nlohmann counts the byte it stopped at from 1.
      position_ = position > 0 ? position - 1 : 0;
      error_ = "syntax error at byte " + std::to_string(position) + ": " + ex.what();
    }
    return false;
  }

  Error error() const {
    return Error(error_.empty() ? std::string("invalid JSON text") : error_, error_.empty() ? Fault::Syntax : fault_,
                 position_, key_);
  }

 private:
  struct Frame {
    Value* container;
    Value* slot;  // where the next member value of an object goes
  };

  bool enter() {
    if (++depth_ > kMaxDepth) return fail_with("nesting deeper than 127 levels", Fault::TooDeep);
    return true;
  }
  bool fail_with(std::string message, Fault fault = Fault::Other) {
    if (error_.empty()) {
      error_ = std::move(message);
      fault_ = fault;
    }
    return false;
  }
  Value* place(Value&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Frame& f = stack_.back();
    if (f.container->is_array()) {
      f.container->push_back(std::move(v));
      return &f.container->back();
    }
    *f.slot = std::move(v);
    return f.slot;
  }
  bool put(Value&& v) {
    place(std::move(v));
    return true;
  }

  Value& root_;
  bool refuse_duplicates_;
  int depth_ = 0;
  std::vector<Frame> stack_;
  std::string error_;
  Fault fault_ = Fault::Other;
  std::size_t position_ = 0;
  std::string key_;
};

constexpr char kHex[] = "0123456789abcdef";

// A reader of the plainest texts, which most commands and records are: it
// builds the very tree the builder above builds, and gives up at anything it
// does not take exactly as that reader does (a number out of a double's range,
// an integer that may not fit 64 bits, a leading zero, a control character, a
// bad or surrogate escape or ill-formed UTF-8 in a string, a repeated key,
// nesting past the bound, any fault of syntax). The full reader then reads the
// text from its start, so what a text is read as, and every refusal, is the
// full reader's.
class PlainReader {
 public:
  PlainReader(std::string_view text, std::size_t* byte_lists)
      : at_(text.data()), end_(text.data() + text.size()), byte_lists_(byte_lists) {}

  bool read(Value& out) {
    skip();
    if (!value(out, 0)) return false;
    skip();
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

  bool value(Value& out, int depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = Value(std::move(text));
        return true;
      }
      case 't':
        return literal("true", out, Value(true));
      case 'f':
        return literal("false", out, Value(false));
      case 'n':
        return literal("null", out, Value(nullptr));
      default:
        return number(out);
    }
  }

  bool literal(std::string_view word, Value& out, Value made) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
    at_ += word.size();
    out = std::move(made);
    return true;
  }

  bool number(Value& out) {
    const bool negative = take('-');
    const char* const start = at_;
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
    const std::size_t digits = static_cast<std::size_t>(at_ - start);
    // Up to 19 digits always fit an unsigned 64-bit integer, 18 a negative one.
    if (digits == 0 || (digits > 1 && *start == '0')) return false;
    if (at_ != end_ && (*at_ == '.' || *at_ == 'e' || *at_ == 'E')) return fraction(out, start - (negative ? 1 : 0));
    if (digits > (negative ? 18u : 19u)) return false;
    std::uint64_t magnitude = 0;
    for (const char* d = start; d != at_; ++d) magnitude = magnitude * 10 + static_cast<std::uint64_t>(*d - '0');
    if (negative)
      out = Value(-static_cast<std::int64_t>(magnitude));
    else
      out = Value(magnitude);
    return true;
  }

  // The fraction or exponent after the whole digits of a number that began
  // at `start`: read as the full reader reads it, the nearest double (which
  // both std::from_chars and strtod give), and left to it when out of range.
  bool fraction(Value& out, const char* start) {
    const auto digits = [&] {
      const char* const first = at_;
      while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
      return at_ != first;
    };
    if (take('.') && !digits()) return false;
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (!digits()) return false;
    }
    double value = 0;
    const std::from_chars_result read = std::from_chars(start, at_, value);
    if (read.ec != std::errc() || read.ptr != at_ || !std::isfinite(value)) return false;
    out = Value(value);
    return true;
  }

  // A string as the full reader takes it: well-formed UTF-8 without control
  // characters, with the escapes \" \\ \/ \b \f \n \r \t and \uXXXX of a
  // code point outside the surrogates (a pair of them goes to the full
  // reader). Runs of bytes that need no decoding are copied whole.
  bool string(std::string& into) {
    ++at_;  // the opening quotation mark
    into.clear();
    const char* start = at_;  // of the bytes not yet copied
    while (at_ != end_) {
      const unsigned char c = static_cast<unsigned char>(*at_);
      if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
        ++at_;
        continue;
      }
      if (c == '"') {
        into.append(start, at_);
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t length = utf8_sequence();
        if (length == 0) return false;
        at_ += length;
        continue;
      }
      into.append(start, at_);
      ++at_;  // the backslash
      if (at_ == end_) return false;
      switch (*at_++) {
        case '"': into.push_back('"'); break;
        case '\\': into.push_back('\\'); break;
        case '/': into.push_back('/'); break;
        case 'b': into.push_back('\b'); break;
        case 'f': into.push_back('\f'); break;
        case 'n': into.push_back('\n'); break;
        case 'r': into.push_back('\r'); break;
        case 't': into.push_back('\t'); break;
        case 'u': {
          if (end_ - at_ < 4) return false;
          std::uint32_t code = 0;
          for (int k = 0; k < 4; ++k) {
            const char h = *at_++;
            const int digit = h >= '0' && h <= '9' ? h - '0'
                              : h >= 'a' && h <= 'f' ? h - 'a' + 10
                              : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                     : -1;
            if (digit < 0) return false;
            code = code << 4 | static_cast<std::uint32_t>(digit);
          }
          if (code >= 0xD800 && code <= 0xDFFF) return false;
          if (code < 0x80) {
            into.push_back(static_cast<char>(code));
          } else if (code < 0x800) {
            into.push_back(static_cast<char>(0xC0 | code >> 6));
            into.push_back(static_cast<char>(0x80 | (code & 0x3F)));
          } else {
            into.push_back(static_cast<char>(0xE0 | code >> 12));
            into.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            into.push_back(static_cast<char>(0x80 | (code & 0x3F)));
          }
          break;
        }
        default: return false;
      }
      start = at_;
    }
    return false;
  }

  // The length of the well-formed UTF-8 sequence that starts here (no
  // overlong form, no surrogate, nothing past U+10FFFF), or 0.
  std::size_t utf8_sequence() const {
    const std::optional<core::CodePoint> read =
        core::utf8_strict(std::string_view(at_, static_cast<std::size_t>(end_ - at_)), 0);
    return read ? read->size : 0;
  }

  // A list of bytes written tightly, read as one binary value; false (and
  // nothing read) for any other list or a shorter one.
  bool byte_list(Value& out) {
    const char* scan = at_;
    std::size_t commas = 0;
    while (scan != end_ && ((*scan >= '0' && *scan <= '9') || *scan == ',')) commas += *scan++ == ',';
    if (scan == end_ || *scan != ']' || commas + 1 < kLeastByteList) return false;
    Value::binary_t::container_type bytes(commas + 1);
    std::size_t count = 0;
    const char* after = read_byte_list(at_, end_, bytes.data(), count);
    if (after == nullptr || count != bytes.size()) return false;
    at_ = after;
    out = Value::binary(std::move(bytes));
    ++*byte_lists_;
    return true;
  }

  bool array(Value& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++at_;
    if (byte_lists_ != nullptr && at_ != end_ && *at_ >= '0' && *at_ <= '9' && byte_list(out)) return true;
    out = Value::array();
    Value::array_t& list = out.get_ref<Value::array_t&>();
    skip();
    if (take(']')) return true;
    for (;;) {
      skip();
      list.emplace_back();
      if (!value(list.back(), depth)) return false;
      skip();
      if (take(']')) return true;
      if (!take(',')) return false;
    }
  }

  bool object(Value& out, int depth) {
    if (depth > kMaxDepth) return false;
    ++at_;
    out = Value::object();
    Value::object_t& members = out.get_ref<Value::object_t&>();
    skip();
    if (take('}')) return true;
    for (;;) {
      skip();
      if (at_ == end_ || *at_ != '"') return false;
      std::string key;
      if (!string(key)) return false;
      skip();
      if (!take(':')) return false;
      skip();
      auto [slot, inserted] = members.try_emplace(std::move(key));
      if (!inserted || !value(slot->second, depth)) return false;
      skip();
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

  const char* at_;
  const char* const end_;
  std::size_t* byte_lists_;
};

}  // namespace

namespace {

Result<Value> parse_counting(std::string_view text, ParseOptions options, std::size_t* byte_lists) {
  if (options.max_bytes != 0 && text.size() > options.max_bytes)
    return std::unexpected(Error("text of " + std::to_string(text.size()) + " bytes is over the bound of " +
                                     std::to_string(options.max_bytes),
                                 Fault::TooLarge));
  {
    Value root;
    if (PlainReader(text, byte_lists).read(root)) return root;
  }
  // The general reader keeps every list as it is.
  if (byte_lists != nullptr) *byte_lists = 0;
  return parse_fully(text, options);
}

}  // namespace

Result<Value> parse(std::string_view text, ParseOptions options) { return parse_counting(text, options, nullptr); }

Result<Value> parse_keeping_byte_lists(std::string_view text, ParseOptions options, std::size_t& byte_lists) {
  byte_lists = 0;
  return parse_counting(text, options, &byte_lists);
}

const char* read_byte_list(const char* at, const char* end, unsigned char* out, std::size_t& count) {
  unsigned char* const first = out;
  const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0'; };
  if (at != end && *at == ']') {
    count = 0;
    return at + 1;
  }
  for (;;) {
    // Four characters ahead are at hand (three digits and what follows them)
    // but near the end, where each is looked at in turn.
    unsigned value;
    if (end - at >= 4) {
      const unsigned d0 = digit(at[0]);
      const unsigned d1 = digit(at[1]);
      if (d0 > 9) return nullptr;
      if (d1 > 9) {
        value = d0;
        at += 1;
      } else {
        const unsigned d2 = digit(at[2]);
        if (d0 == 0) return nullptr;
        if (d2 > 9) {
          value = d0 * 10 + d1;
          at += 2;
        } else {
          value = d0 * 100 + d1 * 10 + d2;
          if (value > 255 || digit(at[3]) <= 9) return nullptr;
          at += 3;
        }
      }
    } else {
      if (at == end || digit(*at) > 9) return nullptr;
      value = digit(*at++);
      if (value != 0 && at != end && digit(*at) <= 9) {
        value = value * 10 + digit(*at++);
        if (at != end && digit(*at) <= 9) value = value * 10 + digit(*at++);
      }
      if (value > 255 || (at != end && digit(*at) <= 9)) return nullptr;
    }
    if (at == end) return nullptr;
    *out++ = static_cast<unsigned char>(value);
    const char next = *at++;
    if (next == ']') break;
    if (next != ',') return nullptr;
  }
  count = static_cast<std::size_t>(out - first);
  return at;
}

void expand_byte_lists(Value& value) {
  if (value.is_binary()) {
    const Value::binary_t& bytes = value.get_binary();
    Value::array_t list;
    list.reserve(bytes.size());
    for (const std::uint8_t byte : bytes) list.emplace_back(static_cast<std::uint64_t>(byte));
    value = Value(std::move(list));
  } else if (value.is_object()) {
    for (auto& [key, member] : value.get_ref<Value::object_t&>()) expand_byte_lists(member);
  } else if (value.is_array()) {
    for (Value& element : value.get_ref<Value::array_t&>()) expand_byte_lists(element);
  }
}

Result<Value> parse_fully(std::string_view text, ParseOptions options) {
  if (options.max_bytes != 0 && text.size() > options.max_bytes)
    return std::unexpected(Error("text of " + std::to_string(text.size()) + " bytes is over the bound of " +
                                     std::to_string(options.max_bytes),
                                 Fault::TooLarge));
  Value root;
  StrictBuilder builder(root, options.refuse_duplicates);
  const bool ok = Value::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  if (!ok) return std::unexpected(builder.error());
  return root;
}

std::string explain(const Error& error) {
  const std::string at = " at byte " + std::to_string(error.position) + ".";
  switch (error.fault) {
    case Fault::TooLarge:
      return "The JSON text is larger than " + std::to_string(kMaxCommandBytes / (1024u * 1024u)) +
             " MiB, the most a command may hold.";
    case Fault::Syntax:
      return "The JSON text is malformed" + at;
    case Fault::TooDeep:
      return "The JSON text nests arrays and objects deeper than " + std::to_string(kMaxDepth) + " levels.";
    case Fault::DuplicateKey: {
      std::string_view shown = error.key;
      if (shown.size() > 64) {
        // Cut at the start of a character, never inside one.
        shown = shown.substr(0, core::utf8_char_start(shown, 64));
      }
      std::string key;
      write_string(key, shown);
      return "The JSON text repeats the key " + key + " in one object.";
    }
    case Fault::NumberOutOfRange:
      return "The JSON text holds a number too large to represent.";
    case Fault::InvalidUtf8:
      return "The JSON text holds bytes that are not valid UTF-8" + at;
    case Fault::LoneSurrogate:
      return "The JSON text holds an unpaired UTF-16 surrogate escape" + at;
    case Fault::Other:
      break;
  }
  return "The JSON text is invalid.";
}

namespace {

// The bytes a JSON string cannot hold as they are: the controls below U+0020,
// the quotation mark and the backslash.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (std::size_t c = 0; c < 0x20; ++c) table[c] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

// Whether any of the eight bytes of `word` needs an escape (exact, not an
// estimate: a byte below 0x20, a quotation mark or a backslash).
inline bool any_needs_escape(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const auto has_zero = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  const bool control = ((word - 0x20 * kOnes) & ~word & kHighs) != 0;
  return control || has_zero(word ^ (0x22 * kOnes)) || has_zero(word ^ (0x5C * kOnes));
}

// Where the first byte at or after `from` that needs an escape is, or the
// text's size: eight bytes at a time, then byte by byte.
inline std::size_t plain_run(std::string_view text, std::size_t from) {
  std::size_t at = from;
  while (at + 8 <= text.size()) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    if (any_needs_escape(word)) break;
    at += 8;
  }
  while (at < text.size() && !kNeedsEscape[static_cast<unsigned char>(text[at])]) ++at;
  return at;
}

// Appends `bytes` in one step: the writers call this for every key and number,
// so one capacity check and one copy per piece matters. (Not through
// resize_and_overwrite: g++ 12's hands the callback a wrong size when it grows
// the string.)
inline void append_piece(std::string& out, const char* bytes, std::size_t size) { out.append(bytes, size); }

}  // namespace

void write_string(std::string& out, std::string_view text) {
  const std::size_t run = plain_run(text, 0);  // bytes from the start that need no escape
  if (run == text.size()) {
    // The usual text (every key, nearly every value): quoted as it is, a short
    // one in one piece.
    char quoted[64];
    if (text.size() + 2 <= sizeof quoted) {
      quoted[0] = '"';
      if (!text.empty()) std::memcpy(quoted + 1, text.data(), text.size());
      quoted[text.size() + 1] = '"';
      append_piece(out, quoted, text.size() + 2);
    } else {
      out.push_back('"');
      out.append(text);
      out.push_back('"');
    }
    return;
  }
  out.push_back('"');
  std::size_t start = 0;  // of the pending bytes that need no escape
  for (std::size_t i = run; i < text.size(); i = plain_run(text, i + 1)) {
    const auto c = static_cast<unsigned char>(text[i]);
    out.append(text.data() + start, i - start);
    start = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default: {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(esc, 6);
      }
    }
  }
  out.append(text.data() + start, text.size() - start);
  out.push_back('"');
}

namespace {

// Rewrites shortest scientific digits ("[-]d[.ddd]e[+-]XX") by the exponent rule.
void write_double_by_exponent(std::string& out, double value) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  const std::size_t e_pos = sci.find('e');
  const std::string_view mantissa = sci.substr(0, e_pos);
  int exponent = 0;
  std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+'), sci.data() + sci.size(), exponent);

  char digits[24];
  std::size_t n = 0;
  for (char ch : mantissa)
    if (ch != '.') digits[n++] = ch;

  if (negative) out.push_back('-');
  if (exponent >= -5 && exponent <= 15) {
    if (exponent < 0) {
      out.append("0.");
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(digits, n);
    } else {
      const auto int_len = static_cast<std::size_t>(exponent) + 1;
      if (n <= int_len) {
        out.append(digits, n);
        out.append(int_len - n, '0');
        out.append(".0");
      } else {
        out.append(digits, int_len);
        out.push_back('.');
        out.append(digits + int_len, n - int_len);
      }
    }
    return;
  }
  out.push_back(digits[0]);
  if (n > 1) {
    out.push_back('.');
    out.append(digits + 1, n - 1);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  char ebuf[8];
  const auto eres = std::to_chars(ebuf, ebuf + sizeof ebuf, exponent < 0 ? -exponent : exponent);
  out.append(ebuf, eres.ptr);
}

// Whole numbers and multiples of 1/16 below 2^38 (positions on a surface,
// times in milliseconds, pressures such as 0.5) are written from their exact
// decimal expansion, with no more than four decimals. That expansion is the
// form to_chars would find: every string with fewer significant digits lies
// at least 10^-4 away from the value, while doubles below 2^38 are at most
// 2^-15 apart, so no shorter string reads back as the value; and among strings
// of its length the exact one is the nearest. The positional form is the one
// the exponent rule keeps for these magnitudes (1/16 to 2^38).
bool write_sixteenths(std::string& out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < 0x1p38)) return false;
  const double scaled = magnitude * 16;  // exact: a power of two
  const auto units = static_cast<std::uint64_t>(scaled);
  if (static_cast<double>(units) != scaled) return false;
  // Sign, at most 12 integral digits, the point and at most 4 decimals.
  char buf[24];
  char* at = buf;
  if (std::signbit(value)) *at++ = '-';
  at = std::to_chars(at, buf + sizeof buf, units >> 4).ptr;
  *at++ = '.';
  const unsigned fraction = static_cast<unsigned>(units & 15) * 625;  // in ten-thousandths
  if (fraction == 0) {
    *at++ = '0';
  } else {
    const char digits[4] = {static_cast<char>('0' + fraction / 1000), static_cast<char>('0' + fraction / 100 % 10),
                            static_cast<char>('0' + fraction / 10 % 10), static_cast<char>('0' + fraction % 10)};
    std::size_t n = 4;
    while (digits[n - 1] == '0') --n;
    std::memcpy(at, digits, n);
    at += n;
  }
  append_piece(out, buf, static_cast<std::size_t>(at - buf));
  return true;
}

}  // namespace

void write_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  if (write_sixteenths(out, value)) return;
  // Fast path: the shortest form that to_chars picks by itself is already right
  // whenever it is positional with a fraction, or integral with at most 16
  // digits (decimal exponent 15 or less); everything else is rewritten.
  char buf[40];  // the longest shortest form (24 bytes) and ".0"
  const auto res = std::to_chars(buf, buf + 32, value);
  const std::string_view plain(buf, static_cast<std::size_t>(res.ptr - buf));
  if (plain.find('e') == std::string_view::npos) {
    if (plain.find('.') != std::string_view::npos) {
      append_piece(out, plain.data(), plain.size());
      return;
    }
    if (plain.size() - (plain.front() == '-') <= 16) {
      buf[plain.size()] = '.';
      buf[plain.size() + 1] = '0';
      append_piece(out, buf, plain.size() + 2);
      return;
    }
  }
  write_double_by_exponent(out, value);
}

void write_integer(std::string& out, std::int64_t value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  append_piece(out, buf, static_cast<std::size_t>(res.ptr - buf));
}

void write_unsigned(std::string& out, std::uint64_t value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  append_piece(out, buf, static_cast<std::size_t>(res.ptr - buf));
}

namespace {

// Each byte's decimal digits followed by a comma, in four characters, and how
// many of them are its text with the comma.
struct ByteText {
  char text[4];
  std::uint8_t size;
};

constexpr std::array<ByteText, 256> kByteTexts = [] {
  std::array<ByteText, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    ByteText& entry = table[v];
    std::uint8_t n = 0;
    if (v >= 100) entry.text[n++] = static_cast<char>('0' + v / 100);
    if (v >= 10) entry.text[n++] = static_cast<char>('0' + v / 10 % 10);
    entry.text[n++] = static_cast<char>('0' + v % 10);
    entry.text[n++] = ',';
    entry.size = n;
  }
  return table;
}();

// The length of `write_byte_list`'s text for `bytes`.
std::size_t byte_list_size(std::span<const unsigned char> bytes) {
  std::size_t size = 0;
  for (const unsigned char byte : bytes) size += kByteTexts[byte].size;
  return size == 0 ? 0 : size - 1;
}

void append_byte_list(std::string& out, std::span<const unsigned char> bytes) {
  if (bytes.empty()) return;
  const std::size_t start = out.size();
  // Each byte's four characters are copied whole and the next one written
  // over the unused ones: one spare group at the end.
  out.resize(start + bytes.size() * 4 + 4);
  char* at = out.data() + start;
  for (const unsigned char byte : bytes) {
    const ByteText& entry = kByteTexts[byte];
    std::memcpy(at, entry.text, 4);
    at += entry.size;
  }
  out.resize(static_cast<std::size_t>(at - out.data()) - 1);  // the last comma
}

std::span<const unsigned char> byte_span(const Value::binary_t& bytes) { return {bytes.data(), bytes.size()}; }

// `write`, except that the node `known` (when not null) is written as `known_text`.
void write_value(std::string& out, const Value& value, const Value* known, std::string_view known_text) {
  if (&value == known) {
    out.append(known_text);
    return;
  }
  using T = Value::value_t;
  switch (value.type()) {
    case T::null:
    case T::discarded: out.append("null"); return;
    case T::boolean: out.append(value.get_ref<const Value::boolean_t&>() ? "true" : "false"); return;
    case T::number_integer: write_integer(out, value.get_ref<const Value::number_integer_t&>()); return;
    case T::number_unsigned: write_unsigned(out, value.get_ref<const Value::number_unsigned_t&>()); return;
    case T::number_float: write_double(out, value.get_ref<const Value::number_float_t&>()); return;
    case T::string: write_string(out, value.get_ref<const Value::string_t&>()); return;
    case T::array: {
      out.push_back('[');
      bool first = true;
      for (const Value& element : value.get_ref<const Value::array_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        // Short unsigned integers (the bytes of an upload, say) digit by digit.
        if (const auto* small = element.get_ptr<const Value::number_unsigned_t*>();
            small != nullptr && *small < 1000 && &element != known) {
          const auto v = static_cast<unsigned>(*small);
          if (v >= 100) out.push_back(static_cast<char>('0' + v / 100));
          if (v >= 10) out.push_back(static_cast<char>('0' + v / 10 % 10));
          out.push_back(static_cast<char>('0' + v % 10));
          continue;
        }
        write_value(out, element, known, known_text);
      }
      out.push_back(']');
      return;
    }
    case T::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
        if (!first) out.push_back(',');
        first = false;
        write_string(out, key);
        out.push_back(':');
        write_value(out, member, known, known_text);
      }
      out.push_back('}');
      return;
    }
    case T::binary:
      out.push_back('[');
      append_byte_list(out, byte_span(value.get_binary()));
      out.push_back(']');
      return;
  }
}

}  // namespace

namespace {

// The longest text `write_double` gives: a sign, 17 significant digits, the
// point, "e-" and three exponent digits come to 24; "null" and ".0" are
// shorter.
constexpr std::size_t kLongestFloat = 32;
constexpr std::size_t kLongestInteger = 20;

std::size_t string_size(std::string_view text) {
  std::size_t size = 2 + text.size();
  if (text.size() < 16) {
    // Short text, nearly every key and value: one pass without a branch per
    // byte finds the usual case of nothing to escape.
    bool escaped = false;
    for (const char c : text) escaped |= kNeedsEscape[static_cast<unsigned char>(c)];
    if (!escaped) return size;
  }
  for (std::size_t at = plain_run(text, 0); at < text.size(); at = plain_run(text, at + 1)) {
    const auto c = static_cast<unsigned char>(text[at]);
    const bool short_escape = c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    size += short_escape ? 1 : 5;
  }
  return size;
}

// The size of `write(value)`, stopping once it is past `most`: exact, or
// (Exact false) at least the size, each number counted at the longest its
// class can take, so that no number is formatted.
template <bool Exact>
std::size_t counted_size(const Value& value, std::size_t most) {
  using T = Value::value_t;
  switch (value.type()) {
    case T::null:
    case T::discarded: return 4;
    case T::binary: return 2 + byte_list_size(byte_span(value.get_binary()));
    case T::boolean: return value.get_ref<const Value::boolean_t&>() ? 4 : 5;
    case T::number_integer:
    case T::number_unsigned:
      if constexpr (Exact) {
        char buf[24];
        const auto res = value.is_number_unsigned()
                             ? std::to_chars(buf, buf + sizeof buf, value.get_ref<const Value::number_unsigned_t&>())
                             : std::to_chars(buf, buf + sizeof buf, value.get_ref<const Value::number_integer_t&>());
        return static_cast<std::size_t>(res.ptr - buf);
      } else {
        return kLongestInteger;
      }
    case T::number_float:
      if constexpr (Exact) {
        std::string text;
        write_double(text, value.get_ref<const Value::number_float_t&>());
        return text.size();
      } else {
        return kLongestFloat;
      }
    case T::string: return string_size(value.get_ref<const Value::string_t&>());
    case T::array: {
      const auto& elements = value.get_ref<const Value::array_t&>();
      std::size_t size = 2 + (elements.empty() ? 0 : elements.size() - 1);
      for (const Value& element : elements) {
        size += counted_size<Exact>(element, most);
        if (size > most) return size;
      }
      return size;
    }
    case T::object: {
      const auto& members = value.get_ref<const Value::object_t&>();
      std::size_t size = 2 + (members.empty() ? 0 : members.size() - 1);
      for (const auto& [key, member] : members) {
        size += string_size(key) + 1 + counted_size<Exact>(member, most);
        if (size > most) return size;
      }
      return size;
    }
  }
  return most + 1;
}

}  // namespace

std::size_t string_text_size(std::string_view text) { return string_size(text); }

std::size_t text_size(const Value& value) {
  return counted_size<true>(value, std::numeric_limits<std::size_t>::max());
}

bool fits(const Value& value, std::size_t most) {
  if (counted_size<false>(value, most) <= most) return true;
  return write(value).size() <= most;
}

void write_byte_list(std::string& out, std::string_view bytes) {
  append_byte_list(out, {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

void write(std::string& out, const Value& value) { write_value(out, value, nullptr, {}); }

void write(std::string& out, const Value& value, const Value& known, std::string_view known_text) {
  write_value(out, value, &known, known_text);
}

std::string write(const Value& value) {
  std::string out;
  write(out, value);
  return out;
}

namespace {

// Byte equality of two texts, short ones (keys, identities, member names)
// compared a word at a time in place rather than through a call to memcmp.
[[gnu::always_inline]] inline bool same_text(std::string_view x, std::string_view y) {
  const std::size_t n = x.size();
  if (n != y.size()) return false;
  const char* p = x.data();
  const char* q = y.data();
  if (n > 16) return std::memcmp(p, q, n) == 0;
  if (n >= 8) {
    std::uint64_t a0, b0, a1, b1;
    std::memcpy(&a0, p, 8);
    std::memcpy(&b0, q, 8);
    std::memcpy(&a1, p + n - 8, 8);
    std::memcpy(&b1, q + n - 8, 8);
    return a0 == b0 && a1 == b1;
  }
  if (n >= 4) {
    std::uint32_t a0, b0, a1, b1;
    std::memcpy(&a0, p, 4);
    std::memcpy(&b0, q, 4);
    std::memcpy(&a1, p + n - 4, 4);
    std::memcpy(&b1, q + n - 4, 4);
    return a0 == b0 && a1 == b1;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != q[i]) return false;
  return true;
}

}  // namespace

bool equal(const Value& a, const Value& b) {
  using T = Value::value_t;
  // Values of one type first: nearly every comparison (member references,
  // outcome keys) meets objects, arrays and strings of the same type, whose
  // contents are read without the checked accessors.
  if (a.type() == b.type()) {
    switch (a.type()) {
      case T::string: return same_text(*a.get_ptr<const Value::string_t*>(), *b.get_ptr<const Value::string_t*>());
      case T::array: {
        const auto& x = *a.get_ptr<const Value::array_t*>();
        const auto& y = *b.get_ptr<const Value::array_t*>();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
          if (!equal(x[i], y[i])) return false;
        return true;
      }
      case T::object: {
        const auto& x = *a.get_ptr<const Value::object_t*>();
        const auto& y = *b.get_ptr<const Value::object_t*>();
        if (x.size() != y.size()) return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
          if (!same_text(i->first, j->first) || !equal(i->second, j->second)) return false;
        return true;
      }
      case T::binary: return a.get_binary() == b.get_binary();
      default: return a == b;
    }
  }
  const bool a_int = a.is_number_integer();  // signed or unsigned
  const bool b_int = b.is_number_integer();
  if (a_int || b_int) {
    if (!(a_int && b_int)) return false;
    // One signed, one unsigned: equal only when the signed one is non-negative.
    const Value& s = a.type() == T::number_integer ? a : b;
    const Value& u = a.type() == T::number_integer ? b : a;
    const auto sv = s.get_ref<const Value::number_integer_t&>();
    return sv >= 0 && static_cast<std::uint64_t>(sv) == u.get_ref<const Value::number_unsigned_t&>();
  }
  if (a.is_binary() || b.is_binary()) {
    const Value& list = a.is_binary() ? b : a;
    const Value::binary_t& bytes = (a.is_binary() ? a : b).get_binary();
    if (!list.is_array() || list.size() != bytes.size()) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (!equal(list[i], Value(static_cast<std::uint64_t>(bytes[i])))) return false;
    return true;
  }
  return false;
}

}  // namespace lumaro::json
