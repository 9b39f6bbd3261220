/*
 * Expands expressions by walking them node by node in expand(), which puts in given values, the
 * values of defining lines and the bodies of called functions. A scalar definition is expanded
 * once into stored_, and trees refer to it through placeholder symbols that materialize() replaces
 * before anything leaves the resolver. The constructor indexes bindings and members, item() and
 * provider() read lines through those indexes, and enter() and leave() bracket each expansion to
 * detect circles. Used items, givens, conditions and arguments accumulate across calls on one
 * resolver, and so does the charge on the shared budget.
 */
#include "app/foundation/connected/operations/resolver.hpp"

#include <algorithm>
#include <charconv>
#include <functional>
#include <utility>

#include "app/foundation/connected/lookups.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::connected::operations {
namespace {

using model::AppError;
using scalar::Expr;

std::string named(const std::string& symbol) { return std::string(algebra::name(symbol)); }

// `expr` with every symbol `symbol` replaced by a copy of `replacement`, which
// is not searched again.
Expr replaced(const Expr& expr, const std::string& symbol, const Expr& replacement) {
  // Returning a value ends the descent at that node. Replacing x by x + 1 in x * 2 therefore gives
  // (x + 1) * 2 and does not meet the new x.
  return algebra::map_expr(expr, [&](const Expr& node) -> std::optional<Expr> {
    const auto* found = std::get_if<Expr::Symbol>(&node);
    if (found != nullptr && found->id == symbol) return replacement;
    return std::nullopt;
  });
}

// Placeholders are symbols whose identity no learner's symbol can have.
constexpr char kPlaceholder = '\x01';

Expr placeholder(std::size_t index) {
  // One marker byte and at most 20 digits of a 64-bit index fit in 24 characters. Index 12 becomes
  // the marker followed by "12", three characters in all.
  char text[24] = {kPlaceholder};
  const char* end = std::to_chars(text + 1, text + sizeof text, index).ptr;
  return Expr::Symbol{std::string(text, static_cast<std::size_t>(end - text))};
}

// Empty means an ordinary node, which callers then treat as itself.
std::optional<std::size_t> placeholder_index(const Expr& e) {
  const auto* symbol = std::get_if<Expr::Symbol>(&e);
  if (symbol == nullptr || symbol->id.empty() || symbol->id.front() != kPlaceholder) return std::nullopt;
  std::size_t index = 0;
  std::from_chars(symbol->id.data() + 1, symbol->id.data() + symbol->id.size(), index);
  return index;
}

const Path kFirst{0};
const Path kSecond{1};

// A placeholder counts as a leaf: symbols inside the stored expansion behind it are not seen.
std::size_t occurrences(const Expr& expr, const std::string& symbol) {
  const auto* found = std::get_if<Expr::Symbol>(&expr);
  std::size_t n = found != nullptr && found->id == symbol ? 1 : 0;
  for (const Expr& c : algebra::children(expr)) n += occurrences(c, symbol);
  return n;
}

}  // namespace

std::size_t Resolver::TextHash::operator()(std::string_view text) const noexcept {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    // The cast keeps bytes of 0x80 and above from being sign-extended where char is signed, which
    // would disturb the upper bits of the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return static_cast<std::size_t>(hash);
}

// Walks from the innermost node outwards, so the positions are collected backwards and appended in
// reverse. From a start of [0], child 1 and then child 2 are collected as 2, 1 and give [0, 1, 2].
// The chain must end in a trail with a start, whose own index is ignored.
Path Resolver::path_of(const Trail& trail) {
  std::vector<std::uint32_t> inner;
  const Trail* at = &trail;
  for (; at->start == nullptr; at = at->parent) inner.push_back(at->index);
  Path out = *at->start;
  out.insert(out.end(), inner.rbegin(), inner.rend());
  return out;
}

