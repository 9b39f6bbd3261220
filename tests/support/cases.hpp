// Reads a JSON case table from tests/cases (the directory CTest names in
// LUMARO_CASES; the source tree's when run by hand from the repository root).
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/json/json.hpp"

namespace lumaro::test {

inline json::Value case_table(const std::string& file) {
  const char* dir = std::getenv("LUMARO_CASES");
  const std::string path = std::string(dir != nullptr ? dir : "tests/cases") + "/" + file;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open case table " + path);
  std::stringstream text;
  text << in.rdbuf();
  auto value = json::parse(text.str());
  if (!value) throw std::runtime_error("case table " + path + " is not JSON");
  return *value;
}

}  // namespace lumaro::test
