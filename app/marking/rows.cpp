#include "app/marking/rows.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/reading/characters.hpp"
#include "core/support/result.hpp"

namespace lumaro::service::marking {
namespace {

// Bounds on one page: they keep what a single "write_page" stores and draws
// again small whatever the page sends.
constexpr std::size_t kMaxRows = 100;
constexpr std::size_t kMaxTyped = 240;
constexpr std::size_t kMaxRead = 1024;
constexpr std::size_t kMaxStrokes = 400;
constexpr std::size_t kMaxStrokeBytes = 24000;
constexpr std::size_t kMaxCoordinate = 6;
constexpr std::int64_t kMaxSide = 100000;

const json::Value& null_value() {
  static const json::Value null;
  return null;
}

// A member of an object, null when the value is no object or lacks the key
// (a const nlohmann value must never be indexed with a missing key).
const json::Value& member(const json::Value& value, const char* key) {
  if (!value.is_object()) return null_value();
  const auto found = value.find(key);
  return found == value.end() ? null_value() : *found;
}

std::unexpected<model::AppError> refuse(std::string_view message) {
  return std::unexpected(model::AppError("invalid_request", std::string(message)));
}

// The value, without its control characters and trimmed of Unicode white
// space, when it is a text of 1 to `most` characters after that.
std::optional<std::string> trimmed_text(const json::Value& value, std::size_t most) {
  if (!value.is_string()) return std::nullopt;
  const std::string plain = lumaro::marking::without_controls(value.get_ref<const std::string&>());
  const std::string_view text = lumaro::marking::trim(plain);
  const std::size_t count = lumaro::marking::character_count(text);
  if (count == 0 || count > most) return std::nullopt;
  return std::string(text);
}

// A JSON integer (no fraction, no exponent) from `low` to `high`.
bool integer_within(const json::Value& value, std::int64_t low, std::int64_t high) {
  if (value.is_number_unsigned()) {
    const std::uint64_t number = value.get<std::uint64_t>();
    return number <= static_cast<std::uint64_t>(high) && static_cast<std::int64_t>(number) >= low;
  }
  if (!value.is_number_integer()) return false;
  const std::int64_t number = value.get<std::int64_t>();
  return number >= low && number <= high;
}

// One coordinate of a stroke: 1 to 6 bytes of ASCII digits, after a minus
// sign where one is allowed (the sign counts in the six).
bool coordinate_piece(std::string_view piece, bool minus) {
  if (piece.empty() || piece.size() > kMaxCoordinate) return false;
  if (minus && piece.front() == '-') piece.remove_prefix(1);
  if (piece.empty()) return false;
  for (const char c : piece)
    if (c < '0' || c > '9') return false;
  return true;
}

// A stroke's text: coordinates separated by single spaces, an even number of
// them so that they pair up into points.
bool stroke_text(std::string_view text, bool minus) {
  if (text.empty()) return false;
  std::size_t spaces = 0;
  for (const char c : text) spaces += c == ' ' ? 1 : 0;
  if (spaces % 2 == 0) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = text.find(' ', start);
    if (!coordinate_piece(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start),
                          minus))
      return false;
    if (space == std::string_view::npos) return true;
    start = space + 1;
  }
}

bool pen_code(const json::Value& value) {
  if (!value.is_string()) return false;
  const std::string& code = value.get_ref<const std::string&>();
  if (code.empty()) return true;
  if (code.size() != 2) return false;
  const std::string_view widths = "bfm";
  const std::string_view colours = "giuv";
  return widths.find(code[0]) != std::string_view::npos && colours.find(code[1]) != std::string_view::npos;
}

// The pens of the strokes, one per stroke; a list of default pens only says
// nothing and is not kept.
bool styles_kept(const json::Value& styles, std::size_t strokes) {
  if (!styles.is_array() || styles.size() != strokes) return false;
  bool any = false;
  for (const json::Value& style : styles) {
    if (!pen_code(style)) return false;
    any = any || !style.get_ref<const std::string&>().empty();
  }
  return any;
}

