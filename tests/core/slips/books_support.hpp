// Helpers shared by the rule-book tests: expected node hits whose parts may be
// absent, and expected whole-line hits.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/notation/notation.hpp"
#include "core/slips/build.hpp"
#include "core/slip_kinds/kinds.hpp"
#include "tests/core/slips/support.hpp"

namespace lumaro::slips::testing {

// x^k with a coefficient, as the slip builders write it.
inline Expr t(long c, int k) { return slips::term(q(c), k, "s:x"); }
inline Expr t(long c, long d, int k) { return slips::term(q(c, d), k, "s:x"); }

// One expected node hit; `parts` says whether the record carries them.
struct Node {
  Slip slip;
  Expr wrong;
  Expr right;
  Named values;
  bool parts = false;
  // The pieces in parts when they are not the whole rewrites.
  std::optional<std::pair<Expr, Expr>> pieces = std::nullopt;
};

inline void expect_nodes(const std::vector<Local>& got, const std::vector<Node>& hits) {
  ASSERT_EQ(got.size(), hits.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(id(got[i].slip), id(hits[i].slip)) << i;
    EXPECT_EQ(shape(got[i].wrong), shape(hits[i].wrong)) << i;
    EXPECT_EQ(shape(got[i].right), shape(hits[i].right)) << i;
    EXPECT_EQ(got[i].values, hits[i].values) << i;
    EXPECT_EQ(got[i].parts.has_value(), hits[i].parts) << i;
    if (got[i].parts && hits[i].parts) {
      ASSERT_EQ(got[i].parts->first.size(), 1u) << i;
      ASSERT_EQ(got[i].parts->second.size(), 1u) << i;
      const Expr& wrong = hits[i].pieces ? hits[i].pieces->first : got[i].wrong;
      const Expr& right = hits[i].pieces ? hits[i].pieces->second : got[i].right;
      EXPECT_EQ(shape(got[i].parts->first[0]), shape(wrong)) << i;
      EXPECT_EQ(shape(got[i].parts->second[0]), shape(right)) << i;
    }
  }
}

// One expected whole-line hit.
struct Line {
  Slip slip;
  ScalarItem wrong;
  ScalarItem right;
  std::optional<std::string> text;
  Named values;
};

inline void expect_lines(const std::vector<Found>& got, const std::vector<Line>& hits) {
  ASSERT_EQ(got.size(), hits.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(id(got[i].slip), id(hits[i].slip)) << i;
    EXPECT_EQ(shape(got[i].wrong), shape(hits[i].wrong)) << i;
    EXPECT_EQ(shape(got[i].right), shape(hits[i].right)) << i;
    EXPECT_EQ(got[i].text, hits[i].text) << i;
    EXPECT_EQ(got[i].values, hits[i].values) << i;
  }
}

inline const notation::Notation& pt() { return notation::Notation::portuguese(); }
inline const notation::Notation& en() { return notation::Notation::of("en"); }

}  // namespace lumaro::slips::testing
