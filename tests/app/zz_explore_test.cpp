/*
 * Runs six operations on each of ten sample lines and prints the outcomes, at most 600 characters
 * of each, for a person to read; it states no expectation about them.
 */
#include "tests/app/scalar_operations_fixture.hpp"
namespace lumaro::foundation::operations::testing {
TEST(Explore, Dump) {
  Document d;
  std::vector<std::string> lines = {"2x - 4 = 0", "x^2 = 4", "x^2 - 2 = 0", "x^2 + 1 = 0", "(x+1)^2", "x^2 + 6x + 5", "1/x = 2", "x^2 + c*x = 0", "x - 3 = 5", "x^2 - 1"};
  std::vector<json::Value> refs;
  // Only "x^2 + c*x = 0" contains a c, so it alone is given c = 3.
  for (auto& l : lines) refs.push_back(d.add({.text = l, .given = l.find('c') != std::string::npos ? std::vector<std::pair<std::string, json::Value>>{{"c", rational("3")}} : std::vector<std::pair<std::string, json::Value>>{}, .argument = rational("2")}));
  for (size_t i = 0; i < refs.size(); ++i)
    for (auto op : {"evaluate", "expand", "factor", "complete_square", "solve", "simplify_sides"}) {
      auto r = d.run(refs[i], op);
      std::string t = text(r);
      std::cout << lines[i] << " | " << op << " | " << t.substr(0, 600) << "\n";
    }
}
}
