// An algebra group carried whole, outside the store: the captured case that a
// guide over a group starts from and computes on at every step.
//
// The case is one JSON object holding one exact group version ("scope"), its
// "context", its member lines ("items", in member order), the chosen "system"
// (or null), the "request" it was captured for ({"item", "scope", "system"}),
// the "documentId" and "sourceRevisionId" of the snapshot it came from, and the
// group's resolved "inputs". Restoring it gives a snapshot holding that group
// alone, so the case computes the same with or without the store. Neither
// operation changes its arguments; `preview_context` below gives the case
// after a guided case's changes.
#pragma once

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::connected {

// The case of the group version `request` names under "scope" (or through
// "system"), with the system its "system" names, which need not be posed over
// that group. Fails as the group lookups do, with "The group context is
// unavailable.", "Choose the captured system.", an unreadable "system"
// ("invalid_data") or the resolution's own failure.
app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& request);

// The snapshot of the case: the group, its context and lines, its system, and
// a document listing just these. A member that does not read as its record is
// "invalid_data"; a "documentId" or "sourceRevisionId" that is not a text is
// "Missing documentId." / "Missing sourceRevisionId.".
app::Result<Snapshot> restore(const json::Value& captured);

// The case after a guided case's changes of domain, given values or
// assumptions ("values", an object with only "domain", "givenValues" and
// "assumptions"): the edit "set_algebra_context" made on the restored case and
// the result captured again, with "values" added. {} gives the case back
// unchanged. Other keys are refused before anything is restored.
app::Result<json::Value> preview_context(const json::Value& captured, const json::Value& values);

}  // namespace lumaro::foundation::connected
