#include "app/marker/pieces.hpp"

#include "core/interpret/interpret.hpp"
#include "core/reading/characters.hpp"
#include "core/slips/canon.hpp"

namespace lumaro::service::marker {
namespace {

constexpr std::string_view kAnd = "\u2227";

// The one letter a text reads with, as its UTF-8 bytes; none when it does not
// read, names several symbols, or its symbol's name is longer than a character.
std::optional<std::string> letter_of(std::string_view text) {
  const core::Result<scalar::Interpretation> read = scalar::interpret(text, "s");
  if (!read || read->symbols.size() != 1) return std::nullopt;
  const std::string& name = read->symbols.front().name;
  if (name.empty() || marking::character_at(name, 0).size != name.size()) return std::nullopt;
  return name;
}

// The first character at or after `at` that is no white space.
char32_t next_written(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const marking::Character c = marking::character_at(text, at);
    if (!marking::is_white_space(c.code)) return c.code;
    at += c.size;
  }
  return 0;
}

// The text with the letter `from` written `to` wherever it stands as the
// letter: a run of letters made of it alone ("t", "tt"). A run holding other
// letters is a word of the notation ("tg", "sqrt"), and a run after a
// backslash a command ("\times", "\theta"), and both are kept as written.
std::string with_letter(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const marking::Character c = marking::character_at(text, at);
    if (!marking::is_alphabetic(c.code)) {
      out.append(text.substr(at, c.size));
      at += c.size;
      continue;
    }
    std::size_t end = at;
    bool only_from = true;
    while (end < text.size()) {
      const marking::Character letter = marking::character_at(text, end);
      if (!marking::is_alphabetic(letter.code)) break;
      only_from = only_from && text.substr(end, letter.size) == from;
      end += letter.size;
    }
    const bool command = at > 0 && text[at - 1] == '\\';
    if (only_from && !command) {
      for (std::size_t n = (end - at) / from.size(); n > 0; --n) out.append(to);
    } else {
      out.append(text.substr(at, end - at));
    }
    at = end;
  }
  return out;
}

}  // namespace

std::vector<std::string> statement_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::string piece;
  const auto close = [&] {
    const std::string_view trimmed = marking::trim(piece);
    if (!trimmed.empty()) pieces.emplace_back(trimmed);
    piece.clear();
  };
  // Once a stray closing bracket takes the depth below 0 it stays unbalanced,
  // and no later separator cuts.
  long depth = 0;
  for (std::size_t at = 0; at < text.size();) {
    const marking::Character c = marking::character_at(text, at);
    const std::string_view bytes = text.substr(at, c.size);
    at += c.size;
    if (c.code == U'(' || c.code == U'[' || c.code == U'{') ++depth;
    if (c.code == U')' || c.code == U']' || c.code == U'}') --depth;
    if (depth == 0 && c.code == U';') {
      close();
      continue;
    }
    if (depth == 0 && c.code == U',') {
      const char32_t next = next_written(text, at);
      if (next < U'0' || next > U'9') {
        close();
        continue;
      }
    }
    piece.append(bytes);
  }
  close();
  return pieces;
}

std::string plain(const rational::Rational& value) {
  const std::string denominator = value.denominator();
  if (denominator == "1") return value.numerator();
  return value.numerator() + "/" + denominator;
}

std::optional<std::string> renamed(std::string_view a, std::string_view b) {
  const std::optional<std::string> p = letter_of(a);
  const std::optional<std::string> q = letter_of(b);
  if (!p || !q || *p == *q || a.find(*q) != std::string_view::npos) return std::nullopt;
  return with_letter(a, *p, *q);
}

bool written_alike(std::string_view a, std::string_view b) {
  const core::Result<scalar::Interpretation> first = scalar::interpret(a, "s");
  if (!first) return false;
  const core::Result<scalar::Interpretation> second = scalar::interpret(b, "s");
  if (!second) return false;
  return slips::alike(first->item, second->item);
}

std::optional<std::string> practised_text(const std::optional<std::string>& text) {
  if (!text || text->find(kAnd) != std::string::npos) return std::nullopt;
  return text;
}

json::Value formula_of(std::string_view kind, std::optional<std::size_t> line, const drawing::Quadratic& quadratic) {
  json::Value lines = json::Value::array();
  if (line) lines.push_back(*line);
  json::Value formula = json::Value::object();
  formula["kind"] = std::string(kind);
  formula["lines"] = std::move(lines);
  formula["function"] = drawing::quadratic_text(quadratic);
  return formula;
}

}  // namespace lumaro::service::marker
