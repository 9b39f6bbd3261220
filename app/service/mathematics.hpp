// The results of mathematics revisions, wherever the service hands them to the
// page or the tutor.
//
// The store's reads never run the engine: they put a revision's cached result
// into what they answer, or nothing. These operations close the gap. Each
// computes the same thing the same way: the workbench's evaluation of the
// revision's expression at its parameter and domain, then the value at its
// evaluation argument. The computation runs on a blocking worker under one of
// the two computation permits (never waiting for one), without the store
// lock; the store lock is taken only to read or write the cache. Once
// computed, a revision's result is cached, so it is computed once in the
// normal course.
#pragma once

#include <optional>
#include <string>

#include "app/model/error.hpp"
#include "app/model/math.hpp"
#include "app/model/view.hpp"
#include "app/runtime/task.hpp"
#include "app/service/service.hpp"
#include "app/store/math/math_context.hpp"

namespace lumaro::service {

// The revision computation on its own: no cache read or write.
Task<app::Result<store::v3::CachedPair>> compute_revision(AppService& service, model::MathRevision revision);

// Fills in the result of the view's current revision when the view has none:
// a computation that fails puts its failure into `computationDiagnostic` and
// the view is answered without a result; a success is cached first.
Task<app::Result<model::NotebookView>> complete_view(AppService& service, model::NotebookView view);

// A revision's result and evaluation, from the cache or computed and cached.
Task<app::Result<store::v3::CachedPair>> computed_revision(AppService& service, model::MathRevision revision);

// The facts of a notebook's revision for the tutor's context: {"state":
// "absent"|"available"|"unavailable", "revisionId", ...}. A failed
// computation is answered as "unavailable" with its "diagnostic".
Task<app::Result<json::Value>> facts_for(AppService& service, std::string notebook_id,
                                         std::optional<std::string> revision_id);

}  // namespace lumaro::service
