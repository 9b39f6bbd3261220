// Sequence expressions: builders, the validation walk, parameters, LaTeX and
// the JSON form.
#include "core/sequences/expr.hpp"

#include <utility>

#include "core/support/result.hpp"

namespace lumaro::sequences {

namespace node {
// Out of line because Expr is still incomplete where the header declares the boxed nodes. Operands
// are compared by position, so a + b and b + a are unequal.
bool operator==(const Negate& a, const Negate& b) { return a.value == b.value; }
bool operator==(const Add& a, const Add& b) { return a.left == b.left && a.right == b.right; }
bool operator==(const Multiply& a, const Multiply& b) { return a.left == b.left && a.right == b.right; }
bool operator==(const Divide& a, const Divide& b) { return a.left == b.left && a.right == b.right; }
bool operator==(const IntegerPower& a, const IntegerPower& b) {
  return a.base == b.base && a.exponent == b.exponent;
}
}  // namespace node

// Inside Expr the bare name Rational means the node struct, so the number type has to be spelled
// lumaro::Rational here.
Expr Expr::constant(lumaro::Rational value) { return Expr(Rational{std::move(value)}); }
Expr Expr::integer(long value) { return constant(lumaro::Rational::from_integer(value)); }
Expr Expr::index_named(std::string id) { return Expr(Index{std::move(id)}); }
Expr Expr::parameter(std::string id) { return Expr(Parameter{std::move(id)}); }
// An offset of 0 is accepted at this point, as any other is; `inspect` refuses it later.
Expr Expr::previous(std::uint64_t offset) { return Expr(Previous{offset}); }
Expr Expr::negate(Expr value) { return Expr(Negate{std::move(value)}); }
Expr Expr::divide(Expr left, Expr right) { return Expr(Divide{std::move(left), std::move(right)}); }
Expr Expr::power(Expr base, Expr exponent) { return Expr(IntegerPower{std::move(base), std::move(exponent)}); }
Expr plus(Expr left, Expr right) { return Expr(Expr::Add{std::move(left), std::move(right)}); }
Expr times(Expr left, Expr right) { return Expr(Expr::Multiply{std::move(left), std::move(right)}); }

namespace {

// Indexed by the variant's alternative number, so the order must follow ExprBase exactly.
// read_node compares against the same spellings, and changing one here alone would break the round
// trip through JSON.
constexpr std::string_view kKinds[] = {"rational", "index",    "parameter", "previous",    "negate",
                                       "add",      "multiply", "divide",    "integerPower"};

}  // namespace

// The number of the active alternative picks the tag: a Divide holds alternative 7 and gives
// "divide".
std::string_view Expr::kind() const { return kKinds[Base::index()]; }

// The pointers borrow from the node's own boxes. They stay good only while `node` lives and keeps
// its operands, so don't call this on a temporary and keep the result.
Children children(const Expr& node) {
  Children out;
  // The catch-all serves the four leaf kinds and leaves the count at 0, so a loop over the result
  // does nothing. A new kind with operands would also fall into it silently, and the walks built
  // on this function would then miss its subtrees.
  std::visit(Overloaded{[&](const Expr::Negate& n) { out = {{&*n.value, nullptr}, 1}; },
                   [&](const Expr::Add& n) { out = {{&*n.left, &*n.right}, 2}; },
                   [&](const Expr::Multiply& n) { out = {{&*n.left, &*n.right}, 2}; },
                   [&](const Expr::Divide& n) { out = {{&*n.left, &*n.right}, 2}; },
                   [&](const Expr::IntegerPower& n) { out = {{&*n.base, &*n.exponent}, 2}; },
                   [](const auto&) {}},
             static_cast<const ExprBase&>(node));
  return out;
}

bool identifier(std::string_view text) {
  // The empty test has to come first, since front() below needs at least one character.
  if (text.empty() || text.size() > 32) return false;
  // Written as plain ranges so that the current locale has no say in what counts as a letter.
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(text.front())) return false;
  for (char c : text)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  // parse_expression writes earlier terms as PrevTerm1, PrevTerm2 and so on before parsing, and
  // symbol_expr turns such names into Previous nodes. A parameter with that prefix would be taken
  // for one of them.
  return !text.starts_with("PrevTerm");
}

