// "read_hand": one handwritten row read while the learner writes the page,
// before the page is marked. The ink is checked against the limits of a row,
// sent to a handwriting reader (the page-photo service when its keys are set,
// else the online service of a signed-in device) and answered as the row's
// text, the lines page marking will read from it and whether it looks
// finished. Nothing is kept; the command holds no lock of the service while
// the reader works.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/model/error.hpp"
#include "app/providers/pages.hpp"
#include "app/service/service.hpp"
#include "core/json/json.hpp"

namespace lumaro::service::marking {

inline constexpr std::size_t kMaxRowStrokes = 400;
inline constexpr std::size_t kMaxRowPoints = 20'000;
inline constexpr double kMaxRowCoordinate = 10'000;
inline constexpr std::size_t kMaxAboveCharacters = 240;

// The strokes under "strokes" of the command's arguments, each either
// {"x": [...], "y": [...]} or [[x...], [y...]], within the limits of a row;
// "invalid_request" otherwise.
app::Result<std::vector<providers::pages::HandStroke>> hand_strokes(const json::Value& args);

// Whether a row reads as a complete line: it does not end in an operator or an
// opening, and leaves no bracket or brace open.
bool finished(std::string_view row);

Task<Answer> read_hand(AppService& service, std::string name, json::Value args);

}  // namespace lumaro::service::marking
