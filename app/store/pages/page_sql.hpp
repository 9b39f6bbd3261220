// The statements that read a notebook's current page collection and review
// state and move either to a new version, shared by the page commands, the page
// state and the page store's upgrade.
#pragma once

#include <string_view>

namespace lumaro::store::pages::sql {

inline constexpr std::string_view kCollection =
    "SELECT p.data FROM page_collections p JOIN page_collection_heads h ON h.collection_id=p.id "
    "WHERE h.notebook_id=?1";
inline constexpr std::string_view kReviewState =
    "SELECT p.data FROM page_review_state p JOIN page_review_heads h ON h.state_id=p.id WHERE h.notebook_id=?1";
inline constexpr std::string_view kInsertCollection = "INSERT INTO page_collections VALUES(?1,?2,?3,?4)";
inline constexpr std::string_view kMoveCollection =
    "UPDATE page_collection_heads SET collection_id=?1 WHERE notebook_id=?2";
inline constexpr std::string_view kInsertReview = "INSERT INTO page_review_state VALUES(?1,?2,?3,?4)";
inline constexpr std::string_view kMoveReview = "UPDATE page_review_heads SET state_id=?1 WHERE notebook_id=?2";
inline constexpr std::string_view kReadingHead =
    "SELECT reading_id FROM page_reading_heads WHERE page_version_id=?1";

}  // namespace lumaro::store::pages::sql
