// The JSON record of a logic syntax node or proof record: every key required, unknown keys
// refused, objects only.
#pragma once

#include "core/json/record.hpp"

#define LUMARO_LOGIC_RECORD(Name, Type, ...) \
  LUMARO_JSON_RECORD(Name, Type, #Type, json::Unknown::Refuse, /*positional=*/false, __VA_ARGS__)
