// The review of transcribed lines as first-order formulas, before they join a
// proof: each line of the open review batch read under the signature being
// declared, with its reading and display form or the reader's reason for
// refusing it. Computed afresh on every call; nothing is made or kept.
#pragma once

#include "app/foundation/batch.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::logic {

// {"batchId", "baseDocumentId", "draftVersionId", "items", "draftText",
// "segmentation"}; fails only when the payload's "signature" does not make a
// context.
app::Result<json::Value> review(const Batch& batch, const json::Value& payload);

}  // namespace lumaro::foundation::logic
