// The shared-symbol resolver: replaces every shared symbol of a group line by
// what the group says it stands for, a given value of the group's context or
// the value of the member line that defines it, and gathers on the way what
// the answer depended on.
//
// One resolver serves one request. Scalar definitions are expanded once and
// copied afterwards; function bodies are expanded at every call, with the
// argument put in. Every node visited and every node of a copy costs one
// expansion node of the caller's budget (1,024 in all), and at most 100
// definitions are expanded inside one another, so however the lines share, the
// work is bounded. A definition that needs itself is refused.
//
// Node paths locate a node inside the meaning of the line it was read from:
// [0] for the expression of an expression or a definition, [0] and [1] for the
// two sides of a relation, then the position among algebra::children at each
// level.
//
// Only rationals, symbols, negation, sums, products, quotients, integer powers
// and calls of the group's functions are resolved; any other node is refused
// with "profile_unavailable".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/foundation/connected/records.hpp"
#include "app/foundation/snapshot.hpp"
#include "core/algebra/meaning.hpp"
#include "core/budget/budget.hpp"

namespace lumaro::foundation::connected::operations {

inline constexpr std::size_t kMaxDefinitionDepth = 100;

using Path = std::vector<std::uint32_t>;

class Resolver {
 public:
  // The snapshot, group version and context must outlive the resolver.
  Resolver(const Snapshot& snapshot, const Scope& scope, const Context& context, algebra::Budget& budget);

  // A defining member and its meaning as read, both kept by the resolver.
  struct Provider {
    const ItemRef* item;
    const algebra::Meaning* meaning;
  };

  // The resolved meaning of one member line.
  app::Result<algebra::Meaning> meaning(const ItemRef& reference);
  // The resolved form of `expr`, read from `reference` at `path`.
  app::Result<scalar::Expr> expr(const scalar::Expr& expr, const ItemRef& reference, const Path& path);

  // A member's meaning, read once and kept by the resolver, noting the member
  // as used.
  app::Result<const algebra::Meaning*> item(const ItemRef& reference);
  // The member that defines `symbol` through the group's bindings; none for a
  // free scalar.
  app::Result<std::optional<Provider>> provider(const std::string& symbol, bool function);
  // Starts the expansion of `symbol`, refusing a circle and a 101st level.
  app::Status enter(const std::string& symbol);
  // Charges one expansion node for every node of `expr`.
  app::Status count(const scalar::Expr& expr);
  // `expr` with `symbol` replaced by `replacement`, charging the replacement's
  // nodes once per occurrence.
  app::Result<scalar::Expr> substitute(const scalar::Expr& expr, const std::string& symbol,
                                       const scalar::Expr& replacement);

  std::vector<ItemRef> used_items;        // in order of first use
  std::vector<json::Value> conditions;    // {"expression", "origins", "relation": "nonzero"}
  std::vector<scalar::Expr> arguments;    // resolved arguments of every call met
  std::vector<std::string> stack;         // definitions being expanded, outermost first
  std::set<std::string> used_givens;
  std::map<std::string, std::size_t> expansions;  // symbol -> its entry in stored_

 private:
  app::Status node();
  // The resolved form of `expr`, in which every reused scalar expansion stands
  // as a placeholder for its stored entry (see stored_).
  app::Result<scalar::Expr> expand(const scalar::Expr& expr, const ItemRef& reference, const Path& path);
  // `expr` with every placeholder replaced by a copy of what it stands for.
  scalar::Expr materialize(const scalar::Expr& expr) const;
  // The nodes `expr` has once its placeholders are replaced.
  std::size_t size(const scalar::Expr& expr) const;
  void leave();
  // The member `reference` names, as member() finds it, looked up through
  // indexes made once so that a long group costs no repeated scans.
  app::Result<const Item*> find(const ItemRef& reference);
  app::Result<std::optional<scalar::Expr>> given(const std::string& symbol);
  void condition(const scalar::Expr& expression, const ItemRef& reference, const Path& path);

  const Snapshot& snapshot_;
  const Scope& scope_;
  const Context& context_;
  algebra::Budget& budget_;
  std::unordered_map<std::string, const Binding*> bindings_;   // by symbol, the first binding
  std::unordered_map<std::string, const ItemRef*> providers_;  // by item id, the first member
  std::unordered_set<std::string> listed_;                     // the members' keys
  std::unordered_map<std::string, const Item*> items_;         // the snapshot's items of the group, by key
  std::unordered_map<std::string, algebra::Meaning> read_;     // members' meanings once read, by key
  std::unordered_set<std::string> used_;                       // keys of used_items
  std::unordered_set<std::string> entered_;                    // the entries of stack
  // Scalar expansions, each kept once. A resolved tree refers to one through a
  // placeholder symbol, so that a chain of definitions inside one another
  // costs work in proportion to its length, not to its square; the answers
  // hold copies.
  struct Stored {
    scalar::Expr value;
    std::size_t nodes = 0;
  };
  std::vector<Stored> stored_;
};

}  // namespace lumaro::foundation::connected::operations
