// Capturing a data item as a self-contained case, and making the records of a
// new dataset version.
//
//   capture        the item with its context, its version, the profile, the
//                  current document and the notebook's source revision;
//   guide_capture  that case with what a guide recomputes from: the row
//                  chunks, the guide's recipe, a row excerpt, the quality
//                  report and, when the guide compares with a probability
//                  model, that model's captured view and the mapping;
//   restore        the snapshot a guide step works on, rebuilt from such a
//                  guide case alone;
//   manifest       checks a table against its specification and cuts it into
//                  content-addressed chunks of 128 rows: a new DataVersion
//                  linked to the previous one (a branch starts a new dataset)
//                  and a fresh DataContext reading it;
//   save_original  the asset that seals an accepted table: the sealed upload
//                  the command names, or a new asset holding the typed or
//                  drafted text, cut into stored chunks of at most 64 KiB.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/snapshot.hpp"
#include "app/model/error.hpp"
#include "core/data/model/row.hpp"
#include "core/data/model/specification.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {

inline constexpr std::size_t kAssetChunkBytes = 65'536;
// The most an operation's answer holds, its captured inputs among it.
inline constexpr std::size_t kMaxRecordBytes = 262'144;

app::Result<json::Value> capture(const Snapshot& snapshot, const json::Value& request);

// `request` as for `capture`, with the optional "recipe" (an empty recipe when
// absent) and "model" (used only when it is an object naming a probability
// item by "item").
app::Result<json::Value> guide_capture(const Snapshot& snapshot, const json::Value& request);
// Fails with "invalid_data" when "item", "context", "dataset",
// "sourceRevisionId" or "localChunks" is missing or unreadable; a saved guide's
// cases, which no longer hold their chunks, cannot be restored.
app::Result<Snapshot> restore(const json::Value& guide_case);

struct Manifest {
  DataVersion version;
  DataContext context;
};

app::Result<Manifest> manifest(std::string_view notebook_id, const lumaro::data::Specification& specification,
                               std::vector<lumaro::data::Row> rows, const DataVersion* previous, RowChunks& chunks,
                               RowTexts& texts, bool branch, std::vector<json::Value> sources);

app::Result<std::string> save_original(const Snapshot& snapshot, const json::Value& payload, Prepared& prepared);

}  // namespace lumaro::foundation::data
