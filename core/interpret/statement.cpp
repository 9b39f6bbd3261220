// Reading an authored statement into its meaning.
//
// A statement is read by the interpreter like any typed line, then taken as a
// plain expression, a relation, a function definition or a scalar definition.
#include "core/interpret/statement.hpp"

#include <string>

#include "core/algebra/rewrite.hpp"
#include "core/budget/budget.hpp"
#include "core/interpret/interpret.hpp"
#include "core/support/text.hpp"

namespace lumaro::algebra {

using scalar::Expr;

std::string not_equal_typed(std::string_view text, bool (*literal)(std::string_view before)) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t at = text.find("!="); at != std::string_view::npos; at = text.find("!=", from)) {
    out.append(text, from, at - from);
    // The callback is given the text as typed up to the "!", not the output built so far: for n!=6
    // it sees n, and true keeps n!=6 while false gives n≠6.
    out += literal != nullptr && literal(text.substr(0, at)) ? "!=" : "≠";
    from = at + 2;
  }
  out.append(text, from);
  return out;
}

core::Result<Meaning> parse(std::string_view text, std::string_view prefix, std::string_view bound_prefix,
                            bool definition) {
  std::string line(text);
  core::replace_all(line, "\\coloneqq", ":=");
  line = not_equal_typed(line);
  // Noted while := is still there, since the next step erases it. Collapsing := before the pass
  // over != would also turn n!:=5 into n!=5 and then into n≠5.
  const bool explicit_definition = line.find(":=") != std::string::npos;
  core::replace_all(line, ":=", "=");
  // Only the item goes on into the Meaning; a refusal by the interpreter, such as a wrongly
  // rounded number after ≈, ends the parse here.
  scalar::Interpretation reading = LUMARO_TRY(scalar::interpret(line, prefix));
  return std::visit(
      [&](auto& item) -> core::Result<Meaning> {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, scalar::ScalarItem::Expression>) {
          return Meaning(meaning::Expression{std::move(item.value)});
        } else if constexpr (std::is_same_v<T, scalar::ScalarItem::Relation>) {
          if (!definition && !explicit_definition)
            return Meaning(meaning::Relation{std::move(item.operator_), std::move(item.left), std::move(item.right)});
          // From here the relation has to define a symbol: a := 3 gives the identifier of a and
          // the value 3, while 2a := 6 fails for its left side and a < 3, under the definition
          // flag, for its sign.
          const auto* symbol = std::get_if<Expr::Symbol>(&item.left);
          if (symbol == nullptr || item.operator_ != "eq")
            return std::unexpected(
                MathError{"definition_required", "A scalar definition needs one named symbol on the left."});
          return Meaning(meaning::ScalarDefinition{symbol->id, std::move(item.right)});
        } else if constexpr (std::is_same_v<T, scalar::ScalarItem::FunctionDefinition>) {
          std::string argument = std::string(bound_prefix) + ":" + scalar::name(item.argument);
          // The body is renamed together with the argument, or it would still refer to the old
          // identifier. With prefix s and bound prefix b, f(x) = x + a has s:x turned into b:x and
          // s:a left alone.
          Expr body = algebra::remap(item.body, {{item.argument, argument}});
          return Meaning(meaning::FunctionDefinition{std::move(item.function), std::move(argument), std::move(body)});
        } else {
          return std::unexpected(
              MathError{"relation_unavailable", "Relations joined by ∧ or ∨ are read by the step checker only."});
        }
      },
      static_cast<scalar::ScalarItemBase&>(reading.item));
}

}  // namespace lumaro::algebra
