// The page commands of the command frame, and the page writers they share.
//
// Collections, review states and readings are versions: a change inserts a new
// row (its ordinal the revision the command produces) and moves the head; a
// write equal to the current version writes nothing. Pictures are stored once
// per notebook and digest. Every function runs inside the caller's
// transaction and opens none of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/error.hpp"
#include "app/model/origin.hpp"
#include "app/page_images/page_images.hpp"
#include "app/pages/records.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {
struct Application;
}

namespace lumaro::store::pages {

inline constexpr std::string_view kImageProfile = "page-image-v1";
inline constexpr std::size_t kMaxPages = 100;
inline constexpr std::size_t kMaxReading = 128'000;
inline constexpr std::size_t kMaxDraftBlock = 1'024;
inline constexpr std::size_t kMaxPassages = 20;

// The notebook's current collection and review state, as records.
app::Result<::lumaro::pages::PageCollection> current_collection(base::Connection& connection,
                                                               std::string_view notebook_id);
app::Result<::lumaro::pages::PageReviewState> current_review(base::Connection& connection,
                                                            std::string_view notebook_id);
// The page version's current reading id, if it has one.
app::Result<std::optional<std::string>> reading_head(base::Connection& connection, std::string_view page_version_id);

// A new collection version when `entries` differ from the current ones.
app::Result<bool> set_collection(base::Connection& connection, std::string_view notebook_id,
                                 std::vector<::lumaro::pages::PageEntry> entries, std::int64_t ordinal);
// A new review state version when `state` (its id aside) differs from the current one.
app::Result<bool> set_review(base::Connection& connection, std::string_view notebook_id,
                             ::lumaro::pages::PageReviewState state, std::int64_t ordinal);

// The asset holding these bytes in the notebook, stored now or found.
app::Result<::lumaro::pages::ImageAsset> save_asset(base::Connection& connection, std::string_view notebook_id,
                                                    const page_images::Bytes& bytes, std::string_view mime,
                                                    std::uint32_t width, std::uint32_t height);

// A new reading of a page version, the child of its current one, made current.
app::Result<::lumaro::pages::PageReading> new_reading(base::Connection& connection, std::string_view notebook_id,
                                                      std::string_view page_version_id, std::string_view text,
                                                      const std::optional<std::string>& extraction_id, bool corrected,
                                                      std::int64_t ordinal);

// The text of each passage, checked against its saved reading (and, with
// `active_only`, against the current collection).
app::Result<std::vector<std::string>> validate_passages(base::Connection& connection, std::string_view notebook_id,
                                                        const std::vector<::lumaro::pages::PagePassage>& passages,
                                                        bool active_only);

// An input origin of accepted mathematics: one of kind "pages" must name a
// collection version of the notebook and hold passages that lie, checked,
// on active pages; other kinds pass.
app::Status check_origin(base::Connection& connection, std::string_view notebook_id, const model::InputOrigin& origin);

// What a page command did: whether anything changed, and the undoable action.
struct Change {
  bool changed = false;
  std::optional<std::string> action;
};

app::Result<Change> mutate(base::Connection& connection, std::string_view kind, std::string_view notebook_id,
                           const json::Value& payload, std::int64_t ordinal,
                           std::optional<page_images::PreparedImage> image);

// The frame's arm for the eight page kinds.
app::Status arm(Application& application);

}  // namespace lumaro::store::pages
