// Tables of exact results for the function engine's tests: each row names a
// case, holds what the engine gave and what it should have given (a tree, or a
// refusal with its code and message).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/record.hpp"
#include "tests/core/functions/trees.hpp"

namespace lumaro::functions::exact_rows {

using expression::Expr;

struct Row {
  std::string name;
  core::Result<Expr> got;
  core::Result<Expr> wanted;
};

inline std::unexpected<MathError> refusal(std::string_view code, std::string message) {
  return std::unexpected(MathError{code, std::move(message)});
}

inline std::string shown(const core::Result<Expr>& got) {
  return got ? json::to_text(*got) : std::string(got.error().code) + ": " + got.error().message;
}

inline void expect_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    if (!row.wanted) {
      ASSERT_FALSE(row.got) << row.name << " gave " << shown(row.got);
      EXPECT_EQ(row.got.error(), row.wanted.error()) << row.name;
      continue;
    }
    ASSERT_TRUE(row.got) << row.name << ": " << shown(row.got);
    EXPECT_EQ(*row.got, *row.wanted) << row.name << " gave " << json::to_text(*row.got);
  }
}

}  // namespace lumaro::functions::exact_rows
