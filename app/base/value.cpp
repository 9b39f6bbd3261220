// Value forms and the conversions between parameters, values and cells.
//
// Every conversion failure is a `Read` error carrying the cell's debug form and
// the asked type's name, so a message says what was stored and what was wanted.
#include "app/base/value.hpp"

#include <locale.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "app/base/text.hpp"

namespace lumaro::base {
namespace {

constexpr std::string_view kText = "text";
constexpr std::string_view kSigned64 = "signed 64-bit integer";
constexpr std::string_view kUnsigned32 = "unsigned 32-bit integer";
constexpr std::string_view kFloat64 = "64-bit float";
constexpr std::string_view kTruth = "truth value";
constexpr std::string_view kBytes = "byte string";

Error cannot_read(const Value& value, std::string_view type_name) {
  std::string message = "a column holds ";
  message += value.debug();
  message += ", read as ";
  message += type_name;
  return Error::read(std::move(message));
}

// The shortest round-trip digits of a finite double written out in full,
// without an exponent. std::to_chars in fixed form is no help here: it picks
// the exact binary value among equally long forms, so 1e300 would come out
// with 300 digits of binary noise instead of "1" and 300 zeros.
std::string fixed_shortest(double r) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, r, std::chars_format::scientific);
  const std::string_view text(buffer, written.ptr);  // "-d.ddde+XX"
  const std::size_t e = text.find('e');
  std::string out;
  std::size_t at = 0;
  if (text[0] == '-') {
    out += '-';
    at = 1;
  }
  std::string digits;
  for (std::size_t i = at; i < e; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  int exponent = 0;
  const char* first = text.data() + e + 1;
  if (*first == '+') ++first;
  std::from_chars(first, text.data() + text.size(), exponent);

  const long integer_digits = static_cast<long>(exponent) + 1;
  const auto length = static_cast<long>(digits.size());
  if (integer_digits <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-integer_digits), '0');
    out += digits;
  } else if (integer_digits >= length) {
    out += digits;
    out.append(static_cast<std::size_t>(integer_digits - length), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(integer_digits));
    out += '.';
    out.append(digits, static_cast<std::size_t>(integer_digits));
  }
  return out;
}

// "NaN", "inf" and "-inf" for the special values, nothing for finite ones.
std::optional<std::string> special_name(double r) {
  if (std::isnan(r)) return "NaN";
  if (std::isinf(r)) return r > 0 ? "inf" : "-inf";
  return std::nullopt;
}

// The text a REAL cell reads as: shortest round-trip digits, never an
// exponent, whole numbers without a fractional part.
std::string real_as_text(double r) {
  if (auto special = special_name(r)) return *special;
  return fixed_shortest(r);
}

// The debug form: decimal with at least one fractional digit for magnitudes
// from 1e-4 up to 1e16, exponent form outside it. Zero has no magnitude to
// speak of and keeps the decimal form ("0.0").
std::string real_debug(double r) {
  if (auto special = special_name(r)) return *special;
  const double magnitude = std::fabs(r);
  if (magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16)) {
    std::string out = fixed_shortest(r);
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
  }
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, r, std::chars_format::scientific);
  // to_chars writes "1.5e-07" and "1e+16"; the debug form is "1.5e-7" and "1e16".
  const std::string_view text(buffer, written.ptr);
  const std::size_t e = text.find('e');
  std::string out(text.substr(0, e + 1));
  std::size_t at = e + 1;
  if (text[at] == '-') out += '-';
  if (text[at] == '-' || text[at] == '+') ++at;
  while (at + 1 < text.size() && text[at] == '0') ++at;
  out.append(text.substr(at));
  return out;
}

void append_hex_escape(std::string& out, unsigned code) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\u{";
  if (code >= 0x10) out += kDigits[code >> 4];
  out += kDigits[code & 0xF];
  out += '}';
}

