// JSON values, the strict reader and the exact writer.
//
// Values are nlohmann::json: objects are std::map, so they keep their keys in
// ascending byte order, and numbers keep their class (integer apart from float).
// Everything stored, hashed or compared is written by `write` below, never by
// nlohmann's dump(): the number and escaping rules here are part of the stored
// formats and must not drift with a library upgrade.
//
// Reading is strict: at most 127 nested arrays and objects, nothing but JSON
// whitespace after the value, integers beyond 64 bits read as floats. A plain
// value read from text keeps the last of repeated keys; a record read from text
// refuses them (ParseOptions::refuse_duplicates).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lumaro::json {

using Value = nlohmann::json;

// What kind of fault the reader met in a text (Other for record readers).
enum class Fault { Other, TooLarge, Syntax, TooDeep, DuplicateKey, NumberOutOfRange, InvalidUtf8, LoneSurrogate };

// A failure of the reader or of a record reader. Its text is for developers;
// the application replaces it by its own "invalid_data" failure, or, where the
// text came straight from the caller, by the sentence of `explain`.
struct Error {
  std::string message;
  Fault fault = Fault::Other;
  std::size_t position = 0;  // the byte where the reader stopped (Syntax, InvalidUtf8, LoneSurrogate)
  std::string key;           // the repeated key (DuplicateKey)

  Error() = default;
  explicit Error(std::string text, Fault kind = Fault::Other, std::size_t at = 0, std::string repeated = {})
      : message(std::move(text)), fault(kind), position(at), key(std::move(repeated)) {}
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error{std::move(message)}); }

// The deepest nesting of arrays and objects that the reader accepts.
inline constexpr int kMaxDepth = 127;

struct ParseOptions {
  bool refuse_duplicates = false;
  // A text longer than this many bytes is refused before any of it is read
  // (0: no bound).
  std::size_t max_bytes = 0;
};

// The bound on one command's text at every command entry (the page's bridge
// and the command runner): well above the largest legal command, a stroke of
// 100,000 samples (about 6.3 MB as the page writes it), and far below what
// would let one message take the process's memory.
inline constexpr std::size_t kMaxCommandBytes = 16u * 1024u * 1024u;

// How every command entry reads its text: bounded, and refusing repeated keys
// at any depth like the typed records do.
inline constexpr ParseOptions kCommandText{.refuse_duplicates = true, .max_bytes = kMaxCommandBytes};

// Reads one JSON value from text; only spaces, tabs, line feeds and carriage
// returns may follow it.
Result<Value> parse(std::string_view text, ParseOptions options = {});

// One English sentence saying what is wrong with a text the reader refused,
// for whoever sent it: the bound, the byte of a syntax fault, the repeated
// key. It never quotes the text itself beyond a repeated key (cut to 64 bytes).
std::string explain(const Error& error);

// Appends the compact text of a value: no whitespace, object keys in ascending
// byte order, strings and numbers by the rules below.
void write(std::string& out, const Value& value);
std::string write(const Value& value);

// `write` for a value one of whose nodes (`known`, by address, somewhere inside
// `value`) has been written already as `known_text`, which must be exactly
// what `write` gives for it: that text goes in as it is.
void write(std::string& out, const Value& value, const Value& known, std::string_view known_text);

// Whether `write(value)` would be at most `most` bytes long. Counts the text
// without writing it (each float at the longest a float can take, so that no
// number is formatted) and writes it only when that count is over `most`.
bool fits(const Value& value, std::size_t most);

// The length of `write(value)`'s text and of `write_string(text)`'s, counted
// without writing them.
std::size_t text_size(const Value& value);
std::size_t string_text_size(std::string_view text);

// Appends a JSON string: quotation mark and backslash escaped, \b \t \n \f \r for
// those controls, \u00XX (lower-case hex) for the other controls below U+0020,
// every other byte (including "/" and non-ASCII UTF-8) as it is.
void write_string(std::string& out, std::string_view text);

// Appends a float: the shortest decimal that reads back as the same double.
// Positional when the decimal exponent lies in -5..15 (an integral value keeps
// ".0"), otherwise d[.ddd]e-N / e+N. Non-finite values are written as null.
void write_double(std::string& out, double value);
void write_integer(std::string& out, std::int64_t value);
void write_unsigned(std::string& out, std::uint64_t value);

// Structural equality that tells integers from floats: 1 and 1.0 differ,
// objects compare as maps, arrays element by element.
bool equal(const Value& a, const Value& b);

}  // namespace lumaro::json
