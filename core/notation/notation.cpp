// The notation table: its strict reader, the process-wide tables built from the
// embedded text, and the lookups over them.
//
// Every table here is a function-local static: C++ builds it once, makes
// concurrent first callers wait, and a build that throws leaves it unbuilt, so a
// faulty text fails every use and never serves part of a table.
#include "core/notation/notation.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/support/text.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::notation {

// Defined in the source that tools/embed.cmake generates from the table file.
std::string_view embedded_text();

}  // namespace lumaro::notation

// The rows object: one member per row id, each a Notation. The JSON value it is
// read from already holds the later of two members with the same id.
template <>
struct lumaro::json::Codec<lumaro::notation::Rows> {
  using Rows = lumaro::notation::Rows;
  using Notation = lumaro::notation::Notation;

  // Rows are written in the map's order, and an empty table gives {}. A row's id appears only as
  // its key, because the Notation record has no such field.
  static void text(std::string& out, const Rows& rows) {
    out.push_back('{');
    bool first = true;
    for (const auto& [id, row] : rows) {
      if (!first) out.push_back(',');
      first = false;
      write_string(out, id);
      out.push_back(':');
      Codec<Notation>::text(out, row);
    }
    out.push_back('}');
  }
  static Value value(const Rows& rows) {
    Value object = Value::object();
    for (const auto& [id, row] : rows) object[id] = Codec<Notation>::value(row);
    return object;
  }
  // The table is cleared first, so earlier contents never mix with the new rows. On failure it
  // keeps the rows read before the faulty one, and the message ends with that row's id, as in (row
  // "fr"). The id field of each row stays empty here.
  static Status read(const Value& v, Rows& into) {
    if (!v.is_object()) return wrong_type("an object", v);
    into.clear();
    for (const auto& [id, member] : v.get_ref<const Value::object_t&>()) {
      Notation row;
      if (auto st = Codec<Notation>::read(member, row); !st) return fail(st.error().message + " (row \"" + id + "\")");
      into.insert_or_assign(id, std::move(row));
    }
    return {};
  }
};

namespace lumaro::notation {
namespace {

using json::field;
using json::Presence;

constexpr std::string_view kBuildFault = "src/shared/notation.json holds the notation's rows";

// The arrays below are indexed by FunctionKind, so this count, the enumerators and both orders
// must change together. A list that is too short still compiles: the missing entries become empty
// names or null member pointers.
constexpr std::size_t kFunctionCount = 11;

// How the content ("pt") names each function, by FunctionKind.
constexpr std::array<std::string_view, kFunctionCount> kContentNames = {
    "sen", "cos", "tg", "cotg", "sec", "cosec", "arcsen", "arccos", "arctg", "mmc", "mdc"};

// Names LaTeX writes as commands of their own; any other is an operator name.
constexpr std::array<std::string_view, 10> kLatexCommands = {"sin", "cos", "tan",    "cot",    "sec",
                                                             "csc", "gcd", "arcsin", "arccos", "arctan"};

// Turns a kind into a member without a switch: Tangent has the value 2, and entry 2 points to
// Functions::tangent.
constexpr std::array<std::string Functions::*, kFunctionCount> kFunctionMembers = {
    &Functions::sine,       &Functions::cosine,   &Functions::tangent, &Functions::cotangent,
    &Functions::secant,     &Functions::cosecant, &Functions::arcsine, &Functions::arccosine,
    &Functions::arctangent, &Functions::lcm,      &Functions::gcd};

// Reads a record only as an object of its keys, never as an array of values.
constexpr json::Record strict(std::string_view name, std::span<const json::Field> fields) {
  return json::Record{name, fields, json::Unknown::Refuse, /*positional=*/false};
}

// Finds a key given twice in one object. Records refuse repeats, but the members
// of the top-level "rows" are row ids, where a repeat keeps the later row.
class RepeatedKeys final : public nlohmann::json_sax<json::Value> {
 public:
  // Scalar values carry no keys, so these callbacks only tell the parser to go on; returning false
  // from a callback stops the parse.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }

