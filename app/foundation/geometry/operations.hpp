// The functions-and-geometry operations, read models and captured views, for
// callers that use several of them.
#pragma once

#include "app/foundation/geometry/operations/capture.hpp"
#include "app/foundation/geometry/operations/curves.hpp"
#include "app/foundation/geometry/operations/evaluation.hpp"
#include "app/foundation/geometry/operations/inputs.hpp"
#include "app/foundation/geometry/operations/operation.hpp"
#include "app/foundation/geometry/operations/read.hpp"
