// Reading the two kinds of lines this topic keeps in a notebook's document:
// real-function items, each holding one declared real function (possibly
// defined by measuring a construction), and plane-geometry items, each holding
// one object of a plane construction.
//
// An item is told by its meaning's "family", compared as a whole JSON value:
// {"id": "scalar-v1", "version": 3} is a real function, {"id":
// "plane-geometry-v1", "version": 1} a geometry object (3.0 is no version, and
// an extra member makes another family). A function item's payload is its
// FunctionSpec plus "scopeRef" and "measurement"; a geometry item's payload
// holds "label" and "constructor" (and "functionRef" when it stands on a
// function).
//
// Everything here only reads: an item or a snapshot in, a value or the first
// AppError out.
#pragma once

#include <optional>
#include <vector>

#include "app/foundation/records/geometry/records.hpp"
#include "app/foundation/snapshot.hpp"
#include "core/functions/declared.hpp"
#include "core/geometry/object.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::foundation::geometry {

const json::Value& function_family();
const json::Value& geometry_family();

bool is_function(const Item& item);
bool is_geometry(const Item& item);

// The item's meaning "payload" (null when the item has no meaning or the
// meaning no payload).
const json::Value& payload_of(const Item& item);

// The declared function of a real-function item.
app::Result<functions::FunctionSpec> specification(const Item& item);

// The measurement a function is defined by; none for a declared function.
app::Result<std::optional<Measurement>> measurement(const Item& item);

// The construction version the payload's "constructionRef" names (or the
// payload itself, when it has no such member), among the snapshot's versions.
app::Result<const Construction*> construction(const Snapshot& snapshot, const json::Value& payload);

// The geometry object of each member, in member order: its id is the item's
// itemId, its label the payload's "label" text or else the authored text.
app::Result<std::vector<lumaro::geometry::Object>> objects(const Snapshot& snapshot, const Construction& construction);

// A learner's scalar expression as a real-function expression; the notations
// only the step checker reads are refused.
app::Result<Expr> from_scalar(const scalar::Expr& expression);

}  // namespace lumaro::foundation::geometry
