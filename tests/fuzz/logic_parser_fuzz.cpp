// Fuzz target: arbitrary bytes as formula text and as term text. The lexer and
// parser must answer a formula or a refusal with a code and a message, never
// crash; a text of more than 1,024 characters (at least 1,025 bytes) must be
// refused by size. A formula the parser answers must pass validation unless it
// is too deep for it ("logic_limit"), must read back from its JSON text to the
// same text, and, printed and read again, must be alpha-equivalent to itself
// unless the printed form passes a limit of the language. A term answered by
// parse_term must pass validate_term up to the same limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/record.hpp"
#include "core/logic/syntax/alpha.hpp"
#include "core/logic/syntax/display.hpp"
#include "core/logic/syntax/parser.hpp"
#include "core/logic/syntax/validate.hpp"
#include "tests/fuzz/planted.hpp"

namespace {

using namespace lumaro::logic::syntax;

void check(bool condition) {
  if (!condition) std::abort();
}

const Signature& signature() {
  static const Signature s = {{"sP", "P", Role::Predicate, 1}, {"sR", "R", Role::Predicate, 2},
                              {"sQ", "Q", Role::Predicate, 0}, {"sc", "c", Role::Constant, 0},
                              {"sf", "f", Role::Function, 1},  {"sg", "g", Role::Function, 2},
                              {"sz", "z", Role::FreeVariable, 0}};
  return s;
}

const ParameterNames kParameters{{"a", "pa"}};
const ParameterIds kParameterIds{"pa"};
const ParameterDisplay kDisplay{{"pa", "a"}};

bool limit_of_the_language(const lumaro::logic::LogicError& e) {
  return e.code == "logic_limit" || e.message == "An identifier is too long.";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::planted(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto formula = parse(text, signature(), kParameters, "f");
  if (!formula) {
    check(!formula.error().code.empty() && !formula.error().message.empty());
  } else {
    check(size <= 4 * 1'024);
    auto again = lumaro::json::from_text<Formula>(lumaro::json::to_text(*formula));
    check(again.has_value() && lumaro::json::to_text(*again) == lumaro::json::to_text(*formula));
    const auto valid = validate_formula(*formula, signature(), kParameterIds);
    check(valid.has_value() || valid.error().code == "logic_limit");
    if (valid) {
      const std::string printed = display(*formula, signature(), kDisplay);
      auto back = parse(printed, signature(), kParameters, "b");
      if (back)
        check(alpha_eq(*formula, *back) && alpha_eq(*back, *formula));
      else
        check(limit_of_the_language(back.error()));
    }
  }

  auto term = parse_term(text, signature(), kParameters);
  if (!term) {
    check(!term.error().code.empty() && !term.error().message.empty());
  } else {
    const auto valid = validate_term(*term, signature(), kParameterIds);
    check(valid.has_value() || valid.error().code == "logic_limit");
  }
  return 0;
}
