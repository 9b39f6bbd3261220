// The rows of a written page as the page sends them: typed text, handwriting
// already read into text with the ink it was read from, and drawings on a
// coordinate grid; and the checks that keep the ink of a row within what a
// page can store and draw again.
//
// Reading the rows is pure: nothing is stored, and the first row that does not
// fit refuses the whole page with "invalid_request".
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/model/error.hpp"
#include "core/drawing/strokes.hpp"
#include "core/json/json.hpp"

namespace lumaro::service::marking {

inline constexpr std::string_view kRowsMissing = "Supply the lines of the page.";
inline constexpr std::string_view kDrawingMalformed = "A drawing names its referencial and the ink drawn on it.";
inline constexpr std::string_view kInkMalformed = "The ink of a row is not a drawing the page can keep.";

namespace row {

struct Typed {
  std::string text;  // trimmed, 1 to 240 characters

  bool operator==(const Typed&) const = default;
};

struct Hand {
  std::optional<double> confidence;  // only a finite number from 0 to 1
  std::string text;                  // what was read, trimmed, 1 to 1,024 characters
  json::Value ink;                   // normalised (ink_of)
  bool corrected = false;            // the learner corrected what was read

  bool operator==(const Hand&) const = default;
};

struct Drawing {
  json::Value ink;  // normalised (ink_of, minus signs allowed)
  drawing::Referencial referencial;

  bool operator==(const Drawing&) const = default;
};

}  // namespace row

using RowIn = std::variant<row::Typed, row::Hand, row::Drawing>;

// The rows under payload → "lines" of a "write_page" command's arguments, in
// order, or the refusal of the first row that does not fit.
app::Result<std::vector<RowIn>> rows_in(const json::Value& arguments);

// The ink of a row, normalised: "width", "height" and "strokes", with "x" and
// "y" and "styles" where they pass; none when the ink does not pass. `minus`
// allows negative coordinates (drawings).
std::optional<json::Value> ink_of(const json::Value& ink, bool minus);

}  // namespace lumaro::service::marking
