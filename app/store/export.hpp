// What export_notebook reads of one notebook, refusing what it refuses.
#pragma once

#include <string_view>

#include "app/base/connection.hpp"
#include "core/json/json.hpp"
#include "app/model/error.hpp"

namespace lumaro::store {

// Reads the notebook as export_notebook does: its row, its draft, the store
// core's typed records (each read as its record) and each store module's
// members. With `out` the export's answer is built into it; without, the
// core's records are read and dropped (the copy check asks only whether the
// export reads: a notebook of thousands of strokes holds millions of stroke
// ids across its source revisions, and building them was half of a first
// opening). The modules' members, small beside them, are built either way.
app::Status read_export(base::Connection& db, std::string_view notebook_id, json::Value* out);

}  // namespace lumaro::store
