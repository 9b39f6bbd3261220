// The failing move of a wrong step: where a learner's wrong line leaves the
// chain that explains the right step. The terms the learner lost are traced
// back, through the terms each move gathered, to the first move whose work
// they come from; the chain is cut after that move and its parts are marked
// as kept or as where it went wrong (with what the learner wrote instead when
// that is plain).
#pragma once

#include "core/scalar/item.hpp"
#include "core/steps/chain.hpp"

namespace lumaro::steps {

// Yes when the chain was cut and marked; no (chain unchanged) when the lines
// cannot be compared member by member or nothing lost traces to a move.
bool failed(Chain& chain, const ScalarItem& reach, const ScalarItem& learner);

}  // namespace lumaro::steps
