// The sequence share of a snapshot and of an edit.
#pragma once

#include <vector>

#include "app/foundation/records/sequences/context.hpp"

namespace lumaro::foundation::sequences {

struct SequencePrepared {
  std::vector<SequenceContext> contexts;  // new versions
};

}  // namespace lumaro::foundation::sequences
