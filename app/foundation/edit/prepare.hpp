// The one entry of every edit of a notebook's mathematical document.
//
// The service calls `prepare` off the store lock, on a blocking worker, with
// the command's name (the action), its JSON arguments and a Snapshot the store
// built. It routes the edit to the preparer that owns it (a topic foundation,
// or the base edits), runs that on its own copy of the snapshot, lets the
// topic foundations follow the change, and answers the Prepared for the store
// to commit, or one failure. It reads no database and writes nothing.
//
// The base edits (`prepare_base`) keep the general document edits: reviews of
// transcribed lines and their acceptance, removing and reordering items,
// changing an item's context, and adding and removing working steps. They hand
// edits of shared algebra groups and of proofs on to those foundations first,
// refuse an edit prepared against another document version, derive the next
// document version, and keep the document within 100 items and 100 steps.
//
// A foundation that is not part of this build answers its edits as an
// unknown command, like the store's frame does for a kind it cannot apply.
#pragma once

#include <string_view>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation {

enum class Owner { Data, Probability, Counting, Integers, Sequences, Geometry, Base };

// Which preparer owns an edit; the first route that holds decides.
Owner route(std::string_view action, const json::Value& arguments, const Snapshot& snapshot);

app::Result<Prepared> prepare(std::string_view action, const json::Value& arguments, Snapshot snapshot);

// The topic items linked to shared groups follow the change: each topic
// rebinds its items to a group's new version, or marks those whose group the
// change removed.
app::Status follow(const Snapshot& snapshot, Prepared& prepared);

app::Result<Prepared> prepare_base(std::string_view action, const json::Value& arguments, Snapshot snapshot);

}  // namespace lumaro::foundation
