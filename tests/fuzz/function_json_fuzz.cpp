// Fuzz target: arbitrary bytes as the JSON text of a function expression. The
// reader must answer a tree or a refusal, never crash; a tree it reads must
// write a compact text that reads back to an equal tree and writes the same text
// again, its value form must read back equal too, and validation, the nominal
// form and the LaTeX must all run on whatever was read (reading never
// validates, so they meet unvalidated trees here, bounded only by the reader's
// nesting limit).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/functions/expression.hpp"
#include "core/functions/latex.hpp"
#include "core/functions/pi_multiple.hpp"
#include "core/functions/validate.hpp"
#include "core/json/record.hpp"
#include "tests/fuzz/planted.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::planted(data, size);
  using namespace lumaro;
  using functions::expression::Expr;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = json::from_text<Expr>(text);
  if (!tree) return 0;
  const std::string written = json::to_text(*tree);
  auto again = json::from_text<Expr>(written);
  check(again.has_value());
  check(*again == *tree);
  check(json::to_text(*again) == written);
  auto from_value = json::from_value<Expr>(json::to_value(*tree));
  check(from_value.has_value());
  check(*from_value == *tree);
  (void)functions::expression::validate(*tree, 1024);
  check(!tree->nominal().has_approximation());
  (void)functions::expression::latex(*tree).size();
  (void)functions::expression::pi_multiple(*tree);
  (void)tree->substitute({{"x", Expr::zero()}});
  return 0;
}
