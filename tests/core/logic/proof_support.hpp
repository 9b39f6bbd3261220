// Builders of proof inputs for the proof checker's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/logic/kernel/proof.hpp"
#include "core/logic/syntax/parser.hpp"
#include "tests/core/logic/support.hpp"

namespace lumaro::logic::testing {

using kernel::Block;
using kernel::BlockKind;
using kernel::Citation;
using kernel::Entry;
using kernel::Line;
using kernel::ProofInput;

// A formula over the example signature; `parameters` maps display names to ids.
inline syntax::Formula F(std::string_view text, const syntax::ParameterNames& parameters = {},
                         std::string_view prefix = "t") {
  // Binder ids restart at b0 with each parse, so two quantified formulas built with the default
  // prefix both use t:b0. Pass different prefixes where their binders must differ.
  auto f = syntax::parse(text, example_signature(), parameters, prefix);
  // EXPECT is used because ASSERT needs a function returning void. The failure is recorded and the
  // test goes on with a default formula, without dereferencing an empty result.
  EXPECT_TRUE(f.has_value()) << text << ": " << (f ? "" : f.error().message);
  return f ? std::move(*f) : syntax::Formula{};
}

inline Citation premise(std::string id) { return Citation::Premise{std::move(id)}; }
// The id is that of the block which makes the assumption; step takes a line's id, and premise a
// key of the premises map.
inline Citation assumption(std::string id) { return Citation::Assumption{std::move(id)}; }
inline Citation step(std::string id) { return Citation::Step{std::move(id)}; }

inline Entry line(std::string id, std::optional<syntax::Formula> formula, std::string rule,
                  std::vector<Citation> citations = {}, std::vector<kernel::Subproof> subproofs = {},
                  json::Value arguments = json::Value::object()) {
  Line l;
  l.id = std::move(id);
  l.formula = std::move(formula);
  l.rule = std::move(rule);
  // The version is fixed at 1; a test that needs another has to change it in the finished entry.
  l.ruleVersion = 1;
  l.citations = std::move(citations);
  l.subproofs = std::move(subproofs);
  l.arguments = std::move(arguments);
  return kernel::entry::LineEntry{std::move(l)};
}

inline Block block(std::string id, BlockKind kind, std::vector<Entry> entries,
                   std::optional<syntax::Formula> assumption = std::nullopt,
                   std::optional<kernel::Parameter> parameter = std::nullopt) {
  // Initialisation is positional and follows the members of Block, where entries come last,
  // although this function takes them third.
  return Block{std::move(id), kind, std::move(assumption), std::move(parameter), std::move(entries)};
}

inline Entry child(Block b) { return kernel::entry::BlockEntry{std::move(b)}; }

inline ProofInput proof(std::vector<std::pair<std::string, syntax::Formula>> premises, std::vector<Entry> entries,
                        std::optional<syntax::Formula> goal = std::nullopt,
                        std::optional<std::string> goal_step = std::nullopt) {
  ProofInput input;
  input.signature = example_signature();
  // The vector was passed by value, so its formulas can be moved out. The order of the pairs is
  // lost, since premises are kept in id order.
  for (auto& [id, f] : premises) input.premises.emplace(id, std::move(f));
  input.goal = std::move(goal);
  input.root = block("root", BlockKind::Root, std::move(entries));
  input.goalStepId = std::move(goal_step);
  return input;
}

}  // namespace lumaro::logic::testing