std::optional<double> confidence_of(const json::Value& value) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  if (!std::isfinite(number) || number < 0.0 || number > 1.0) return std::nullopt;
  // Minus zero is zero, and is written so.
  return number == 0.0 ? 0.0 : number;
}

app::Result<RowIn> drawing_row(const json::Value& drawn) {
  drawing::Referencial grid;
  if (!drawing::Referencial::json_read(member(drawn, "referencial"), grid)) return refuse(kDrawingMalformed);
  std::optional<json::Value> ink = ink_of(member(drawn, "ink"), true);
  if (!ink) return refuse(kDrawingMalformed);
  if (!grid.valid()) return refuse(kDrawingMalformed);
  return RowIn(row::Drawing{.ink = std::move(*ink), .referencial = grid});
}

app::Result<RowIn> hand_row(const json::Value& item) {
  std::optional<std::string> text = trimmed_text(member(item, "read"), kMaxRead);
  if (!text) return refuse(kRowsMissing);
  std::optional<json::Value> ink = ink_of(member(item, "ink"), false);
  if (!ink) return refuse(kInkMalformed);
  const json::Value& corrected = member(item, "corrected");
  return RowIn(row::Hand{.confidence = confidence_of(member(item, "confidence")),
                         .text = std::move(*text),
                         .ink = std::move(*ink),
                         .corrected = corrected.is_boolean() && corrected.get<bool>()});
}

app::Result<RowIn> row_of(const json::Value& item) {
  if (item.is_string()) {
    std::optional<std::string> text = trimmed_text(item, kMaxTyped);
    if (!text) return refuse(kRowsMissing);
    return RowIn(row::Typed{.text = std::move(*text)});
  }
  if (const json::Value& drawn = member(item, "drawing"); !drawn.is_null()) return drawing_row(drawn);
  return hand_row(item);
}

}  // namespace

app::Result<std::vector<RowIn>> rows_in(const json::Value& arguments) {
  const json::Value& lines = member(member(arguments, "payload"), "lines");
  if (!lines.is_array() || lines.empty() || lines.size() > kMaxRows) return refuse(kRowsMissing);
  std::vector<RowIn> rows;
  rows.reserve(lines.size());
  for (const json::Value& item : lines) rows.push_back(LUMARO_TRY(row_of(item)));
  return rows;
}

std::optional<json::Value> ink_of(const json::Value& ink, bool minus) {
  const json::Value& strokes = member(ink, "strokes");
  if (!strokes.is_array() || strokes.empty() || strokes.size() > kMaxStrokes) return std::nullopt;
  json::Value kept = json::Value::array();
  std::size_t bytes = 0;
  for (const json::Value& stroke : strokes) {
    if (!stroke.is_string()) return std::nullopt;
    const std::string& text = stroke.get_ref<const std::string&>();
    bytes += text.size();
    if (bytes > kMaxStrokeBytes || !stroke_text(text, minus)) return std::nullopt;
    kept.push_back(text);
  }
  const json::Value& width = member(ink, "width");
  const json::Value& height = member(ink, "height");
  if (!integer_within(width, 1, kMaxSide) || !integer_within(height, 1, kMaxSide)) return std::nullopt;

  json::Value out = json::Value::object();
  out["width"] = width.get<std::int64_t>();
  out["height"] = height.get<std::int64_t>();
  const json::Value& x = member(ink, "x");
  const json::Value& y = member(ink, "y");
  if (integer_within(x, 0, kMaxSide) && integer_within(y, 0, kMaxSide)) {
    out["x"] = x.get<std::int64_t>();
    out["y"] = y.get<std::int64_t>();
  }
  const json::Value& styles = member(ink, "styles");
  if (styles_kept(styles, kept.size())) out["styles"] = styles;
  out["strokes"] = std::move(kept);
  return out;
}

}  // namespace lumaro::service::marking
