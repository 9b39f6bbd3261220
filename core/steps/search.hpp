// The entry of the small-step chains: which strategy explains a right step
// between two lines, tried in a fixed order with no scoring. The same
// operation on both members comes first; otherwise the one member that changed
// is worked in order of operations when it holds no letter, or explained by
// the strategy that matches the step's name (factorised, expanded, collected,
// split). A chain is answered only with one to six moves, the last showing a
// line.
#pragma once

#include <optional>
#include <string_view>

#include "core/notation/notation.hpp"
#include "core/scalar/item.hpp"
#include "core/steps/chain.hpp"

namespace lumaro::steps {

// `letter` is the symbol id solved for ("s:x"), or empty: then the one symbol
// both lines mention, when there is exactly one, is used.
std::optional<Chain> chain_in(const ScalarItem& previous, const ScalarItem& next, std::string_view letter,
                              const notation::Notation& notation);

}  // namespace lumaro::steps
