// What a computation on a notebook's own mathematics starts from, read under
// the store and handed to the preparation that runs without it: the notebook
// row, its current source, draft and mathematics revision.
#pragma once

#include <optional>
#include <string>

#include "app/model/editing.hpp"
#include "app/model/math.hpp"
#include "app/model/notebook.hpp"
#include "app/model/origin.hpp"
#include "core/json/json.hpp"
#include "core/rational.hpp"

namespace lumaro::store::v3 {

struct MathContext {
  model::Notebook notebook;  // its revision and current mathematics revision id
  model::SourceRevision source;
  model::DraftVersion draft;
  std::optional<model::MathRevision> mathematics;

  // The parameter of the current mathematics revision (a copy); 1 when the
  // notebook has none yet.
  Rational parameter() const;
};

// The candidate a preparation works from: the payload's `candidateId` when it
// is text; failing that, the candidate an "ink" origin names; otherwise none.
std::optional<std::string> preparation_candidate(const json::Value& payload, const model::InputOrigin& origin);

}  // namespace lumaro::store::v3
