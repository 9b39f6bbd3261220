// Whether a `Specification` record (what is counted) is well formed, before any parameter value
// is known: names and identities, the sizes of its lists, the shape of the
// construction tree, the references from draws to pools and from conditions to
// members, and that every size is a declared parameter or an exact literal.
//
// Validation stops at the first broken rule and answers that rule's failure
// (code "invalid_counting", or the code of `integer` for a literal size it
// refuses); nothing is repaired or collected. The rules are tested in a fixed
// order, so the same specification always gets the same message.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <span>
#include <string>

#include "core/counting/records.hpp"

namespace lumaro::counting {

// The test of one size against a specification's parameters: a declared
// parameter, or a literal that `integer` accepts. Holds a reference to the
// specification.
class SizeCheck {
 public:
  explicit SizeCheck(const Specification& spec) : spec_(&spec) {}
  core::Result<void> operator()(const SizeRef& size) const;

 private:
  const Specification* spec_;
};

// Tests one condition tree against the draw or arrangement it filters. `level`
// is the level of the condition's root; `counter` counts condition nodes and
// may be shared by several conditions.
core::Result<void> validate_pred(const Specification& spec, const Choice& base, const Predicate& condition,
                                 std::size_t level, std::size_t& counter, const SizeCheck& check);
// Tests one member reference against the base of its condition.
core::Result<void> validate_member(std::span<const Pool> pools, const Choice& base, const json::Value& reference);

// Succeeds when a label's byte length is at most 128.
core::Result<void> label(std::size_t length);
// Succeeds when the id is 1 to 128 bytes and not yet in `seen`, and adds it.
core::Result<void> identity(std::set<std::string, std::less<>>& seen, const std::string& id);

}  // namespace lumaro::counting
