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
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/foundation/records/connected/records.hpp"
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
  // `symbol` must outlive the expansion.
  app::Status enter(std::string_view symbol);
  // Charges one expansion node for every node of `expr`.
  app::Status count(const scalar::Expr& expr);
  // `expr` with `symbol` replaced by `replacement`, charging the replacement's
  // nodes once per occurrence.
  app::Result<scalar::Expr> substitute(const scalar::Expr& expr, const std::string& symbol,
                                       const scalar::Expr& replacement);

  std::vector<ItemRef> used_items;        // in order of first use
  std::vector<json::Value> conditions;    // {"expression", "origins", "relation": "nonzero"}
  std::vector<scalar::Expr> arguments;    // resolved arguments of every call met
  std::set<std::string> used_givens;

 private:
  // Where a node sits: the path of the line's node the walk started from, then
  // the child positions taken since, innermost last. Only a condition makes a
  // Path of it, so the walk itself copies no path.
  struct Trail {
    const Path* start = nullptr;
    const Trail* parent = nullptr;
    std::uint32_t index = 0;
  };
  static Path path_of(const Trail& trail);

  app::Status node();
  // The resolved form of `expr`, in which every reused scalar expansion stands
  // as a placeholder for its stored entry (see stored_).
  app::Result<scalar::Expr> expand(const scalar::Expr& expr, const ItemRef& reference, const Trail& trail);
  // `expr` with every placeholder replaced by a copy of what it stands for.
  scalar::Expr materialize(const scalar::Expr& expr) const;
  // The nodes `expr` has once its placeholders are replaced.
  std::size_t size(const scalar::Expr& expr) const;
  void leave();
  app::Result<std::optional<scalar::Expr>> given(const std::string& symbol);
  void condition(const scalar::Expr& expression, const ItemRef& reference, const Trail& trail);

  // The indexes' keys are short identifiers, hashed inline (FNV-1a): a group
  // at its limits looks one up several times for every definition expanded.
  struct TextHash {
    std::size_t operator()(std::string_view text) const noexcept;
  };
  template <class V>
  using TextMap = std::unordered_map<std::string_view, V, TextHash>;

  static constexpr std::size_t kNotExpanded = static_cast<std::size_t>(-1);
  // A bound symbol: its first binding, whether its definition is being
  // expanded, and its scalar expansion's entry in stored_ once made.
  struct Bound {
    const Binding* binding = nullptr;
    bool entered = false;
    std::size_t expansion = kNotExpanded;
  };
  // The first member with an item id, the snapshot's first item of the group
  // that it names (null when the snapshot has none), and its meaning once read.
  struct Member {
    const ItemRef* reference = nullptr;
    const Item* item = nullptr;
    std::optional<algebra::Meaning> meaning;
  };
  // A definition being expanded, and its symbol's entry (null for a symbol the
  // group binds to nothing, which entered_ holds instead).
  struct Entered {
    std::string_view symbol;
    Bound* bound = nullptr;
  };

  // The meaning of the member `entry` indexes, which names an item, read once.
  app::Result<const algebra::Meaning*> read(Member& entry);
  // The meaning of `item`, read for the first time through `reference`, which
  // is noted as used.
  app::Result<algebra::Meaning> first_read(const Item& item, const ItemRef& reference);
  app::Result<std::optional<Provider>> provider(Bound& bound, const std::string& symbol, bool function);
  app::Status enter(std::string_view symbol, Bound* bound);

  const Snapshot& snapshot_;
  const Scope& scope_;
  const Context& context_;
  algebra::Budget& budget_;
  // The indexes hold views of the snapshot's, group's and read meanings'
  // strings, which outlive the resolver.
  TextMap<Bound> symbols_;   // by symbol id
  TextMap<Member> members_;  // by item id
  // Members read that the index does not hold (a later member with the same
  // item id), by the item found.
  std::unordered_map<const Item*, algebra::Meaning> others_;
  std::vector<Entered> stack_;                            // outermost first
  std::unordered_set<std::string_view, TextHash> entered_;  // unbound entries of stack_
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