// Judges shape and references, not values: a division by a literal zero passes here and is refused
// when the expression is normalised. The first failure in pre-order ends the walk and is the one
// reported.
core::Result<void> inspect(const Expr& node, std::size_t depth, std::size_t& count, std::string_view index,
                           std::uint64_t earlier, bool constant) {
  // Counted before the test, so the 129th node is the first one refused. The counter is the
  // caller's and isn't reset here; passing the same one for several trees makes them share the
  // limit.
  ++count;
  // Tested before descending, which also bounds this function's own recursion. Depth 64 is still
  // allowed and depth 65 is not.
  if (count > kMaxExpressionNodes || depth > kMaxExpressionDepth)
    return std::unexpected(MathError{"expression_limit", "Keep each expression within 128 nodes and depth 64."});
  if (const auto* i = std::get_if<Expr::Index>(&node)) {
    if (constant || i->id != index)
      return std::unexpected(MathError{"invalid_index", "Use the declared bound index only in the term rule."});
  } else if (const auto* p = std::get_if<Expr::Parameter>(&node)) {
    // Only the spelling is checked. Whether a value was supplied for the parameter is a question
    // for evaluation and normalisation.
    if (!identifier(p->id))
      return std::unexpected(MathError{"invalid_parameter", "Use a valid local parameter identifier."});
  } else if (const auto* q = std::get_if<Expr::Previous>(&node)) {
    // With `earlier` = 2, offsets 1 and 2 pass while 0 and 3 fail. With `earlier` = 0 nothing
    // passes, because offset 0 is refused separately.
    if (constant || q->offset == 0 || q->offset > earlier)
      return std::unexpected(
          MathError{"invalid_recurrence", "A recurrence may reference only its declared earlier terms."});
  }
  // `count` travels by reference and so covers the whole tree, while `depth` grows only along the
  // current path.
  for (const Expr* child : children(node)) LUMARO_CHECK(inspect(*child, depth + 1, count, index, earlier, constant));
  return {};
}

// Adds to what the set already holds, so the parameters of several trees can be gathered into one
// set.
void collect_parameters(const Expr& node, std::set<std::string>& into) {
  if (const auto* p = std::get_if<Expr::Parameter>(&node)) into.insert(p->id);
  for (const Expr* child : children(node)) collect_parameters(*child, into);
}

std::set<std::string> parameters(const Expr& node) {
  std::set<std::string> out;
  collect_parameters(node, out);
  return out;
}

