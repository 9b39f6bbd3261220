// Proof input records: strict JSON forms, defaults and round trips.
#include <gtest/gtest.h>

#include <string>

#include "core/json/json.hpp"
#include "core/json/record.hpp"
#include "core/logic/kernel/proof.hpp"
#include "tests/core/logic/support.hpp"

namespace lumaro::logic::kernel::proof_records_tests {
namespace {

using testing::J;

// Reads proof lines, citations, blocks and whole inputs from JSON and writes them back, pinning
// which keys may be left out and what fills them. Reading accepts keys in any order, while the
// text writer uses one fixed order and includes the optional keys, so a default shows up in the
// output. The readers check the shape of a record and not whether its proof makes sense: an
// arbitrary rule name such as r is accepted.
TEST(LogicProofRecords, AMinimalLineReadsWithDefaultsAndWritesEveryKey) {
  const auto line = read_line(J(R"({"rule":"premise","ruleVersion":1,"id":"l1"})"));
  ASSERT_TRUE(line.has_value()) << line.error().message;
  EXPECT_FALSE(line->formula.has_value());
  EXPECT_TRUE(line->citations.empty());
  EXPECT_TRUE(line->subproofs.empty());
  EXPECT_EQ(json::write(line->arguments), "{}");
  EXPECT_EQ(json::to_text(*line),
            R"({"id":"l1","formula":null,"rule":"premise","ruleVersion":1,"citations":[],"subproofs":[],"arguments":{}})");
  // Arguments keep whatever was given, null included.
  const auto with_null = read_line(J(R"({"id":"l1","rule":"r","ruleVersion":0,"arguments":null})"));
  // A missing arguments key becomes an empty object, but an explicit null stays null, so the two
  // remain distinguishable. The same record shows that rule version 0 is readable.
  ASSERT_TRUE(with_null.has_value());
  EXPECT_TRUE(with_null->arguments.is_null());
}

TEST(LogicProofRecords, AProofInputRoundTripsThroughValueAndText) {
  // The keys stand in the writer's own order, which is what lets the output be compared with this
  // string character by character. Step l0 is cited but appears nowhere as a line: reading does
  // not resolve references.
  const std::string text =
      R"({"signature":[{"id":"sP","name":"P","role":"predicate","arity":1}],)"
      R"("premises":{"p1":{"kind":"truth"},"p2":{"kind":"falsity"}},"goal":null,)"
      R"("root":{"id":"r","kind":"root","assumption":null,"parameter":null,"entries":[)"
      R"({"kind":"block","block":{"id":"b1","kind":"existential","assumption":{"kind":"truth"},)"
      R"("parameter":{"id":"a1","displayName":"a"},"entries":[]}},)"
      R"({"kind":"line","line":{"id":"l1","formula":{"kind":"truth"},"rule":"truth_intro","ruleVersion":1,)"
      R"("citations":[{"kind":"premise","id":"p1"},{"kind":"assumption","blockId":"b1"},{"kind":"step","stepId":"l0"}],)"
      R"("subproofs":[{"blockId":"b1","conclusionStepId":"l0"}],"arguments":{"term":[1]}}}]},"goalStepId":"l1"})";
  const auto input = json::from_text<ProofInput>(text);
  ASSERT_TRUE(input.has_value()) << input.error().message;
  EXPECT_EQ(json::to_text(*input), text);
  // The second trip goes through a JSON value and not through text, so both readers and both
  // writers have to agree on the record.
  const auto again = read_proof_input(json::to_value(*input));
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ(json::to_text(*again), text);
  // A copy is deep.
  ProofInput copy = *input;
  // The nested block is reached through a pointer-like member, so a copy that shared it would
  // carry the new id into the original. Entry 0 is the block entry; std::get would throw on the
  // line entry after it.
  std::get<entry::BlockEntry>(copy.root.entries[0]).block->id = "other";
  EXPECT_EQ(json::to_text(*input), text);
}

TEST(LogicProofRecords, PremisesAreKeptInIdOrderAndOptionalKeysDefault) {
  const auto input = read_proof_input(
      J(R"({"signature":[],"premises":{"p2":{"kind":"truth"},"p1":{"kind":"falsity"}},)"
        R"("root":{"id":"r","kind":"root","entries":[]}})"));
  ASSERT_TRUE(input.has_value()) << input.error().message;
  // The input gives p2 first, yet iteration starts at p1, and the writer follows that order.
  EXPECT_EQ(input->premises.begin()->first, "p1");
  EXPECT_EQ(json::to_text(*input),
            R"({"signature":[],"premises":{"p1":{"kind":"falsity"},"p2":{"kind":"truth"}},"goal":null,)"
            R"("root":{"id":"r","kind":"root","assumption":null,"parameter":null,"entries":[]},"goalStepId":null})");
}

TEST(LogicProofRecords, MalformedRecordsAreRefusedWhole) {
  // Rule versions 256 and -1 are refused, while 0 and 1 are read elsewhere in these tests. Leaving
  // out citations or subproofs is allowed, but giving them as null is not.
  const char* const lines[] = {
      R"({"id":"l","rule":"r","ruleVersion":256})",
      R"({"id":"l","rule":"r","ruleVersion":-1})",
      R"({"id":"l","rule":"r","ruleVersion":1.5})",
      R"({"id":"l","rule":"r","ruleVersion":"1"})",
      R"({"id":"l","rule":"r","ruleVersion":1,"citations":null})",
      R"({"id":"l","rule":"r","ruleVersion":1,"subproofs":null})",
      R"({"id":"l","rule":"r","ruleVersion":1,"note":1})",
      R"({"id":"l","ruleVersion":1})",
      R"({"id":"l","rule":"r","ruleVersion":1,"citations":[{"kind":"premise","blockId":"b1"}]})",
      R"({"id":"l","rule":"r","ruleVersion":1,"subproofs":[{"blockId":"b"}]})",
      R"(["l",null,"r",1,[],[],{}])",
  };
  for (const char* text : lines) EXPECT_FALSE(read_line(J(text)).has_value()) << text;
  // Control case: several of the refused lines differ from this one by a single added or changed
  // key, so the refusal can be put down to that key.
  EXPECT_TRUE(read_line(J(R"({"id":"l","rule":"r","ruleVersion":1})")).has_value());

  const char* const citations[] = {
      R"({"kind":"premise","blockId":"b1"})", R"({"kind":"premise","id":"p","stepId":"s"})",
      R"({"kind":"Premise","id":"p"})",       R"({"id":"p"})",
      R"({"kind":"step"})",                   R"("p1")",
  };
  // The kind decides which id key a citation must carry: id for a premise, blockId for an
  // assumption, stepId for a step. A wrong key, an additional one or a capital in the kind is
  // enough to refuse it.
  for (const char* text : citations) EXPECT_FALSE(read_citation(J(text)).has_value()) << text;
  const auto premise = read_citation(J(R"({"id":"p1","kind":"premise"})"));
  ASSERT_TRUE(premise.has_value());
  EXPECT_EQ(std::get<Citation::Premise>(*premise).id, "p1");

  const char* const blocks[] = {
      R"({"id":"b","kind":"Root","entries":[]})",
      R"({"id":"b","kind":"scope","entries":[]})",
      R"({"id":"b","kind":"root"})",
      R"({"id":"b","kind":"root","entries":[{"kind":"line","line":{"id":"l","rule":"r","ruleVersion":1},"note":1}]})",
      R"({"id":"b","kind":"root","entries":[{"kind":"block","block":{"id":"c","kind":"root","entries":[]},"line":{}}]})",
      R"({"id":"b","kind":"root","entries":[{"kind":"block","block":{"id":"c","kind":"arbitrary","parameter":{"id":"a"},"entries":[]}}]})",
  };
  // An entry must hold exactly the member its kind names; a stray key beside it, even an empty
  // line object next to a block, refuses the enclosing block as well.
  for (const char* text : blocks) EXPECT_FALSE(read_block(J(text)).has_value()) << text;
  // A block of kind assumption is read without an assumption, so code that receives a block can't
  // infer one from its kind.
  const auto no_parameter = read_block(J(R"({"id":"b","kind":"assumption","parameter":null,"entries":[]})"));
  ASSERT_TRUE(no_parameter.has_value());
  EXPECT_EQ(json::to_text(*no_parameter), R"({"id":"b","kind":"assumption","assumption":null,"parameter":null,"entries":[]})");

  // Signature and premises may be empty, but root has no default.
  EXPECT_FALSE(read_proof_input(J(R"({"signature":[],"premises":{}})")).has_value());
  // The repeated id is tested from text, where both occurrences are still present for the reader
  // to see.
  EXPECT_FALSE(json::from_text<Line>(R"({"id":"l","id":"m","rule":"r","ruleVersion":1})").has_value());
}

TEST(LogicProofRecords, BlockKindsAndParametersReadFromText) {
  // The argument is JSON text, so the kind needs its own quotation marks inside the raw string; a
  // number or an object is refused just like an unknown word.
  EXPECT_EQ(read_block_kind_text(R"("existential")").value(), BlockKind::Existential);
  EXPECT_EQ(json::to_text(BlockKind::Arbitrary), R"("arbitrary")");
  for (const char* text : {R"("Root")", R"("ROOT")", R"("block")", R"(1)", R"({"root":null})"})
    EXPECT_FALSE(read_block_kind_text(text).has_value()) << text;
  const auto p = read_parameter_text(R"({"displayName":"a","id":"a1"})");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(json::to_text(*p), R"({"id":"a1","displayName":"a"})");
  EXPECT_FALSE(read_parameter_text(R"({"id":"a1"})").has_value());
  EXPECT_FALSE(read_parameter(J(R"({"id":"a1","displayName":"a","name":"b"})")).has_value());
}

}  // namespace
}  // namespace lumaro::logic::kernel::proof_records_tests
