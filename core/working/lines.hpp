// Reading and writing equation lines.
//
// A line is read from a text by the scalar interpreter (symbol prefix "s"): it
// must be one "=" relation mentioning no symbol but x. It is written back as
// plain text (the form in which two lines are compared: equal texts, same
// line) and as TeX, where a number that differs from the number at the same
// place of an earlier line is wrapped in the change mark
// "\htmlClass{lv-mudou}{...}" that the front end styles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/working/records.hpp"
#include "core/working/terms.hpp"

namespace lumaro::working::book {

std::optional<Line> read(std::string_view text);
// Stops at the first text that does not read.
Answer<std::vector<Line>> read_all(const std::vector<std::string>& texts);
// Each text read on its own, none where it does not read.
std::vector<std::optional<Line>> read_each(const std::vector<std::string>& texts);

std::string text(const Line& line);
std::string side_text(const Member& member);
std::string latex(const Line& line, const Line* earlier = nullptr);
std::string side_tex(const Member& member, const Member* earlier = nullptr);
// `context` is the binding strength the place asks for, 0 to 5.
std::string tex(const Expr& e, const Expr* before = nullptr, std::uint8_t context = 0);
std::string rational_tex(const Rational& value);

// The polynomial forms of both members.
std::optional<std::pair<Poly, Poly>> sides(const Line& line);

std::vector<NumberLiteral> literals(std::string_view text);
// The text with the literal at `index` replaced by `number` (a 1 before a
// letter or a bracket writes nothing).
std::optional<std::string> with_number(std::string_view text, std::size_t index, std::uint64_t number);
// The same with the number given as its decimal digits.
std::optional<std::string> with_digits(std::string_view text, std::size_t index, std::string_view digits);

// A move's quantity as (plain text, TeX).
std::pair<std::string, std::string> quantity(const Expr& e);

}  // namespace lumaro::working::book