namespace {

// Appends to a single buffer through the whole recursion, so no intermediate strings are joined at
// each level.
void latex_into(std::string& out, const Expr& node, std::string_view index, std::string_view name) {
  // There is no catch-all here, so a kind added to the variant fails to compile until it has a
  // printed form.
  std::visit(Overloaded{[&](const Expr::Rational& n) { out += n.value.latex(); },
                   [&](const Expr::Index&) { out += index; },
                   [&](const Expr::Parameter& n) {
                     for (char c : n.id) {
                       // A bare underscore would start a subscript in LaTeX, so the id rate_1 is
                       // written as rate\_1.
                       if (c == '_') out += '\\';
                       out += c;
                     }
                   },
                   [&](const Expr::Previous& n) {
                     // With name a, index n and offset 2 this prints a_{n-2}.
                     out += name;
                     out += "_{";
                     out += index;
                     out += '-';
                     out += std::to_string(n.offset);
                     out += '}';
                   },
                   [&](const Expr::Negate& n) {
                     // The brackets keep the sign over the whole operand: negating a product or a
                     // power can't be misread as negating its first factor.
                     out += "-\\left(";
                     latex_into(out, *n.value, index, name);
                     out += "\\right)";
                   },
                   [&](const Expr::Add& n) {
                     out += "\\left(";
                     latex_into(out, *n.left, index, name);
                     out += '+';
                     latex_into(out, *n.right, index, name);
                     out += "\\right)";
                   },
                   [&](const Expr::Multiply& n) {
                     // A product needs no brackets of its own around a sum, because the Add case
                     // brings them: (n+1) times 2 prints as \left(n+1\right)\cdot 2.
                     latex_into(out, *n.left, index, name);
                     out += "\\cdot ";
                     latex_into(out, *n.right, index, name);
                   },
                   [&](const Expr::Divide& n) {
                     // The braces of \frac already group both operands, so nothing more is added
                     // for the fraction.
                     out += "\\frac{";
                     latex_into(out, *n.left, index, name);
                     out += "}{";
                     latex_into(out, *n.right, index, name);
                     out += '}';
                   },
                   [&](const Expr::IntegerPower& n) {
                     // Bracketing the base keeps a negative or compound base whole under the
                     // exponent. The exponent is grouped by its braces.
                     out += "\\left(";
                     latex_into(out, *n.base, index, name);
                     out += "\\right)^{";
                     latex_into(out, *n.exponent, index, name);
                     out += '}';
                   }},
             static_cast<const ExprBase&>(node));
}

}  // namespace

std::string latex(const Expr& node, std::string_view index, std::string_view name) {
  std::string out;
  latex_into(out, node, index, name);
  return out;
}

// Writes the shape that read_node accepts: "kind" plus exactly the members of that kind. The two
// have to be changed together.
json::Value to_json(const Expr& node) {
  json::Value out = json::Value::object();
  out["kind"] = std::string(node.kind());
  // The last lambda takes Add, Multiply and Divide, which share the member names left and right. A
  // new kind without those members won't compile here. "value" holds a number for a rational but a
  // nested expression for a negation.
  std::visit(Overloaded{[&](const Expr::Rational& n) { out["value"] = n.value.json_value(); },
                   [&](const Expr::Index& n) { out["id"] = n.id; },
                   [&](const Expr::Parameter& n) { out["id"] = n.id; },
                   [&](const Expr::Previous& n) { out["offset"] = n.offset; },
                   [&](const Expr::Negate& n) { out["value"] = to_json(*n.value); },
                   [&](const Expr::IntegerPower& n) {
                     out["base"] = to_json(*n.base);
                     out["exponent"] = to_json(*n.exponent);
                   },
                   [&](const auto& n) {
                     out["left"] = to_json(*n.left);
                     out["right"] = to_json(*n.right);
                   }},
             static_cast<const ExprBase&>(node));
  return out;
}

