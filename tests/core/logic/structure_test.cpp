// Proof structure validation: limits, identities, shapes and fresh local objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logic/kernel/structure.hpp"
#include "tests/core/logic/proof_support.hpp"

namespace lumaro::logic::kernel::structure_tests {
namespace {

using namespace lumaro::logic::testing;

// Proof inputs are built in memory and passed to validate_proof_structure, and the tests check
// which are accepted and which error code and message the others get. Limits are probed on both
// sides of their boundary, while malformed identities, shapes and local objects are gathered in
// one table of cases. Several inputs carry two faults at once, which fixes the order in which the
// validator looks at them. Refusals mostly go through the expect helper, which compares code and
// message exactly, so the wording of a message is part of what is tested.
constexpr const char* kBlocks = "Use at most 16 blocks and eight nesting levels.";
constexpr const char* kFresh = "Give each local object a fresh name and identity.";
constexpr const char* kShape = "The block's assumption and local object must match its kind.";

// The ASSERT leaves only this helper, before error() is read from a status that holds none. The
// calling test goes on, so the label is what tells one failing case from another.
void expect(const ProofInput& input, std::string_view code, std::string_view message, std::string_view label) {
  const Status st = validate_proof_structure(input);
  ASSERT_FALSE(st.has_value()) << label;
  EXPECT_EQ(st.error().code, code) << label;
  EXPECT_EQ(st.error().message, message) << label;
}

// An arbitrary block carries a local object and no assumption, hence the nullopt. The first string
// is the block's identity, the second the local object's identity and the third its display name;
// swapping them still compiles.
Block arbitrary(std::string id, std::string pid, std::string name, std::vector<Entry> entries = {}) {
  return block(std::move(id), BlockKind::Arbitrary, std::move(entries), std::nullopt,
               Parameter{std::move(pid), std::move(name)});
}

TEST(LogicStructure, WellFormedProofsPass) {
  // The smallest accepted input has no premises, no entries and no goal.
  EXPECT_TRUE(validate_proof_structure(proof({}, {})).has_value());
  // Lines with no formula, unknown rules and dangling citations are the checker's business.
  EXPECT_TRUE(validate_proof_structure(proof({{"p1", F("Q")}}, {line("l1", std::nullopt, "nonsense", {step("zz")})},
                                             F("Q"), "nowhere"))
                  .has_value());
  // A parameter id may equal a line id; display names of a letter and a digit pass.
  EXPECT_TRUE(validate_proof_structure(proof({}, {line("a1", F("Q"), "r"), child(arbitrary("b", "a1", "a1"))})).has_value());
}

TEST(LogicStructure, PremiseLimitAndFormulaValidation) {
  std::vector<std::pair<std::string, syntax::Formula>> premises;
  // The ids run from p100 to p115, so the premises are distinct and their number is the only thing
  // being tested.
  for (int i = 0; i < 16; ++i) premises.emplace_back("p" + std::to_string(100 + i), F("Q"));
  EXPECT_TRUE(validate_proof_structure(proof(premises, {})).has_value());
  premises.emplace_back("p999", F("Q"));
  expect(proof(premises, {}), "logic_limit", "An argument admits at most 16 root premises.", "17 premises");
  // This input has two faults, 17 premises and a symbol declared twice. The premise message must
  // not be the one reported, so the signature is judged before the premises are counted.
  ProofInput bad_signature = proof(premises, {});
  bad_signature.signature.push_back(bad_signature.signature[0]);
  EXPECT_NE(validate_proof_structure(bad_signature).error().message, "An argument admits at most 16 root premises.");
  // A premise or goal naming a proof parameter is refused by formula validation.
  const ProofInput with_parameter = proof({{"p1", F("P(a)", {{"a", "a1"}})}}, {});
  // The second argument of F maps the name a to the parameter identity a1. Such a formula can be
  // parsed, but no local object is in scope for a premise or a goal.
  EXPECT_FALSE(validate_proof_structure(with_parameter).has_value());
  const ProofInput goal_parameter = proof({}, {}, F("P(a)", {{"a", "a1"}}));
  EXPECT_FALSE(validate_proof_structure(goal_parameter).has_value());
}

TEST(LogicStructure, BlockAndLineLimits) {
  // Sixteen sibling blocks pass, so the root block that holds them does not count towards the
  // limit.
  std::vector<Entry> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back(child(block("b" + std::to_string(i), BlockKind::Assumption, {}, F("Q"))));
  EXPECT_TRUE(validate_proof_structure(proof({}, sixteen)).has_value());
  // The extra block also has an empty id and the wrong kind. The limit is still what gets
  // reported, so blocks are counted before their identity or shape is checked.
  sixteen.push_back(child(block("", BlockKind::Root, {})));
  expect(proof({}, sixteen), "logic_limit", kBlocks, "17th block");

  // Builds the nest from the inside out: the deepest block is made first and then wrapped until d1
  // is outermost. chain(3) gives d1 holding d2 holding d3.
  const auto chain = [](int depth) {
    Block inner = block("d" + std::to_string(depth), BlockKind::Assumption, {}, F("Q"));
    for (int i = depth - 1; i >= 1; --i)
      inner = block("d" + std::to_string(i), BlockKind::Assumption, {child(std::move(inner))}, F("Q"));
    return inner;
  };
  EXPECT_TRUE(validate_proof_structure(proof({}, {child(chain(8))})).has_value());
  // Nine blocks are well under the limit of sixteen, so only the nesting depth can cause this
  // refusal.
  expect(proof({}, {child(chain(9))}), "logic_limit", kBlocks, "depth 9");

  std::vector<Entry> lines;
  // The lines l0 to l99 are exactly one hundred, the largest number accepted.
  for (int i = 0; i < 100; ++i) lines.push_back(line("l" + std::to_string(i), F("Q"), "r"));
  EXPECT_TRUE(validate_proof_structure(proof({}, lines)).has_value());
  lines.push_back(line("l0", F("Q"), "r"));  // counted before its id is looked at
  expect(proof({}, lines), "logic_limit", "The proof admits at most 100 lines.", "101 lines");
}

TEST(LogicStructure, IdentitiesShapesAndFreshness) {
  struct Case {
    const char* label;
    ProofInput input;
    const char* code;
    const char* message;
  };
  std::vector<Case> cases;
  // Lines and blocks share one set of identities. The entry that comes second is the one refused,
  // and its type picks the message: a line here, a block in the next case.
  cases.push_back({"line reuses block id",
                   proof({}, {child(block("b1", BlockKind::Assumption, {}, F("Q"))), line("b1", F("Q"), "r")}),
                   "invalid_proof", "A line cannot occur twice in the proof."});
  cases.push_back({"block reuses line id",
                   proof({}, {line("l1", F("Q"), "r"), child(block("l1", BlockKind::Assumption, {}, F("Q")))}),
                   "invalid_proof", "Proof entries need unique identities."});
  // The root block's own id belongs to the same set, so a line cannot take it.
  cases.push_back({"line reuses root id", proof({}, {line("root", F("Q"), "r")}), "invalid_proof",
                   "A line cannot occur twice in the proof."});
  // An empty id is reported with the same message as a repeated one, for lines here and for blocks
  // in the case below.
  cases.push_back({"empty line id", proof({}, {line("", F("Q"), "r")}), "invalid_proof",
                   "A line cannot occur twice in the proof."});
  cases.push_back({"empty block id", proof({}, {child(block("", BlockKind::Assumption, {}, F("Q")))}), "invalid_proof",
                   "Proof entries need unique identities."});
  // The proof helper takes only the root's entries, so the kind and assumption of the root have to
  // be changed afterwards.
  ProofInput assumption_root = proof({}, {});
  assumption_root.root.kind = BlockKind::Assumption;
  assumption_root.root.assumption = F("Q");
  cases.push_back({"assumption root", assumption_root, "invalid_block", kShape});
  // The Root kind is accepted for the outermost block only.
  cases.push_back({"nested root", proof({}, {child(block("b", BlockKind::Root, {}))}), "invalid_block", kShape});
  cases.push_back({"assumption with parameter",
                   proof({}, {child(block("b", BlockKind::Assumption, {}, F("Q"), Parameter{"a1", "a"}))}),
                   "invalid_block", kShape});
  // The local object alone would be right for this kind. It is the added assumption that breaks
  // the shape.
  cases.push_back({"arbitrary with assumption",
                   proof({}, {child(block("b", BlockKind::Arbitrary, {}, F("Q"), Parameter{"a1", "a"}))}),
                   "invalid_block", kShape});
  cases.push_back({"existential without parameter",
                   proof({}, {child(block("b", BlockKind::Existential, {}, F("Q")))}), "invalid_block", kShape});
  // The two blocks stand side by side and neither encloses the other. The name is refused all the
  // same, so freshness covers the whole proof and not just the enclosing blocks.
  cases.push_back({"sibling names clash",
                   proof({}, {child(arbitrary("b1", "a1", "a")), child(arbitrary("b2", "a2", "a"))}),
                   "parameter_not_fresh", kFresh});
  // Here the names differ and the identity repeats, so each of the two must be fresh by itself.
  cases.push_back({"sibling ids clash",
                   proof({}, {child(arbitrary("b1", "a1", "a")), child(arbitrary("b2", "a1", "b"))}),
                   "parameter_not_fresh", kFresh});
  // Declared symbols count as taken too: this case reuses a symbol's name, the next one a symbol's
  // identity under an unused name.
  cases.push_back({"predicate name", proof({}, {child(arbitrary("b1", "a1", "P"))}), "parameter_not_fresh", kFresh});
  cases.push_back({"constant id", proof({}, {child(arbitrary("b1", "sc", "a"))}), "parameter_not_fresh", kFresh});
  cases.push_back({"empty id", proof({}, {child(arbitrary("b1", "", "a"))}), "parameter_not_fresh", kFresh});
  // The display name must also be a proper identifier. A leading digit, an empty name and 33
  // characters each fail, with the same message as a clash.
  cases.push_back({"digit first", proof({}, {child(arbitrary("b1", "a1", "1a"))}), "parameter_not_fresh", kFresh});
  cases.push_back({"empty name", proof({}, {child(arbitrary("b1", "a1", ""))}), "parameter_not_fresh", kFresh});
  cases.push_back({"33 characters", proof({}, {child(arbitrary("b1", "a1", std::string(33, 'a')))}),
                   "parameter_not_fresh", kFresh});
  // The first failure in document order wins.
  cases.push_back({"document order",
                   proof({}, {child(block("b1", BlockKind::Assumption, {line("x", F("Q"), "r"), line("x", F("Q"), "r")},
                                          F("Q"))),
                              child(block("b2", BlockKind::Root, {}))}),
                   "invalid_proof", "A line cannot occur twice in the proof."});
  // The table runs only after it is fully built, and a failing case does not keep the later ones
  // from running.
  for (const Case& c : cases) expect(c.input, c.code, c.message, c.label);
}

}  // namespace
}  // namespace lumaro::logic::kernel::structure_tests
