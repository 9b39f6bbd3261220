// A small group of connected lines for the tests: a snapshot holding one group
// version "gv" of the group "g" with its context "c", and builders for the
// statements of its lines.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/foundation/connected/lookups.hpp"
#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/snapshot.hpp"
#include "core/algebra/rewrite.hpp"

namespace lumaro::foundation::connected::testing {

using scalar::Expr;
using M = algebra::Meaning;

inline Expr num(std::int64_t n) { return Expr::Rational{algebra::rational(n)}; }
// The names of a group carry the prefix g:, so sym("a") is g:a. call uses the same prefix for
// functions, which is why reading f and calling f concern one symbol.
inline Expr sym(const std::string& name) { return Expr::Symbol{"g:" + name}; }
// The argument of a function belongs to its line: on line A the name x becomes A:bound:x and
// cannot collide with the free symbol g:x.
inline Expr bound(const std::string& item, const std::string& name) { return Expr::Symbol{item + ":bound:" + name}; }
inline Expr add(std::vector<Expr> terms) { return Expr::Add{std::move(terms)}; }
inline Expr divide(Expr n, Expr d) { return Expr::Divide{std::move(n), std::move(d)}; }
inline Expr power(Expr b, std::int32_t e) { return Expr::IntegerPower{std::move(b), e}; }
inline Expr call(const std::string& f, Expr a) { return Expr::Call{"g:" + f, std::move(a)}; }

inline M expression(Expr e) { return M::Expression{std::move(e)}; }
inline M define(const std::string& name, Expr value) { return M::ScalarDefinition{"g:" + name, std::move(value)}; }
// f(x) := body, its argument bound on the line `item`.
inline M function(const std::string& item, const std::string& f, Expr body) {
  // The argument is fixed to the name x. A body reaches it through bound with the same item;
  // sym("x") would read the free g:x instead.
  return M::FunctionDefinition{"g:" + f, item + ":bound:x", std::move(body)};
}

struct Group {
  Snapshot snapshot;

  Group() {
    Scope scope;
    scope.id = "gv";
    scope.scope_id = "g";
    scope.notebook_id = "n";
    scope.title = "Group";
    scope.context_version_id = "c";
    snapshot.connected.scopes.push_back(std::move(scope));
    Context context;
    context.id = "c";
    context.notebook_id = "n";
    // The scope names the context and the context names the group back. Both directions must
    // agree, or the context lookup refuses.
    context.scope_id = "g";
    snapshot.contexts.push_back(std::move(context));
  }

  Scope& scope() { return snapshot.connected.scopes.front(); }
  Context& context() { return snapshot.contexts.edit().front(); }

  // A member line with the item id `item` (version `item` + "v").
  ItemRef line(const std::string& item, const M& meaning) {
    Item line;
    line.id = item + "v";
    line.notebook_id = "n";
    line.item_id = item;
    line.scope_id = "g";
    line.meaning = envelope(meaning);
    snapshot.items.push_back(std::move(line));
    // The local item has been moved from, so its reference is taken from the stored copy.
    scope().members.push_back(snapshot.items.back().reference());
    return scope().members.back();
  }
  void bind(const std::string& name, const std::string& provider) {
    // The provider is stored as given, so a test may bind a symbol before its line exists or to a
    // line outside the group.
    scope().bindings.push_back(Binding{"g:" + name, provider});
  }
  void give(const std::string& name, json::Value value) {
    context().given_values.push_back(json::Value{{"symbolId", "g:" + name}, {"value", std::move(value)}, {"sources", json::Value::array()}});
  }
};

// Both parts are strings: 2 becomes denominator "1" and numerator "2".
inline json::Value rational(std::int64_t n) { return json::Value{{"denominator", "1"}, {"numerator", std::to_string(n)}}; }

}  // namespace lumaro::foundation::connected::testing
