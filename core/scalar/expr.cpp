// Expression trees: structural equality and the JSON form.
//
// Each variant's members are declared once, in their declaration order, and
// drive the value writer, the sorted text writer and the reader (json_form).
// Children go through Box's codec back into Expr, so reading and writing
// recurse with the tree; reading is bounded by the JSON reader's nesting limit.
#include "core/scalar/expr.hpp"

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/json/record.hpp"
#include "core/scalar/json_form.hpp"

namespace lumaro::scalar {

// Member by member, in declaration order; children and lists recurse through
// Expr's ==.
bool expr::Rational::operator==(const Rational&) const = default;
bool expr::Symbol::operator==(const Symbol&) const = default;
bool expr::Negate::operator==(const Negate&) const = default;
bool expr::Add::operator==(const Add&) const = default;
bool expr::Multiply::operator==(const Multiply&) const = default;
bool expr::Divide::operator==(const Divide&) const = default;
bool expr::IntegerPower::operator==(const IntegerPower&) const = default;
bool expr::Call::operator==(const Call&) const = default;
bool expr::Root::operator==(const Root&) const = default;
bool expr::Common::operator==(const Common&) const = default;
bool expr::Absolute::operator==(const Absolute&) const = default;
bool expr::Trig::operator==(const Trig&) const = default;
bool expr::Constant::operator==(const Constant&) const = default;
bool expr::Real::operator==(const Real&) const = default;
bool expr::Derivative::operator==(const Derivative&) const = default;
bool expr::Power::operator==(const Power&) const = default;
bool expr::NthRoot::operator==(const NthRoot&) const = default;
bool expr::Factorial::operator==(const Factorial&) const = default;
bool expr::Count::operator==(const Count&) const = default;

static_assert(std::is_nothrow_move_constructible_v<Expr> && std::is_nothrow_move_assignable_v<Expr>);

bool operator==(const Expr& a, const Expr& b) {
  return static_cast<const Expr::Base&>(a) == static_cast<const Expr::Base&>(b);
}

namespace {

using json::field;
using json::Presence;

// Declares the record of one variant from its members.
#define LUMARO_EXPR_RECORD(Type, ...) \
  LUMARO_JSON_RECORD(Type##_record, expr::Type, "Expr::" #Type, json::Unknown::Skip, true, __VA_ARGS__)

// The one rational member writes its text with sorted keys, like its value.
json::Field rational_value() {
  json::Field f = field<&expr::Rational::value>("value");
  f.text = [](std::string& out, const void* node) {
    json_form::write_rational(out, static_cast<const expr::Rational*>(node)->value);
  };
  return f;
}

LUMARO_EXPR_RECORD(Rational, rational_value())
LUMARO_EXPR_RECORD(Symbol, field<&Node::id>("id"))
LUMARO_EXPR_RECORD(Negate, field<&Node::value>("value"))
LUMARO_EXPR_RECORD(Add, field<&Node::terms>("terms"))
LUMARO_EXPR_RECORD(Multiply, field<&Node::factors>("factors"))
LUMARO_EXPR_RECORD(Divide, field<&Node::numerator>("numerator"), field<&Node::denominator>("denominator"))
LUMARO_EXPR_RECORD(IntegerPower, field<&Node::base>("base"), field<&Node::exponent>("exponent"))
LUMARO_EXPR_RECORD(Call, field<&Node::function>("function"), field<&Node::argument>("argument"))
LUMARO_EXPR_RECORD(Root, field<&Node::radicand>("radicand"))
LUMARO_EXPR_RECORD(Common, field<&Node::greatest>("greatest"), field<&Node::of>("of"))
LUMARO_EXPR_RECORD(Absolute, field<&Node::value>("value"))
LUMARO_EXPR_RECORD(Trig, field<&Node::function>("function"), field<&Node::angle>("angle"))
LUMARO_EXPR_RECORD(Constant, field<&Node::name>("name"))
LUMARO_EXPR_RECORD(Real, field<&Node::function>("function"), field<&Node::argument>("argument"))
LUMARO_EXPR_RECORD(Derivative, field<&Node::of>("of"), field<&Node::by>("by"), field<&Node::order>("order"),
                   field<&Node::at>("at", Presence::OmitWhenAbsent))
LUMARO_EXPR_RECORD(Power, field<&Node::base>("base"), field<&Node::exponent>("exponent"))
LUMARO_EXPR_RECORD(NthRoot, field<&Node::index>("index"), field<&Node::radicand>("radicand"))
LUMARO_EXPR_RECORD(Factorial, field<&Node::value>("value"))
LUMARO_EXPR_RECORD(Count, field<&Node::which>("which"), field<&Node::n>("n"), field<&Node::k>("k"))

#undef LUMARO_EXPR_RECORD

// The reader's direct road, for the kinds that most stored lines hold (numbers,
// symbols, negation, sums, products, quotients, integer powers and calls) in
// exactly the shape the writers give them: the tag and the kind's own members,
// nothing else. It answers false for anything else, leaving `into` as it was,
// and the record reader then reads the node, so that the outcome and every
// failure stay those of the tables above; only the work differs.
bool read_plain(const json::Value& value, Expr& into);

// A child through the direct road, else through the record reader.
bool read_child(const json::Value& value, Expr& into) {
  return read_plain(value, into) || static_cast<bool>(json_form::read_tagged(Expr::json_alternatives(), &into, value));
}

bool read_list(const json::Value* value, std::vector<Expr>& into) {
  if (value == nullptr || !value->is_array()) return false;
  into.reserve(value->size());
  for (const json::Value& element : *value)
    if (!read_child(element, into.emplace_back())) return false;
  return true;
}

bool read_plain(const json::Value& value, Expr& into) {
  json_form::Plain plain;
  if (!json_form::split_plain(value, 2, plain)) return false;
  const std::string_view kind = plain.kind;
  // The member `key`, when the object has exactly `count` members besides the tag.
  const auto member = [&](std::string_view key, std::size_t count) -> const json::Value* {
    return plain.count == count ? plain.find(key) : nullptr;
  };
  const auto text = [](const json::Value* v) { return v != nullptr && v->is_string(); };

  if (json_form::is(kind, "rational")) {
    const json::Value* number = member("value", 1);
    Expr::Rational read;
    if (number == nullptr || !lumaro::Rational::json_read(*number, read.value)) return false;
    into = std::move(read);
    return true;
  }
  if (json_form::is(kind, "symbol")) {
    const json::Value* id = member("id", 1);
    if (!text(id)) return false;
    into = Expr::Symbol{id->get_ref<const std::string&>()};
    return true;
  }
  if (json_form::is(kind, "add") || json_form::is(kind, "multiply")) {
    const bool sum = json_form::is(kind, "add");
    std::vector<Expr> list;
    if (!read_list(member(sum ? "terms" : "factors", 1), list)) return false;
    if (sum)
      into = Expr::Add{std::move(list)};
    else
      into = Expr::Multiply{std::move(list)};
    return true;
  }
  if (json_form::is(kind, "negate")) {
    const json::Value* operand = member("value", 1);
    Expr read;
    if (operand == nullptr || !read_child(*operand, read)) return false;
    into = Expr::Negate{std::move(read)};
    return true;
  }
  if (json_form::is(kind, "divide")) {
    const json::Value* numerator = member("numerator", 2);
    const json::Value* denominator = member("denominator", 2);
    Expr top, bottom;
    if (numerator == nullptr || denominator == nullptr || !read_child(*numerator, top) ||
        !read_child(*denominator, bottom))
      return false;
    into = Expr::Divide{std::move(top), std::move(bottom)};
    return true;
  }
  if (json_form::is(kind, "integerPower")) {
    const json::Value* base = member("base", 2);
    const json::Value* exponent = member("exponent", 2);
    std::int32_t power = 0;
    Expr read;
    if (base == nullptr || exponent == nullptr || !json::Codec<std::int32_t>::read(*exponent, power) ||
        !read_child(*base, read))
      return false;
    into = Expr::IntegerPower{std::move(read), power};
    return true;
  }
  if (json_form::is(kind, "call")) {
    const json::Value* function = member("function", 2);
    const json::Value* argument = member("argument", 2);
    Expr read;
    if (!text(function) || argument == nullptr || !read_child(*argument, read)) return false;
    into = Expr::Call{function->get_ref<const std::string&>(), std::move(read)};
    return true;
  }
  return false;
}

}  // namespace

const json::Variant& Expr::json_alternatives() {
  static const json::Alternative alternatives[] = {
      {"rational", &Rational_record()},
      {"symbol", &Symbol_record()},
      {"negate", &Negate_record()},
      {"add", &Add_record()},
      {"multiply", &Multiply_record()},
      {"divide", &Divide_record()},
      {"integerPower", &IntegerPower_record()},
      {"call", &Call_record()},
      {"root", &Root_record()},
      {"common", &Common_record()},
      {"absolute", &Absolute_record()},
      {"trig", &Trig_record()},
      {"constant", &Constant_record()},
      {"real", &Real_record()},
      {"derivative", &Derivative_record()},
      {"power", &Power_record()},
      {"nthRoot", &NthRoot_record()},
      {"factorial", &Factorial_record()},
      {"count", &Count_record()},
  };
  static_assert(std::size(alternatives) == std::variant_size_v<Base>);
  static const json::Variant variant{"Expr",
                                     "kind",
                                     alternatives,
                                     json::variant_index<Expr>(),
                                     json::variant_get<Expr>(),
                                     json::variant_emplace<Expr>(),
                                     /*positional=*/false};
  return variant;
}

std::string_view Expr::kind() const { return json_alternatives().alternatives[index()].tag; }

void Expr::json_text(std::string& out) const { json_form::write_sorted_variant(out, json_alternatives(), this); }

json::Value Expr::json_value() const { return json::variant_value(json_alternatives(), this); }

json::Status Expr::json_read(const json::Value& value, Expr& into) {
  if (read_plain(value, into)) return {};
  return json_form::read_tagged(json_alternatives(), &into, value);
}

}  // namespace lumaro::scalar
