// The reading of a photographed page of three exercises, as the page-photo
// service gives it, shared by the page-marking tests and benchmark.
#pragma once

#include <string>
#include <string_view>

#include "core/json/json.hpp"

namespace lumaro::service::testing_support {

// One record of a reading: a text or mathematics line, its outline at height y.
inline json::Value record(std::string_view type, std::string_view text, int y) {
  return json::Value{{"type", type},
                     {"text", text},
                     {"cnt", {{80, y}, {400, y}, {400, y + 30}, {80, y + 30}}},
                     {"confidence", 0.98},
                     {"included", true}};
}

// Three exercises: the first worked cleanly, the second with a sign kept when
// a term moved across (and the working carried on from it), the third opened by
// a sentence the learner wrote around two equations.
inline json::Value page_lines(int copies = 1) {
  json::Value lines = json::Value::array();
  for (int copy = 0; copy < copies; ++copy) {
    const int top = copy * 480;
    const std::string n = std::to_string(copy * 3 + 1), m = std::to_string(copy * 3 + 2),
                      k = std::to_string(copy * 3 + 3);
    lines.push_back(record("text", n + ". \\(2x + 3 = 11\\)", top + 40));
    lines.push_back(record("math", "2x = 11 - 3", top + 80));
    lines.push_back(record("math", "2x = 8", top + 120));
    lines.push_back(record("math", "x = 4", top + 160));
    lines.push_back(record("text", m + ". \\(5(x - 1) = 3x + 7\\)", top + 200));
    lines.push_back(record("math", "5x - 5 = 3x + 7", top + 240));
    lines.push_back(record("math", "5x - 3x = 7 - 5", top + 280));
    lines.push_back(record("math", "2x = 2", top + 320));
    lines.push_back(record("math", "x = 1", top + 360));
    lines.push_back(record("text", k + ". Mostra que \\(x = 9\\) resolve \\(\\frac{x}{3} + 2 = 5\\).", top + 400));
    lines.push_back(record("math", "\\frac{x}{3} = 3", top + 440));
    lines.push_back(record("math", "x = 9", top + 480));
  }
  return lines;
}

}  // namespace lumaro::service::testing_support
