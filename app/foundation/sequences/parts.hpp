// The sequence share of an edit.
//
// Sequence contexts pass through the edit layer untouched; until this topic
// gives them their own record they travel as their JSON values.
#pragma once

#include <vector>

#include "core/json/json.hpp"

namespace lumaro::foundation::sequences {

using SequenceContext = json::Value;

struct SequencePrepared {
  std::vector<SequenceContext> contexts;  // new versions
};

}  // namespace lumaro::foundation::sequences
