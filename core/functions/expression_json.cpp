// The JSON form of function expressions: one record per variant, driven by the
// shared record machinery, so the compact text, the value form and the reader
// cannot disagree.
//
// Pi and E carry nothing beside the tag: their object form ignores every other
// key, while their positional form must be the tag alone. The variant's name is
// the expectation a reader cites when a value is not an expression at all.
#include <iterator>

#include "core/functions/expression.hpp"

namespace lumaro::functions::expression {
namespace {

using json::field;

#define LUMARO_FUNCTION_RECORD(Type, ...) \
  LUMARO_JSON_RECORD(Type##_record, node::Type, "Expr::" #Type, json::Unknown::Skip, true, __VA_ARGS__)

LUMARO_FUNCTION_RECORD(Rational, field<&Node::value>("value"))
LUMARO_FUNCTION_RECORD(Approximate, field<&Node::value>("value"), field<&Node::precision>("precision"))
LUMARO_FUNCTION_RECORD(Symbol, field<&Node::id>("id"))
LUMARO_FUNCTION_RECORD(Negate, field<&Node::value>("value"))
LUMARO_FUNCTION_RECORD(Add, field<&Node::left>("left"), field<&Node::right>("right"))
LUMARO_FUNCTION_RECORD(Multiply, field<&Node::left>("left"), field<&Node::right>("right"))
LUMARO_FUNCTION_RECORD(Divide, field<&Node::left>("left"), field<&Node::right>("right"))
LUMARO_FUNCTION_RECORD(IntegerPower, field<&Node::base>("base"), field<&Node::exponent>("exponent"))
LUMARO_FUNCTION_RECORD(PositiveRealPower, field<&Node::base>("base"), field<&Node::exponent>("exponent"))
LUMARO_FUNCTION_RECORD(ElementaryCall, field<&Node::function>("function"), field<&Node::argument>("argument"))
LUMARO_FUNCTION_RECORD(FunctionCall, field<&Node::function>("function"), field<&Node::argument>("argument"))
LUMARO_FUNCTION_RECORD(Piecewise, field<&Node::cases>("cases"))
LUMARO_FUNCTION_RECORD(Applied, field<&Node::binding>("binding"), field<&Node::input>("input"),
                       field<&Node::body>("body"), field<&Node::domain>("domain"))
LUMARO_FUNCTION_RECORD(Restricted, field<&Node::value>("value"), field<&Node::input>("input"),
                       field<&Node::domain>("domain"))

#undef LUMARO_FUNCTION_RECORD

const json::Record& constant_record() {
  static const json::Record record{"Expr::constant", {}};
  return record;
}

}  // namespace

const json::Record& Piece::json_record() {
  static const json::Field fields[] = {field<&Piece::argument>("argument"), field<&Piece::domain>("domain"),
                                       field<&Piece::value>("value")};
  static const json::Record record{"struct Piece", fields};
  return record;
}

const json::Variant& Expr::json_variant() {
  static const json::Alternative alternatives[] = {
      {"rational", &Rational_record()},
      {"approximate", &Approximate_record()},
      {"pi", &constant_record(), /*ignore_rest=*/true},
      {"e", &constant_record(), /*ignore_rest=*/true},
      {"symbol", &Symbol_record()},
      {"negate", &Negate_record()},
      {"add", &Add_record()},
      {"multiply", &Multiply_record()},
      {"divide", &Divide_record()},
      {"integerPower", &IntegerPower_record()},
      {"positiveRealPower", &PositiveRealPower_record()},
      {"elementaryCall", &ElementaryCall_record()},
      {"functionCall", &FunctionCall_record()},
      {"piecewise", &Piecewise_record()},
      {"applied", &Applied_record()},
      {"restricted", &Restricted_record()},
  };
  static_assert(std::size(alternatives) == std::variant_size_v<Base>);
  static const json::Variant variant = json::variant_of<Expr>("internally tagged enum Expr", alternatives);
  return variant;
}

}  // namespace lumaro::functions::expression