std::string text_debug(std::string_view t) {
  std::string out = "\"";
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto c = static_cast<unsigned char>(t[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      append_hex_escape(out, c);
    } else if (c == 0xC2 && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(t[i + 1]) <= 0x9F) {
      // U+0080..U+009F, the C1 control characters.
      append_hex_escape(out, static_cast<unsigned char>(t[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

std::string blob_debug(const std::vector<std::uint8_t>& bytes) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(bytes[i]);
  }
  out += ']';
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::int64_t> parse_integer(std::string_view text) {
  text = trim_white_space(text);
  std::size_t start = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) start = 1;
  if (start == text.size()) return std::nullopt;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (!is_digit(text[i])) return std::nullopt;
  }
  // from_chars takes a leading '-' but not a '+'.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  std::int64_t n = 0;
  const auto parsed = std::from_chars(first, text.data() + text.size(), n);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
  return n;
}

bool equals_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// Decimal floating-point text: sign, digits with an optional point (not both
// sides empty), optional exponent with at least one digit; or inf, infinity,
// nan in any letter case. Out-of-range magnitudes become infinity or zero.
std::optional<double> parse_real(std::string_view text) {
  text = trim_white_space(text);
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::string_view body = text.substr(at);
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

  std::size_t digits = 0;
  while (at < text.size() && is_digit(text[at])) ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && is_digit(text[at])) ++at, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t exponent_digits = 0;
    while (at < text.size() && is_digit(text[at])) ++at, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;

  // The grammar is checked above, so strtod only does the correctly rounded
  // conversion; the C locale keeps '.' the decimal point whatever the desktop
  // locale says, and strtod saturates to infinity or zero where from_chars
  // would refuse.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string terminated(text);
  return strtod_l(terminated.c_str(), nullptr, c_locale);
}

}  // namespace

std::string Value::debug() const {
  struct Visitor {
    std::string operator()(const Null&) const { return "Null"; }
    std::string operator()(const Integer& n) const { return "Integer(" + std::to_string(n.value) + ")"; }
    std::string operator()(const Real& r) const { return "Real(" + real_debug(r.value) + ")"; }
    std::string operator()(const Text& t) const { return "Text(" + text_debug(t.value) + ")"; }
    std::string operator()(const Blob& b) const { return "Blob(" + blob_debug(b.value) + ")"; }
  };
  return std::visit(Visitor{}, kind);
}

Value ToSql::to_value() const {
  struct Visitor {
    Value operator()(std::monostate) const { return Value::Null{}; }
    Value operator()(std::int64_t n) const { return Value::Integer{n}; }
    Value operator()(double r) const { return Value::Real{r}; }
    Value operator()(std::string_view t) const { return Value::Text{std::string(t)}; }
    Value operator()(std::span<const std::uint8_t> b) const {
      return Value::Blob{std::vector<std::uint8_t>(b.begin(), b.end())};
    }
  };
  return std::visit(Visitor{}, view_);
}

std::vector<Value> Params::values() const {
  std::vector<Value> out;
  out.reserve(list_.size());
  for (const ToSql& parameter : list_) out.push_back(parameter.to_value());
  return out;
}

namespace {

// SQLite binds a null text pointer as NULL, so an empty text must still point somewhere.
int bind_text(sqlite3_stmt* statement, int position, std::string_view text) {
  const char* data = text.data() != nullptr ? text.data() : "";
  return sqlite3_bind_text64(statement, position, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Likewise for bytes; an empty vector's data() may well be null.
int bind_bytes(sqlite3_stmt* statement, int position, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return sqlite3_bind_zeroblob(statement, position, 0);
  return sqlite3_bind_blob64(statement, position, bytes.data(), bytes.size(), SQLITE_STATIC);
}

}  // namespace

int sqlite_value(sqlite3_stmt* statement, int position, const Value& value) {
  struct Visitor {
    sqlite3_stmt* statement;
    int position;
    int operator()(const Value::Null&) const { return sqlite3_bind_null(statement, position); }
    int operator()(const Value::Integer& n) const { return sqlite3_bind_int64(statement, position, n.value); }
    int operator()(const Value::Real& r) const { return sqlite3_bind_double(statement, position, r.value); }
    int operator()(const Value::Text& t) const { return bind_text(statement, position, t.value); }
    int operator()(const Value::Blob& b) const { return bind_bytes(statement, position, b.value); }
  };
  return std::visit(Visitor{statement, position}, value.kind);
}

int ToSql::bind(sqlite3_stmt* statement, int position) const {
  struct Visitor {
    sqlite3_stmt* statement;
    int position;
    int operator()(std::monostate) const { return sqlite3_bind_null(statement, position); }
    int operator()(std::int64_t n) const { return sqlite3_bind_int64(statement, position, n); }
    int operator()(double r) const { return sqlite3_bind_double(statement, position, r); }
    int operator()(std::string_view t) const { return bind_text(statement, position, t); }
    int operator()(std::span<const std::uint8_t> b) const { return bind_bytes(statement, position, b); }
  };
  return std::visit(Visitor{statement, position}, view_);
}

Result<std::int64_t> as_i64(const Value& value, std::string_view type_name) {
  if (const auto* n = std::get_if<Value::Integer>(&value.kind)) return n->value;
  if (const auto* r = std::get_if<Value::Real>(&value.kind)) {
    const double x = r->value;
    // Not for fractions; inf - inf and NaN - NaN are NaN, so not for those either.
    if (x - std::trunc(x) != 0.0) return std::unexpected(cannot_read(value, type_name));
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (x >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
    if (x <= -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
  }
  if (const auto* t = std::get_if<Value::Text>(&value.kind)) {
    if (auto n = parse_integer(t->value)) return *n;
  }
  return std::unexpected(cannot_read(value, type_name));
}

Result<std::string> FromSql<std::string>::from_value(const Value& value) {
  struct Visitor {
    const Value& value;
    Result<std::string> operator()(const Value::Null&) const { return std::unexpected(cannot_read(value, kText)); }
    Result<std::string> operator()(const Value::Integer& n) const { return std::to_string(n.value); }
    Result<std::string> operator()(const Value::Real& r) const { return real_as_text(r.value); }
    Result<std::string> operator()(const Value::Text& t) const { return t.value; }
    Result<std::string> operator()(const Value::Blob& b) const {
      const std::string_view bytes(reinterpret_cast<const char*>(b.value.data()), b.value.size());
      if (!is_utf8(bytes)) return std::unexpected(cannot_read(value, kText));
      return std::string(bytes);
    }
  };
  return std::visit(Visitor{value}, value.kind);
}

Result<std::optional<std::string>> FromSql<std::optional<std::string>>::from_value(const Value& value) {
  if (std::holds_alternative<Value::Null>(value.kind)) return std::nullopt;
  return FromSql<std::string>::from_value(value);
}

Result<std::int64_t> FromSql<std::int64_t>::from_value(const Value& value) { return as_i64(value, kSigned64); }

Result<std::uint32_t> FromSql<std::uint32_t>::from_value(const Value& value) {
  const auto n = as_i64(value, kUnsigned32);
  if (!n) return std::unexpected(n.error());
  if (*n < 0 || *n > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
    return std::unexpected(cannot_read(value, kUnsigned32));
  }
  return static_cast<std::uint32_t>(*n);
}

Result<double> FromSql<double>::from_value(const Value& value) {
  if (const auto* n = std::get_if<Value::Integer>(&value.kind)) return static_cast<double>(n->value);
  if (const auto* r = std::get_if<Value::Real>(&value.kind)) return r->value;
  if (const auto* t = std::get_if<Value::Text>(&value.kind)) {
    if (auto r = parse_real(t->value)) return *r;
  }
  return std::unexpected(cannot_read(value, kFloat64));
}

Result<bool> FromSql<bool>::from_value(const Value& value) {
  if (const auto* n = std::get_if<Value::Integer>(&value.kind)) return n->value != 0;
  // NaN != 0.0 holds, so a NaN reads as true.
  if (const auto* r = std::get_if<Value::Real>(&value.kind)) return r->value != 0.0;
  if (const auto* t = std::get_if<Value::Text>(&value.kind)) {
    const std::string& s = t->value;
    if (s == "1" || s == "t" || s == "true") return true;
    if (s == "0" || s == "f" || s == "false") return false;
  }
  return std::unexpected(cannot_read(value, kTruth));
}

Result<std::vector<std::uint8_t>> FromSql<std::vector<std::uint8_t>>::from_value(const Value& value) {
  if (const auto* t = std::get_if<Value::Text>(&value.kind)) {
    return std::vector<std::uint8_t>(t->value.begin(), t->value.end());
  }
  if (const auto* b = std::get_if<Value::Blob>(&value.kind)) return b->value;
  return std::unexpected(cannot_read(value, kBytes));
}

}  // namespace lumaro::base
