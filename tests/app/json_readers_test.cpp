// The readers of JSON text held to one table of texts (tests/support/json_texts.hpp):
// the general reader, the reader's quick road (json::parse) and the copy
// check's readings without building a value (reads_as_json, plainly_json,
// plain_source) give every text the same verdict, and the same value where
// they give one.
#include "app/store/copy_check/plain_json.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "app/model/notebook.hpp"
#include "core/json/full_reader.hpp"
#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "tests/support/json_texts.hpp"

namespace lumaro::store {
namespace {

TEST(PlainJson, EveryReaderGivesTheTableOfTextsTheGeneralReadersVerdict) {
  std::size_t plain = 0;
  std::size_t handed_on = 0;
  std::size_t sources = 0;
  for (const std::string& text : test::json_texts()) {
    for (const bool refuse : {false, true}) {
      const json::ParseOptions options{.refuse_duplicates = refuse};
      const json::Result<json::Value> quick = json::parse(text, options);
      const json::Result<json::Value> full = json::parse_fully(text, options);
      ASSERT_EQ(quick.has_value(), full.has_value()) << text;
      if (quick) {
        EXPECT_EQ(*quick, *full) << text;
      }
    }
    const json::Result<json::Value> strict = json::parse_fully(text, {.refuse_duplicates = true});
    EXPECT_EQ(reads_as_json(text), strict.has_value()) << text;
    // Plain: the general reader reads it, repeated keys refused or not.
    if (plainly_json(text)) {
      ++plain;
      EXPECT_TRUE(strict) << text;
      EXPECT_TRUE(json::parse_fully(text)) << text;
    } else if (strict) {
      ++handed_on;
    }
    // A source read in place holds what its record's reader reads.
    PlainSource in_place;
    if (plain_source(text, in_place)) {
      ++sources;
      const json::Result<model::SourceRevision> read = json::from_text<model::SourceRevision>(text);
      ASSERT_TRUE(read) << text;
      EXPECT_EQ(read->id, in_place.id) << text;
      ASSERT_EQ(read->parent_id.has_value(), in_place.parent_id.has_value()) << text;
      if (read->parent_id) {
        EXPECT_EQ(*read->parent_id, *in_place.parent_id) << text;
      }
      ASSERT_EQ(read->active_stroke_ids.size(), in_place.active_stroke_ids.size()) << text;
      for (std::size_t k = 0; k < in_place.active_stroke_ids.size(); ++k)
        EXPECT_EQ(read->active_stroke_ids[k], in_place.active_stroke_ids[k]) << text;
    }
  }
  // The table takes each road: texts read plainly, texts the plain reading
  // hands to the general reader, and sources read in place.
  EXPECT_GE(plain, 20u);
  EXPECT_GE(handed_on, 10u);
  EXPECT_GE(sources, 3u);
}

}  // namespace
}  // namespace lumaro::store