Resolver::Resolver(const Snapshot& snapshot, const Scope& scope, const Context& context, algebra::Budget& budget)
    : snapshot_(snapshot), scope_(scope), context_(context), budget_(budget) {
  symbols_.reserve(scope_.bindings.size());
  // try_emplace keeps the first entry for a key, so of two bindings of one symbol, or two members
  // with one item id, the earlier one counts.
  for (const Binding& binding : scope_.bindings) symbols_.try_emplace(binding.symbol_id, Bound{&binding});
  members_.reserve(scope_.members.size());
  used_items.reserve(scope_.members.size());
  // One slot for each binding is enough, since a bound symbol is expanded into stored_ at most
  // once.
  stored_.reserve(scope_.bindings.size());
  for (const ItemRef& reference : scope_.members) members_.try_emplace(reference.item_id, Member{&reference});
  for (const Item& item : snapshot_.items) {
    if (item.scope_id != scope_.scope_id) continue;
    const auto listed = members_.find(item.item_id);
    // The version must match as well as the item id. The null test keeps the first matching item
    // if the snapshot repeats one.
    if (listed != members_.end() && listed->second.item == nullptr && listed->second.reference->version_id == item.id)
      listed->second.item = &item;
  }
}

app::Status Resolver::node() {
  if (core::Result<void> counted = budget_.node(); !counted) return std::unexpected(model::math_error(counted.error()));
  return {};
}

// The index answers only for the exact version it holds; another version of the same item takes
// the slower way through member().
app::Result<const algebra::Meaning*> Resolver::item(const ItemRef& reference) {
  const auto listed = members_.find(reference.item_id);
  if (listed != members_.end() && listed->second.item != nullptr &&
      listed->second.reference->version_id == reference.version_id)
    return read(listed->second);
  // A later member of the same item, or the refusal member() gives.
  const Item* found = LUMARO_TRY(member(snapshot_, scope_, reference));
  if (const auto earlier = others_.find(found); earlier != others_.end()) return &earlier->second;
  algebra::Meaning statement = LUMARO_TRY(first_read(*found, reference));
  // Nodes of an unordered map stay where they are: the pointer holds.
  return &others_.emplace(found, std::move(statement)).first->second;
}

// Only a success is kept. After a failure the entry stays empty and a later call reads the line
// again.
app::Result<const algebra::Meaning*> Resolver::read(Member& entry) {
  if (entry.meaning) return &*entry.meaning;
  app::Result<algebra::Meaning> statement = first_read(*entry.item, *entry.reference);
  if (!statement) return std::unexpected(std::move(statement).error());
  entry.meaning.emplace(std::move(*statement));
  return &*entry.meaning;
}

app::Result<algebra::Meaning> Resolver::first_read(const Item& item, const ItemRef& reference) {
  // A line whose interpretation failed earlier reports that stored diagnostic, and is not noted as
  // used.
  if (item.interpretation_diagnostic) return std::unexpected(*item.interpretation_diagnostic);
  app::Result<algebra::Meaning> statement = connected::meaning(item);
  // Both callers keep the meaning returned, so a line is noted at its first successful read and
  // not again when the kept meaning is reused.
  if (statement) used_items.push_back(reference);
  return statement;
}

app::Result<algebra::Meaning> Resolver::meaning(const ItemRef& reference) {
  // Works on a copy, because the kept meaning must stay as read: other lines expand it again
  // through provider(). The line's own symbol is not entered, so a definition that leads back to
  // itself is refused one round later, when enter() meets the symbol a second time.
  algebra::Meaning statement = *LUMARO_TRY(item(reference));
  return std::visit(
      [&](auto& m) -> app::Result<algebra::Meaning> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, algebra::Meaning::Expression>) {
          m.value = LUMARO_TRY(expr(m.value, reference, kFirst));
        } else if constexpr (std::is_same_v<M, algebra::Meaning::Relation>) {
          m.left = LUMARO_TRY(expr(m.left, reference, kFirst));
          // The left side is resolved first, so its conditions and used items come before those of
          // the right side.
          m.right = LUMARO_TRY(expr(m.right, reference, kSecond));
        } else if constexpr (std::is_same_v<M, algebra::Meaning::FunctionDefinition>) {
          m.body = LUMARO_TRY(expr(m.body, reference, kFirst));
        } else {
          m.value = LUMARO_TRY(expr(m.value, reference, kFirst));
        }
        return algebra::Meaning(std::move(m));
      },
      static_cast<algebra::Meaning::Base&>(statement));
}