  bool start_object(std::size_t) override {
    // Tested before the new frame is pushed: exactly one open frame means that this object is a
    // direct member of the top-level object, and its last key tells which one. A "rows" key deeper
    // down earns no exemption, and neither do the objects inside each row.
    const bool rows = frames_.size() == 1 && frames_.front().object && frames_.front().last == "rows";
    frames_.push_back(Frame{.object = true, .repeats_allowed = rows});
    return true;
  }
  bool key(string_t& k) override {
    Frame& f = frames_.back();
    if (!f.repeats_allowed) {
      // Only keys of the same object are compared, so "of" may stand in both "words" and "keys" of
      // one row.
      if (std::ranges::find(f.keys, k) != f.keys.end()) {
        // The key is stored before the parse is stopped, because refuse_repeated_keys puts it in
        // its message.
        repeated_ = k;
        return false;
      }
      f.keys.push_back(k);
    }
    // Recorded even where repeats are allowed, so that start_object can see which member it is
    // opening.
    f.last = k;
    return true;
  }
  bool end_object() override {
    frames_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    // Arrays get a frame too, which keeps the depth right: without it, an object inside a
    // top-level array would look like the outermost one, and end_array would pop the wrong frame.
    frames_.push_back(Frame{.object = false});
    return true;
  }
  bool end_array() override {
    frames_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  const std::string& repeated() const { return repeated_; }

 private:
  struct Frame {
    bool object = false;
    bool repeats_allowed = false;
    std::vector<std::string> keys;  // records hold a dozen keys at most
    std::string last;
  };
  std::vector<Frame> frames_;
  std::string repeated_;
};

// A second pass over the text is needed because the parsed value has already merged repeated
// members and can no longer show them.
json::Status refuse_repeated_keys(std::string_view text) {
  RepeatedKeys check;
  if (json::Value::sax_parse(text.begin(), text.end(), &check, nlohmann::json::input_format_t::json, true)) return {};
  return json::fail("duplicate key \"" + check.repeated() + "\"");
}

[[noreturn]] void build_fault(std::string_view fault) {
  throw std::logic_error(std::string(kBuildFault) + ": " + std::string(fault));
}

// For rows the program cannot do without: a missing one counts as a fault of the build and throws,
// where Notation::row would return null. The reference points into ROWS and stays valid with it.
const Notation& required_row(std::string_view id) {
  const Notation* found = Notation::row(id);
  if (found == nullptr) build_fault("no row \"" + std::string(id) + "\"");
  return *found;
}

// The first Unicode character of a UTF-8 text; none when it is empty or does
// not begin with a well-formed sequence.
std::optional<char32_t> first_character(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::optional<core::CodePoint> read = core::utf8_strict(text, 0);
  if (!read) return std::nullopt;
  return read->code;
}

// The member pointer chooses which word to collect, so one routine serves both word lists. Sorting
// must come first, because unique drops only neighbouring repeats; erase then cuts off the
// leftover tail.
std::vector<std::string> sorted_words(std::string Words::*member) {
  std::vector<std::string> words;
  for (const auto& [id, row] : ROWS()) words.push_back(row.words.*member);
  std::ranges::sort(words);
  const auto [first, last] = std::ranges::unique(words);
  words.erase(first, last);
  return words;
}

}  // namespace

// ---- records -----------------------------------------------------------------

const json::Record& Interval::json_record() {
  // The field list is static because it is handed on as a span, which owns nothing; a local array
  // would be gone after the first call. The other records below follow the same pattern.
  static const json::Field fields[] = {field<&Interval::open>("open"), field<&Interval::close>("close"),
                                       field<&Interval::separator>("separator")};
  static const json::Record record = strict("Interval", fields);
  return record;
}

const json::Record& Functions::json_record() {
  static const json::Field fields[] = {field<&Functions::sine>("sine"),
                                       field<&Functions::cosine>("cosine"),
                                       field<&Functions::tangent>("tangent"),
                                       field<&Functions::cotangent>("cotangent"),
                                       field<&Functions::secant>("secant"),
                                       field<&Functions::cosecant>("cosecant"),
                                       field<&Functions::arcsine>("arcsine"),
                                       field<&Functions::arccosine>("arccosine"),
                                       field<&Functions::arctangent>("arctangent"),
                                       field<&Functions::lcm>("lcm"),
                                       field<&Functions::gcd>("gcd")};
  static const json::Record record = strict("Functions", fields);
  return record;
}

// The index is not checked, so kind must be one of the enumerators.
const std::string& Functions::name(FunctionKind kind) const {
  return this->*kFunctionMembers[static_cast<std::size_t>(kind)];
}

const json::Record& Truth::json_record() {
  // The document's keys are plain "true" and "false"; the members carry an underscore because
  // those words are reserved in C++.
  static const json::Field fields[] = {field<&Truth::true_>("true"), field<&Truth::false_>("false")};
  static const json::Record record = strict("Truth", fields);
  return record;
}

const json::Record& Greek::json_record() {
  static const json::Field fields[] = {field<&Greek::alpha>("alpha"), field<&Greek::beta>("beta")};
  static const json::Record record = strict("Greek", fields);
  return record;
}

const json::Record& Words::json_record() {
  static const json::Field fields[] = {field<&Words::of>("of"), field<&Words::remainder>("remainder")};
  static const json::Record record = strict("Words", fields);
  return record;
}

const json::Record& Keys::json_record() {
  static const json::Field fields[] = {field<&Keys::of>("of", Presence::OmitWhenAbsent)};
  static const json::Record record = strict("Keys", fields);
  return record;
}

const json::Record& Counting::json_record() {
  static const json::Field fields[] = {field<&Counting::combinations>("combinations"),
                                       field<&Counting::arrangements>("arrangements")};
  static const json::Record record = strict("Counting", fields);
  return record;
}

// With "id" not listed, a row in the document that contains such a key is refused as having an
// unknown one.
const json::Record& Notation::json_record() {
  static const json::Field fields[] = {field<&Notation::decimal>("decimal"),
                                       field<&Notation::thousands>("thousands"),
                                       field<&Notation::pointSeparator>("pointSeparator"),
                                       field<&Notation::interval>("interval"),
                                       field<&Notation::functions>("functions"),
                                       field<&Notation::truth>("truth"),
                                       field<&Notation::greek>("greek"),
                                       field<&Notation::words>("words"),
                                       field<&Notation::keys>("keys"),
                                       field<&Notation::counting>("counting")};
  static const json::Record record = strict("Notation", fields);
  return record;
}

const json::Record& File::json_record() {
  static const json::Field fields[] = {field<&File::about>("about"), field<&File::source>("source"),
                                       field<&File::rows>("rows")};
  static const json::Record record = strict("File", fields);
  return record;
}

// ---- the document and its tables ----------------------------------------------

std::expected<File, json::Error> File::read(std::string_view text) {
  // Parsing comes first, so broken syntax is reported by the parser, then repeated keys, and only
  // then a record of the wrong shape.
  const json::Value value = LUMARO_TRY(json::parse(text));
  LUMARO_CHECK(refuse_repeated_keys(text));
  return json::from_value<File>(value);
}

// Turns the reader's error value into an exception, so that a static built from it stays unbuilt;
// on success the document is moved out, not copied.
File File::load(std::string_view text) {
  auto file = read(text);
  if (!file) build_fault(file.error().message);
  return *std::move(file);
}

const File& FILE() {
  static const File file = File::load(embedded_text());
  return file;
}

const Rows& ROWS() {
  static const Rows rows = [] {
    // Works on a copy so that FILE stays exactly as read, with empty ids. Nothing called in this
    // initialiser may come back to ROWS, directly or through a lookup, since re-entering a
    // static's own initialisation is undefined behaviour.
    Rows copy = FILE().rows;
    for (auto& [id, row] : copy) row.id = id;
    return copy;
  }();
  return rows;
}

const std::vector<std::pair<char32_t, CountKind>>& COUNT_LETTERS() {
  static const auto letters = [] {
    std::vector<std::pair<char32_t, CountKind>> pairs;
    // An empty or malformed text adds no pair, and anything after the first character is ignored:
    // "Cx" would count as C.
    const auto take = [&pairs](std::string_view text, CountKind kind) {
      if (const auto c = first_character(text)) pairs.emplace_back(*c, kind);
    };
    for (const auto& [id, row] : ROWS()) {
      take(row.counting.combinations, CountKind::Combinations);
      take(row.counting.arrangements, CountKind::Arrangements);
    }
    // The sort looks at the character alone, while unique compares whole pairs. C, A, C, P with
    // the two C of one kind becomes A, C, C, P and then A, C, P.
    std::ranges::stable_sort(pairs, {}, &std::pair<char32_t, CountKind>::first);
    const auto [first, last] = std::ranges::unique(pairs);
    pairs.erase(first, last);
    return pairs;
  }();
  return letters;
}

const std::vector<std::string>& OF_WORDS() {
  static const std::vector<std::string> words = sorted_words(&Words::of);
  return words;
}

const std::vector<std::string>& REMAINDER_WORDS() {
  static const std::vector<std::string> words = sorted_words(&Words::remainder);
  return words;
}

// ---- lookups -------------------------------------------------------------------

const Notation* Notation::row(std::string_view code) {
  const Rows& rows = ROWS();
  // The map's transparent comparator lets find take the string_view directly, without building a
  // string for each lookup.
  const auto it = rows.find(code);
  return it == rows.end() ? nullptr : &it->second;
}

// An unknown code falls back silently: "EN" does not match "en" and gets the row "pt". Callers
// that must tell the difference use row.
const Notation& Notation::of(std::optional<std::string_view> code) {
  if (code) {
    if (const Notation* found = row(*code)) return *found;
  }
  return portuguese();
}

const Notation& Notation::portuguese() {
  static const Notation& pt = required_row("pt");
  return pt;
}

const Notation& Notation::source() {
  // The document's "source" is not checked against the rows on reading, so a name without a row
  // shows up here, at the first call.
  static const Notation& named = required_row(FILE().source);
  return named;
}

// The loop over kinds is the outer one, so if two rows use one word for different functions, the
// lower kind wins whatever the row order.
std::optional<FunctionKind> Notation::function_named(std::string_view name) {
  for (std::size_t k = 0; k < kFunctionCount; ++k) {
    const auto kind = static_cast<FunctionKind>(k);
    for (const auto& [id, row] : ROWS()) {
      if (row.functions.name(kind) == name) return kind;
    }
  }
  return std::nullopt;
}

std::optional<CountKind> Notation::count_kind(char32_t letter) {
  for (const auto& [c, kind] : COUNT_LETTERS()) {
    if (c == letter) return kind;
  }
  return std::nullopt;
}

// Case matters, and if a row gave both values the same letter, the answer would be true.
std::optional<bool> Notation::truth_of(std::string_view word) const {
  if (word == truth.true_) return true;
  if (word == truth.false_) return false;
  return std::nullopt;
}

std::string Notation::number(std::string_view text) const {
  std::string out(text);
  // Only the first point changes, and the mark may be longer than one character. With a comma as
  // the mark, 3.14 becomes 3,14 and 1.2.3 becomes 1,2.3; no thousands separators are added.
  if (const std::size_t point = out.find('.'); point != std::string::npos) out.replace(point, 1, decimal);
  return out;
}

std::string Notation::latex(std::string_view text) const {
  std::string out(text);
  // More than a shortcut: without it, a row naming the secant "sec" would have \operatorname{sec}
  // rewritten to \sec. The test relies on the id that ROWS sets; a row taken straight from
  // File::read has none and goes through the rewriting.
  if (id == "pt") return out;
  for (std::size_t k = 0; k < kFunctionCount; ++k) {
    // The closing brace is part of the pattern, so only the whole operator name matches; a bare
    // "sen" in the text is left alone.
    const std::string pattern = "\\operatorname{" + std::string(kContentNames[k]) + "}";
    if (out.find(pattern) == std::string::npos) continue;
    const std::string& name = functions.name(static_cast<FunctionKind>(k));
    // A row that names the sine "sin" turns \operatorname{sen} into \sin, while "lcm" is not in
    // the command list and gives \operatorname{lcm}.
    const bool command = std::ranges::find(kLatexCommands, name) != kLatexCommands.end();
    core::replace_all(out, pattern, command ? "\\" + name : "\\operatorname{" + name + "}");
  }
  // The content's decimal comma is "{,}" so that LaTeX adds no space after it.
  if (decimal != ",") core::replace_all(out, "{,}", decimal);
  return out;
}

}  // namespace lumaro::notation
