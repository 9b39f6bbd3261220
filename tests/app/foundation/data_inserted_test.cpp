// An inserted row read as the record of raw texts the row interpretation
// takes, and the identities a removal is tested against.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/data/inserted.hpp"
#include "core/data/model/row.hpp"
#include "core/data/model/specification.hpp"
#include "core/json/json.hpp"

namespace lumaro::foundation::data {
namespace {

json::Value Ji(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

std::vector<lumaro::data::Column> inserted_columns() {
  std::vector<lumaro::data::Column> columns(3);
  columns[0].id = "name";
  columns[1].id = "height";
  columns[2].id = "note";
  return columns;
}

TEST(DataInsertedRows, EveryColumnNeedsATextAndOnlyColumnsAreRead) {
  struct Case {
    std::string_view row;
    std::optional<std::vector<std::string>> record;  // none: refused
  };
  const Case cases[] = {
      // Column order, whatever the members' order; extra members ignored.
      {R"({"note": "tall", "extra": 7, "height": "151", "name": "Ana"})",
       std::vector<std::string>{"Ana", "151", "tall"}},
      // Empty texts are texts: what they mean is the interpretation's to say.
      {R"({"name": "", "height": "", "note": ""})", std::vector<std::string>{"", "", ""}},
      {R"({"name": "Ana", "height": 151, "note": "tall"})", std::nullopt},
      {R"({"name": "Ana", "height": null, "note": "tall"})", std::nullopt},
      {R"({"name": "Ana", "height": ["151"], "note": "tall"})", std::nullopt},
      {R"({"name": "Ana", "note": "tall"})", std::nullopt},
      {R"(["Ana", "151", "tall"])", std::nullopt},
      {"null", std::nullopt},
      {R"("Ana")", std::nullopt},
  };
  const std::vector<lumaro::data::Column> columns = inserted_columns();
  for (const Case& c : cases) {
    app::Result<lumaro::data::parsing::Record> read = inserted_record(columns, Ji(c.row));
    if (c.record) {
      ASSERT_TRUE(read.has_value()) << c.row << ": " << read.error().message;
      EXPECT_EQ(*read, *c.record) << c.row;
    } else {
      ASSERT_FALSE(read.has_value()) << c.row;
      EXPECT_EQ(read.error().code, "invalid_request");
      EXPECT_EQ(read.error().message, "Supply all cells for an inserted row.") << c.row;
    }
  }
  // A table without columns asks for nothing.
  EXPECT_EQ(inserted_record({}, Ji("null")), lumaro::data::parsing::Record{});
}

TEST(DataInsertedRows, RowIdentitiesAreSortedOnce) {
  std::vector<lumaro::data::Row> rows(4);
  rows[0].id = "b";
  rows[1].id = "a";
  rows[2].id = "b";
  rows[3].id = "B";
  const auto ids = row_ids(rows);
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.end()), (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_TRUE(row_ids({}).empty());
}

}  // namespace
}  // namespace lumaro::foundation::data