// The first entry for the symbol decides. Its value may be a bare rational or an object such as
// {"kind": "rational", "value": ...}; an object of another kind is refused. An empty optional
// means that the context gives no value, which is not an error.
app::Result<std::optional<Expr>> Resolver::given(const std::string& symbol) {
  for (const json::Value& entry : context_.given_values) {
    if (!entry.is_object()) continue;
    const auto id = entry.find("symbolId");
    if (id == entry.end() || !id->is_string() || id->get_ref<const std::string&>() != symbol) continue;
    // Noted before the value is decoded, so asking is what counts as use.
    used_givens.insert(symbol);
    static const json::Value kNull;
    const auto stored = entry.find("value");
    const json::Value* number = stored == entry.end() ? &kNull : &*stored;
    if (number->is_object() && number->contains("kind")) {
      const json::Value& kind = (*number)["kind"];
      if (!kind.is_string() || kind.get_ref<const std::string&>() != "rational")
        return refusal("profile_unavailable",
                       "This algebra procedure requires rational given values. The exact real value remains saved.");
      const auto inner = number->find("value");
      number = inner == number->end() ? &kNull : &*inner;
    }
    json::Result<Rational> value = json::from_value<Rational>(*number);
    if (!value) return invalid_data();
    return std::optional<Expr>(Expr::Rational{std::move(*value)});
  }
  return std::optional<Expr>();
}

void Resolver::condition(const Expr& expression, const ItemRef& reference, const Trail& trail) {
  json::Value nodes = json::Value::array();
  for (const std::uint32_t i : path_of(trail)) nodes.push_back(i);
  json::Value origin = json::Value::object();
  origin["item"] = json::to_value(reference);
  origin["nodePath"] = std::move(nodes);
  json::Value record = json::Value::object();
  // Placeholders mean something only beside stored_, so the record must hold the expression
  // written out in full.
  record["expression"] = materialize(expression).json_value();
  record["origins"] = json::Value::array({std::move(origin)});
  record["relation"] = "nonzero";
  conditions.push_back(std::move(record));
}

