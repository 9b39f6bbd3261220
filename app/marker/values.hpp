// Values stated and put in: a line that does not follow from its premise is
// not always a wrong step. The learner may have stated one of the values the
// premise offers (x = 3 below x = 2, 3), or put values in for the premise's
// symbols (3² + 2·3 below x² + 2x). `put_in_asked` recognises both before the
// line is judged, and either leaves the line to be judged as it is, reports it
// as a value line (a new start, with the values it states or puts in), or hands
// back the premise with the known values put in and a fresh check of the line
// against it.
//
// A value the learner states is known from the next line on, for the rest of
// the exercise. Only a failed `give` fails; every other miss leaves the line
// to be judged unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"

namespace lumaro::service::marker {

// The line states or puts in values: "value_stated" or "value_put_in".
struct ValueLine {
  std::string kind;
  std::vector<PutIn> put_in;
};

// The premise with the known values put in, and the line checked against it.
struct AskedAgain {
  json::Value premise;
  std::string outcome;  // "established" or "refuted"
  json::Value answer;
  std::vector<PutIn> put_in;
};

// Nothing (judge the line as it is), a value line, or asked again.
using PutInAsked = std::variant<std::monostate, ValueLine, AskedAgain>;

// For a line refuted against its premise (`premise`, the item of line
// `against`): what it states or puts in.
Task<app::Result<PutInAsked>> put_in_asked(Engine& engine, const std::vector<LineIn>& lines, std::string conclusion,
                                           std::size_t line, std::size_t against, json::Value premise);

}  // namespace lumaro::service::marker