namespace {

// Far above what a parsed text can nest (the text reader stops at 127
// levels) and far below what the stack can take.
constexpr std::size_t kReaderDepth = 512;

// Declared ahead because `child` and read_node call each other.
json::Result<Expr> read_node(const json::Value& value, std::size_t depth);

// The members of a node besides "kind": exactly `keys`, each once.
json::Status exact_keys(const json::Value& value, std::initializer_list<std::string_view> keys) {
  // The extra one is "kind", which read_node has already found. Object keys are unique, so the
  // right size together with the presence of each key leaves no room for a stranger: an "add" has
  // size 3, made of kind, left and right.
  if (value.size() != keys.size() + 1) return json::fail("a sequence expression holds other members than its kind's");
  for (std::string_view key : keys)
    if (!value.contains(key)) return json::fail("a sequence expression misses the member \"" + std::string(key) + "\"");
  return {};
}

// Dereferences the found position without a test, so exact_keys must have confirmed `key` first.
// The level is raised here, which is why callers pass their own depth unchanged.
json::Result<Expr> child(const json::Value& value, std::string_view key, std::size_t depth) {
  return read_node(value.find(key).value(), depth + 1);
}

json::Result<Expr> read_node(const json::Value& value, std::size_t depth) {
  // Checked on entry, before any recursion. The root is at 0, so depth 512 is the last one read.
  if (depth > kReaderDepth) return json::fail("a sequence expression nests too deeply");
  if (!value.is_object()) return json::fail("a sequence expression must be an object");
  auto kind_at = value.find("kind");
  if (kind_at == value.end() || !kind_at->is_string()) return json::fail("a sequence expression needs its kind");
  // A reference into `value`, not a copy; it relies on the string test just above.
  const auto& kind = kind_at->get_ref<const std::string&>();
  if (kind == "rational") {
    LUMARO_CHECK(exact_keys(value, {"value"}));
    Expr::Rational out;
    // The rational's own reader fills `out.value` and decides which written forms of a number are
    // acceptable.
    LUMARO_CHECK(lumaro::Rational::json_read(value.at("value"), out.value));
    return Expr(std::move(out));
  }
  if (kind == "index" || kind == "parameter") {
    LUMARO_CHECK(exact_keys(value, {"id"}));
    const auto& id = value.at("id");
    if (!id.is_string()) return json::fail("an expression id must be a string");
    // Any string is taken as an id, even an empty one. The spelling and index rules are applied by
    // `inspect`, not by the reader.
    std::string text = id.get<std::string>();
    return kind == "index" ? Expr::index_named(std::move(text)) : Expr::parameter(std::move(text));
  }
  if (kind == "previous") {
    LUMARO_CHECK(exact_keys(value, {"offset"}));
    const auto& offset = value.at("offset");
    // A value built in memory may hold a whole number as signed, so both integer forms are tried.
    // A negative number, or a floating one such as 2.0, falls through to the failure, while 0 is
    // read and left for `inspect` to refuse.
    if (offset.is_number_unsigned()) return Expr::previous(offset.get<std::uint64_t>());
    if (offset.is_number_integer() && offset.get<std::int64_t>() >= 0)
      return Expr::previous(static_cast<std::uint64_t>(offset.get<std::int64_t>()));
    return json::fail("a previous offset must be a nonnegative integer");
  }
  if (kind == "negate") {
    LUMARO_CHECK(exact_keys(value, {"value"}));
    return Expr::negate(LUMARO_TRY(child(value, "value", depth)));
  }
  if (kind == "integerPower") {
    LUMARO_CHECK(exact_keys(value, {"base", "exponent"}));
    // Read into a local before the exponent. As two arguments of one call the order would be
    // unspecified, and so would the choice of error when both operands are bad.
    Expr base = LUMARO_TRY(child(value, "base", depth));
    return Expr::power(std::move(base), LUMARO_TRY(child(value, "exponent", depth)));
  }
  if (kind == "add" || kind == "multiply" || kind == "divide") {
    LUMARO_CHECK(exact_keys(value, {"left", "right"}));
    Expr left = LUMARO_TRY(child(value, "left", depth));
    Expr right = LUMARO_TRY(child(value, "right", depth));
    if (kind == "add") return plus(std::move(left), std::move(right));
    if (kind == "multiply") return times(std::move(left), std::move(right));
    return Expr::divide(std::move(left), std::move(right));
  }
  // Tags are matched exactly, case included, so "Add" ends up here.
  return json::fail("unknown sequence expression kind \"" + kind + "\"");
}

}  // namespace

// The root starts at depth 0; the deeper levels are counted by `child`.
json::Result<Expr> from_json(const json::Value& value) { return read_node(value, 0); }

json::Result<std::vector<Expr>> list_from_json(const json::Value& value) {
  if (!value.is_array()) return json::fail("a list of sequence expressions must be an array");
  std::vector<Expr> out;
  out.reserve(value.size());
  // Each element starts again at depth 0. The first bad element fails the whole list, and those
  // already read are dropped.
  for (const auto& element : value) out.push_back(LUMARO_TRY(from_json(element)));
  return out;
}

}  // namespace lumaro::sequences