// Charges the budget before looking at the node, so each visit costs one even when the node is
// returned unchanged. The result may contain placeholders and must pass through materialize()
// before it is handed out.
app::Result<Expr> Resolver::expand(const Expr& e, const ItemRef& reference, const Trail& trail) {
  LUMARO_CHECK(node());
  if (std::holds_alternative<Expr::Rational>(e)) return e;

  if (const auto* symbol = std::get_if<Expr::Symbol>(&e)) {
    // Given values come before bindings: a symbol with both takes the given value and its defining
    // line is not read for it.
    if (std::optional<Expr> value = LUMARO_TRY(given(symbol->id))) return std::move(*value);
    const auto bound = symbols_.find(symbol->id);
    if (bound == symbols_.end()) return e;  // a free symbol of the group
    // A repeated use costs as much as the copy it stands for, though no copy is made. If the
    // stored value is 2 + 3, the symbol costs one node and the copy three, the same four that the
    // first use cost.
    if (bound->second.expansion != kNotExpanded) {
      Expr copy = placeholder(bound->second.expansion);
      LUMARO_CHECK(count(copy));
      return copy;
    }
    // With an entry in hand, provider() either refuses or returns a scalar definition of this
    // symbol, so the dereference and std::get below cannot fail.
    std::optional<Provider> found = LUMARO_TRY(provider(bound->second, symbol->id, false));
    const auto& definition = std::get<algebra::Meaning::ScalarDefinition>(*found->meaning);
    // The definition's own name, which the resolver keeps, is what the stack
    // views; the node's may belong to a caller's passing expression.
    LUMARO_CHECK(enter(definition.symbol, &bound->second));
    // The path starts afresh at [0] of the defining line, so a condition found here points to that
    // line and not to the one that used the symbol.
    Expr value = LUMARO_TRY(expand(definition.value, *found->item, Trail{&kFirst}));
    leave();
    // Must be taken before value is moved from in the next statement.
    const std::size_t nodes = size(value);
    stored_.push_back(Stored{std::move(value), nodes});
    // Nested definitions have stored their own entries by now, so the index is taken after the
    // push. An entry refers only to earlier ones, which is why materialize() comes to an end.
    bound->second.expansion = stored_.size() - 1;
    return placeholder(stored_.size() - 1);
  }

  if (const auto* call = std::get_if<Expr::Call>(&e)) {
    // The argument is finished before the function is entered, so f(f(x)) is two separate
    // expansions and not a circle.
    Expr argument = LUMARO_TRY(expand(*call->argument, reference, Trail{nullptr, &trail, 0}));
    const Expr plain = materialize(argument);
    arguments.push_back(plain);
    std::optional<Provider> found = LUMARO_TRY(provider(call->function, true));
    const auto* definition = found ? std::get_if<algebra::Meaning::FunctionDefinition>(found->meaning) : nullptr;
    if (definition == nullptr) return refusal("invalid_request", "Choose a function definition.");
    LUMARO_CHECK(enter(definition->function));
    // Marks taken after the argument was resolved and recorded: only entries added by the body are
    // rewritten below, and those of the caller keep their symbols.
    const std::size_t conditions_before = conditions.size();
    const std::size_t arguments_before = arguments.size();
    Expr body = LUMARO_TRY(expand(definition->body, *found->item, Trail{&kFirst}));
    leave();
    // Conditions found in the body speak of the function's parameter. For f(t) = 1 / t called as
    // f(x + 1), the record "t nonzero" becomes "x + 1 nonzero", while its origin still points into
    // the line that defines f.
    for (std::size_t i = conditions_before; i < conditions.size(); ++i) {
      json::Result<Expr> read = json::from_value<Expr>(conditions[i]["expression"]);
      if (!read) return invalid_data();
      conditions[i]["expression"] = replaced(*read, definition->argument, plain).json_value();
    }
    // Calls inside the body recorded their arguments in terms of the parameter too, and these need
    // the same replacement.
    for (std::size_t i = arguments_before; i < arguments.size(); ++i)
      arguments[i] = replaced(arguments[i], definition->argument, plain);
    return substitute(body, definition->argument, argument);
  }

  // The remaining kinds this resolver knows rebuild from resolved children.
  const bool known = std::holds_alternative<Expr::Negate>(e) || std::holds_alternative<Expr::Add>(e) ||
                     std::holds_alternative<Expr::Multiply>(e) || std::holds_alternative<Expr::Divide>(e) ||
                     std::holds_alternative<Expr::IntegerPower>(e);
  if (!known)
    return refusal("profile_unavailable", "This algebra procedure cannot expand the expression kind \"" +
                                              std::string(e.kind()) + "\".");
  const auto kids = algebra::children(e);
  std::vector<Expr> resolved;
  resolved.reserve(kids.size());
  std::uint32_t index = 0;
  for (const Expr& c : kids) {
    // The index is the position among algebra::children, which is what node paths are made of. The
    // new trail points at this frame's trail, which outlives the recursive call.
    resolved.push_back(LUMARO_TRY(expand(c, reference, Trail{nullptr, &trail, index})));
    ++index;
  }

  if (std::holds_alternative<Expr::Negate>(e)) return Expr::Negate{std::move(resolved[0])};
  if (std::holds_alternative<Expr::Add>(e)) return Expr::Add{std::move(resolved)};
  if (std::holds_alternative<Expr::Multiply>(e)) return Expr::Multiply{std::move(resolved)};
  if (std::holds_alternative<Expr::Divide>(e)) {
    // Recorded after the children, so conditions inside the numerator and denominator come first.
    // For 1 / x as the left side of a relation the path is [0, 1]: the left side, then the
    // denominator. A constant denominator is recorded too.
    condition(resolved[1], reference, Trail{nullptr, &trail, 1});
    return Expr::Divide{std::move(resolved[0]), std::move(resolved[1])};
  }
  const auto& power = std::get<Expr::IntegerPower>(e);
  // Zero counts along with negative exponents, so x^0 also requires x to be nonzero. The path is
  // that of the power itself, not of its base.
  if (power.exponent <= 0) condition(resolved[0], reference, trail);
  return Expr::IntegerPower{std::move(resolved[0]), power.exponent};
}

app::Result<std::optional<Resolver::Provider>> Resolver::provider(const std::string& symbol, bool function) {
  const auto bound = symbols_.find(symbol);
  // An unbound scalar is simply free, but a call cannot be expanded without a body, so an unbound
  // function is refused.
  if (bound == symbols_.end()) {
    if (function) return refusal("missing_definition", "Choose a definition for " + named(symbol) + ".");
    return std::optional<Provider>();
  }
  return provider(bound->second, symbol, function);
}

