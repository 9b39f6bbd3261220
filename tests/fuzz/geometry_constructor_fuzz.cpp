// Fuzz target: arbitrary bytes as the JSON text of a plane constructor. The
// reader must answer a constructor or a refusal, never crash; a constructor it
// reads must write a value that reads back equal and writes the same text
// again; its inputs must list, its renaming run, and the validation of a
// construction holding it (unvalidated, bounded only by the reader's nesting
// limit) answer without crashing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/geometry/constructor.hpp"
#include "core/geometry/object.hpp"
#include "core/geometry/validate.hpp"
#include "core/json/json.hpp"
#include "tests/fuzz/planted.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::planted(data, size);
  using namespace lumaro;
  using geometry::Constructor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = json::parse(text, json::ParseOptions{.refuse_duplicates = true});
  if (!value) return 0;
  auto constructor = Constructor::read(*value);
  if (!constructor) return 0;
  const json::Value written = json::to_value(*constructor);
  const std::string written_text = json::write(written);
  auto again = Constructor::read(json::parse(written_text).value());
  check(again.has_value());
  check(*again == *constructor);
  check(json::write(json::to_value(*again)) == written_text);
  check(json::to_value(*constructor).at("kind") == constructor->kind());

  check(constructor->expressions().size() <= 2);
  std::vector<std::string> dependencies;
  for (const std::string_view id : constructor->dependencies()) dependencies.emplace_back(id);

  // The object named by its own first reference is built on itself: unless
  // its identity or an expression is refused first, that is a cycle.
  const std::string id = dependencies.empty() ? std::string("object") : dependencies.front();
  const std::vector<geometry::Object> objects = {geometry::Object{id, "label", *constructor}};
  algebra::Budget budget = algebra::Budget::default_();
  const auto valid = geometry::validate(objects, budget);
  if (!dependencies.empty() && !id.empty() && id.size() <= geometry::kMaxIdBytes) check(!valid);
  if (!valid && valid.error().code == "definition_cycle")
    check(valid.error().message == "Construction cycle: " + id + " \u2192 " + id + ".");

  geometry::Renames renames;
  for (const std::string& d : dependencies) renames[d] = d + "'";
  Constructor renamed = *constructor;
  renamed.remap(renames, {{"x", functions::expression::Expr::zero()}});
  std::size_t i = 0;
  for (const std::string_view d : renamed.dependencies()) check(d == dependencies[i++] + "'");
  return 0;
}
