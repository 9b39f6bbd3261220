// Fuzz target: arbitrary bytes as typed function notation. The parser must
// answer a tree or a refusal, never crash or overrun its stack; a refusal must
// carry a code and a message; a tree it answers must already be valid under the
// notation's cap (128 nodes, 64 levels), must write JSON text that reads back
// to an equal tree, and its LaTeX and nominal form must be computable. Texts
// past 8 KiB must be refused by size alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/functions/latex.hpp"
#include "core/functions/parser.hpp"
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
  auto tree = functions::parser::parse(text);
  if (!tree) {
    check(!tree.error().code.empty() && !tree.error().message.empty());
    check(size <= functions::parser::kMaxBytes || tree.error().code == "input_limit");
    return 0;
  }
  check(size <= functions::parser::kMaxBytes);
  check(functions::expression::validate(*tree, functions::parser::kNodeCap).has_value());
  auto again = json::from_text<Expr>(json::to_text(*tree));
  check(again.has_value() && *again == *tree);
  (void)functions::expression::latex(*tree).size();
  (void)tree->nominal();
  return 0;
}
