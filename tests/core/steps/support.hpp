// Lines read from school notation for the small-step tests, in the scope "s".
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/notation/notation.hpp"
#include "core/interpret/interpret.hpp"
#include "core/scalar/item.hpp"
#include "core/slips/canon.hpp"
#include "core/steps/chain.hpp"

namespace lumaro::steps::testing {

inline scalar::ScalarItem line(std::string_view text) {
  auto read = scalar::interpret(text, "s");
  EXPECT_TRUE(read.has_value()) << text;
  return read ? read->item : scalar::ScalarItem{};
}
inline scalar::Expr expr(std::string_view text) {
  scalar::ScalarItem item = line(text);
  const auto* e = std::get_if<scalar::ScalarItem::Expression>(&item);
  EXPECT_NE(e, nullptr) << text;
  // Flattened, as the chain search hands members to the strategies.
  return e != nullptr ? slips::flat(e->value) : scalar::Expr{};
}
inline const notation::Notation& pt() { return notation::Notation::portuguese(); }
inline std::string text(const std::optional<Chain>& chain) { return chain ? chain->json_text() : "none"; }

}  // namespace lumaro::steps::testing