app::Result<std::optional<Resolver::Provider>> Resolver::provider(Bound& bound, const std::string& symbol,
                                                                   bool function) {
  const auto listed = members_.find(bound.binding->provider_item_id);
  if (listed == members_.end())
    return refusal("missing_dependency", "The selected definition of " + named(symbol) + " was removed.");
  Member& entry = listed->second;
  // Without an indexed item, item() is asked instead, and it looks the reference up through
  // member().
  const algebra::Meaning* statement = LUMARO_TRY(entry.item != nullptr ? read(entry) : item(*entry.reference));
  const auto* as_function = std::get_if<algebra::Meaning::FunctionDefinition>(statement);
  const auto* as_scalar = std::get_if<algebra::Meaning::ScalarDefinition>(statement);
  // The binding names only a line, so the line must be seen to define this very symbol, and in the
  // right role: a scalar definition does not serve a call.
  const bool defines = function ? as_function != nullptr && as_function->function == symbol
                                : as_scalar != nullptr && as_scalar->symbol == symbol;
  if (!defines)
    return refusal("missing_dependency", "The selected provider no longer defines " + named(symbol) + ".");
  return std::optional<Provider>(Provider{entry.reference, statement});
}

app::Status Resolver::enter(std::string_view symbol) {
  const auto bound = symbols_.find(symbol);
  return enter(symbol, bound == symbols_.end() ? nullptr : &bound->second);
}

app::Status Resolver::enter(std::string_view symbol, Bound* bound) {
  // For an unbound symbol the test itself inserts it into entered_, and a failed insertion means
  // it was already open.
  const bool again = bound != nullptr ? bound->entered : !entered_.insert(symbol).second;
  // With 100 expansions open the next one is refused, even if it closes no circle, and under the
  // same code.
  if (stack_.size() >= kMaxDefinitionDepth || again) {
    // Takes back the insertion when depth alone was the reason. If the symbol was already open,
    // the entry belongs to an outer expansion and must stay.
    if (bound == nullptr && !again) entered_.erase(symbol);
    return refusal("definition_cycle", "The selected definitions contain a cycle.");
  }
  if (bound != nullptr) bound->entered = true;
  stack_.push_back(Entered{symbol, bound});
  return {};
}

// Must match the latest successful enter(), since it closes whatever is on top of the stack. Once
// closed, the symbol may be expanded again elsewhere without counting as a circle.
void Resolver::leave() {
  const Entered& last = stack_.back();
  if (last.bound != nullptr)
    last.bound->entered = false;
  else
    entered_.erase(last.symbol);
  stack_.pop_back();
}

Expr Resolver::materialize(const Expr& e) const {
  return algebra::map_expr(e, [&](const Expr& node) -> std::optional<Expr> {
    // map_expr does not search a replacement, so the stored value has to be materialized here to
    // reach the placeholders nested in it.
    if (const std::optional<std::size_t> index = placeholder_index(node)) return materialize(stored_[*index].value);
    return std::nullopt;
  });
}

std::size_t Resolver::size(const Expr& e) const {
  // The stored count already includes nested expansions. If b stands for 2 + 3, then b + 1 has 1 +
  // 3 + 1 = 5 nodes, although its tree holds three.
  if (const std::optional<std::size_t> index = placeholder_index(e)) return stored_[*index].nodes;
  std::size_t n = 1;
  for (const Expr& c : algebra::children(e)) n += size(c);
  return n;
}

// The way in for outside callers: what it returns holds no placeholders.
app::Result<Expr> Resolver::expr(const Expr& e, const ItemRef& reference, const Path& path) {
  return materialize(LUMARO_TRY(expand(e, reference, Trail{&path})));
}

app::Status Resolver::count(const Expr& e) {
  if (const std::optional<std::size_t> index = placeholder_index(e)) {
    // Charged one at a time, so the loop stops at the node that exhausts the budget.
    for (std::size_t i = 0; i < stored_[*index].nodes; ++i) LUMARO_CHECK(node());
    return {};
  }
  LUMARO_CHECK(node());
  for (const Expr& c : algebra::children(e)) LUMARO_CHECK(count(c));
  return {};
}

app::Result<Expr> Resolver::substitute(const Expr& e, const std::string& symbol, const Expr& replacement) {
  // The whole charge is made before any copy is built. Putting x + 1, three nodes, into t * t
  // costs six; a parameter that the body does not use costs nothing here.
  const std::size_t n = occurrences(e, symbol);
  for (std::size_t i = 0; i < n; ++i) LUMARO_CHECK(count(replacement));
  return replaced(e, symbol, replacement);
}

}  // namespace lumaro::foundation::connected::operations
