/*
 * Checks what a sequence specification accepts, how it is written as LaTeX and how it travels
 * through JSON. Most tests build a valid record with the helpers in support.hpp, break one rule
 * and compare both the failure code and the full message, so the text of a message is part of what
 * is tested. Validation, notation and JSON are exercised separately: notation is also asked of
 * records that validation would refuse. The limits are tested in pairs, the last accepted value
 * beside the first refused one.
 */
#include "core/sequences/specification.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/core/sequences/support.hpp"

namespace lumaro::sequences {
namespace {

using namespace testing;

// The messages are compared for equality by expect_failure, so a change of wording in the
// validator has to be repeated here, down to the punctuation.
constexpr const char* kNames = "Choose distinct sequence/index names and a nonnegative starting index up to 1,000,000,000.";
constexpr const char* kList = "The finite list determines its ending index and holds at most 256 terms.";
constexpr const char* kSeeds = "Supply one to eight consecutive initial terms inside the declared domain.";
constexpr const char* kLast = "The final index must be inside the supported domain and follow the first index.";
constexpr const char* kSize = "Keep the definition within 4,096 nodes and sixteen parameters.";

// Gives count copies of the integer 1, for tests where only the number of terms or seeds matters.
std::vector<Expr> constants(std::size_t count) { return std::vector<Expr>(count, c(1)); }

TEST(SequenceSpecification, NamesAndFirstIndex) {
  struct Case {
    std::string kind, name, index;
    std::int64_t first;
    bool ok;
  };
  // A name of 32 characters passes and one of 33 fails. Names starting with PrevTerm are refused
  // for the sequence and for the index alike, and the check is case-sensitive: PrevTerms fails
  // while Prevterm passes. The name and the index must also differ from each other.
  const Case cases[] = {
      {"sequence", "a", "n", 0, true},
      {"Sequence", "a", "n", 0, false},
      {"seq", "a", "n", 0, false},
      {"sequence", "n", "n", 0, false},
      {"sequence", std::string(32, 'a'), "n", 0, true},
      {"sequence", std::string(33, 'a'), "n", 0, false},
      {"sequence", "_a", "n", 0, false},
      {"sequence", "1a", "n", 0, false},
      {"sequence", "a-b", "n", 0, false},
      {"sequence", "\xC3\xA1", "n", 0, false},
      {"sequence", "a_1", "n", 0, true},
      {"sequence", "PrevTerm", "n", 0, false},
      {"sequence", "a", "PrevTerm2", 0, false},
      {"sequence", "PrevTerms", "n", 0, false},
      {"sequence", "Prevterm", "n", 0, true},
      {"sequence", "a", "n", -1, false},
      {"sequence", "a", "n", 1'000'000'001, false},
      {"sequence", "a", "n", 1'000'000'000, true},
  };
  // Each row starts from a valid explicit record and overwrites the four fields, so a refusal
  // comes from the row and not from the rest of the record.
  for (const Case& t : cases) {
    Specification s = explicit_spec(idx());
    s.kind = t.kind;
    s.name = t.name;
    s.index = t.index;
    s.first = t.first;
    // The body has to follow a renamed index. Otherwise it would still mention n, an undeclared
    // index, and the record would break a second rule.
    if (t.index != "n") std::get<definition::Explicit>(s.definition).body = idx(t.index);
    if (t.ok) {
      EXPECT_TRUE(s.validate().has_value()) << t.name << " " << t.index;
    } else {
      expect_failure(s.validate(), "invalid_sequence", kNames);
    }
  }
}

TEST(SequenceSpecification, Shapes) {
  // The list limit is 256 terms inclusive. terms_spec sets the matching last index, so the length
  // is the only thing wrong with 257.
  EXPECT_TRUE(terms_spec(constants(256)).validate().has_value());
  expect_failure(terms_spec(constants(257)).validate(), "invalid_sequence", kList);
  Specification no_last = terms_spec(constants(3));
  // A finite list has to state its last index, although its length already implies it.
  no_last.last.reset();
  expect_failure(no_last.validate(), "invalid_sequence", kList);
  Specification wrong_last = terms_spec(constants(3));
  // Three terms from index 0 end at 0 + 3 - 1 = 2, so a stated end of 3 contradicts the list.
  wrong_last.last = 3;
  expect_failure(wrong_last.validate(), "invalid_sequence", kList);
  // An empty list is valid and ends one before its first index: 0 + 0 - 1 = -1. The rule that the
  // last index follows the first therefore doesn't apply to it.
  Specification empty = terms_spec({});
  EXPECT_EQ(empty.last, -1);
  EXPECT_TRUE(empty.validate().has_value());
  EXPECT_EQ(empty.notation(), "()_{n=0}^{-1}");
  // The length and the last index agree here, but the second term falls on 1,000,000,001, outside
  // the domain. The failure is about the last index and not about the list.
  expect_failure(terms_spec(constants(2), 1'000'000'000).validate(), "invalid_sequence", kLast);

  expect_failure(recurrence_spec({}, prev(1)).validate(), "invalid_recurrence", kSeeds);
  expect_failure(recurrence_spec(constants(9), prev(1)).validate(), "invalid_recurrence", kSeeds);
  // Eight seeds are the most allowed, and with them a rule may reach back eight terms.
  EXPECT_TRUE(recurrence_spec(constants(8), prev(8)).validate().has_value());
  // Three seeds from index 0 occupy 0, 1 and 2. An end of 1 would cut off the third seed, while an
  // end of 2 is accepted even though the rule then produces no term of its own.
  expect_failure(recurrence_spec(constants(3), prev(1), 0, 1).validate(), "invalid_recurrence", kSeeds);
  EXPECT_TRUE(recurrence_spec(constants(3), prev(1), 0, 2).validate().has_value());
  EXPECT_TRUE(recurrence_spec(constants(3), prev(1), 0).validate().has_value());

  // Equal first and last indices are a valid range of one term; only an end before the start or
  // past 1,000,000,000 is refused.
  EXPECT_TRUE(explicit_spec(idx(), 4, 4).validate().has_value());
  expect_failure(explicit_spec(idx(), 4, 3).validate(), "invalid_sequence", kLast);
  expect_failure(explicit_spec(idx(), 4, 1'000'000'001).validate(), "invalid_sequence", kLast);
}

TEST(SequenceSpecification, ExpressionsAreInspectedInTheirPlaces) {
  // Listed values and seeds stand for fixed terms, so the bound index is refused in both. It is
  // accepted in the rule of an explicit or recurrent sequence.
  expect_failure(terms_spec({c(1), idx()}).validate(), "invalid_index",
                 "Use the declared bound index only in the term rule.");
  expect_failure(recurrence_spec({idx()}, prev(1)).validate(), "invalid_index",
                 "Use the declared bound index only in the term rule.");
  // A seed can't refer to an earlier term, even when the same reference is valid in the body.
  expect_failure(recurrence_spec({prev(1)}, prev(1)).validate(), "invalid_recurrence",
                 "A recurrence may reference only its declared earlier terms.");
  // An explicit definition declares no seeds, so it has no earlier term to refer to.
  expect_failure(explicit_spec(prev(1)).validate(), "invalid_recurrence",
                 "A recurrence may reference only its declared earlier terms.");
  // The number of seeds sets how far back the body may reach: with two seeds, prev(2) is accepted
  // and prev(3) is not. The index may be mixed in freely.
  EXPECT_TRUE(recurrence_spec(constants(2), prev(2) + idx()).validate().has_value());
  expect_failure(recurrence_spec(constants(2), prev(3)).validate(), "invalid_recurrence",
                 "A recurrence may reference only its declared earlier terms.");
}

TEST(SequenceSpecification, DefinitionSize) {
  // Values of 128 nodes each: 32 of them hold exactly 4,096 nodes.
  Expr big = c(1);
  // The loop ends with 64 ones joined by 63 sums, which is 127 nodes; the negation below adds the
  // 128th.
  for (int i = 0; i < 63; ++i) big = std::move(big) + c(1);
  big = -std::move(big);
  std::vector<Expr> values(32, big);
  EXPECT_TRUE(terms_spec(values).validate().has_value());
  // One more single-node value makes 4,097 nodes. The list has only 33 terms, so the length limit
  // can't be what fails.
  values.push_back(c(1));
  expect_failure(terms_spec(values).validate(), "expression_limit", kSize);

  Expr sixteen = par("p0");
  for (int i = 1; i < 16; ++i) sixteen = std::move(sixteen) + par("p" + std::to_string(i));
  EXPECT_TRUE(explicit_spec(sixteen).validate().has_value());
  // p0 to p15 are the sixteen allowed parameters and p16 is one too many. sixteen is moved from
  // here and must not be used afterwards.
  Expr seventeen = std::move(sixteen) + par("p16");
  expect_failure(explicit_spec(seventeen).validate(), "expression_limit", kSize);
  // The limit counts distinct names: 41 uses of k are one parameter.
  Expr many = par("k");
  for (int i = 0; i < 40; ++i) many = std::move(many) * par("k");
  EXPECT_TRUE(explicit_spec(many).validate().has_value());
}

TEST(SequenceSpecification, FirstBrokenRuleIsReported) {
  // The record breaks two rules, a bad name and 300 terms. The name is reported, which fixes the
  // order of the checks.
  Specification s = terms_spec(constants(300));
  s.name = "1a";
  expect_failure(s.validate(), "invalid_sequence", kNames);
}

TEST(SequenceSpecification, Notation) {
  EXPECT_EQ(terms_spec({c(1), c(2), c(3)}).notation(), "(1,\\;2,\\;3)_{n=0}^{2}");
  EXPECT_EQ(explicit_spec(pw(idx(), 2)).notation(), "a_{n}=\\left(n\\right)^{2}");
  // The seeds take indices 1 and 2, so the rule is stated from first + number of seeds = 3.
  EXPECT_EQ(recurrence_spec({c(1), c(1)}, prev(1) + prev(2), 1).notation(),
            "\\begin{gathered}a_{1}=1,\\;a_{2}=1\\\\a_{n}=\\left(a_{n-1}+a_{n-2}\\right)\\quad(n\\ge "
            "3)\\end{gathered}");
}

TEST(SequenceSpecification, NotationOfAnyRecord) {
  // Notation does not validate; indices near the 64-bit ends are written
  // exactly rather than overflowing.
  Specification list = terms_spec({});
  // The extreme value is set after building, because terms_spec computes first + size - 1 and
  // would overflow with it. With no last index stored, notation has to derive the end itself, one
  // below the smallest 64-bit integer.
  list.first = std::numeric_limits<std::int64_t>::min();
  list.last.reset();
  EXPECT_EQ(list.notation(), "()_{n=-9223372036854775808}^{-9223372036854775809}");
  // The second seed and the start of the rule lie one and two past the largest 64-bit integer, so
  // they can't be computed in that type.
  Specification rec = recurrence_spec({c(1), c(2)}, prev(1), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(rec.notation(),
            "\\begin{gathered}a_{9223372036854775807}=1,\\;a_{9223372036854775808}=2\\\\a_{n}=a_{n-1}\\quad(n\\ge "
            "9223372036854775809)\\end{gathered}");
}

TEST(SequenceSpecification, ViewsOfTheExpressions) {
  Specification s = recurrence_spec({par("b"), c(2)}, prev(1) * par("a") + par("B"));
  // Seeds come first in their order and the body comes last, so index 2 is the body here.
  auto list = s.expressions();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(*list[0], par("b"));
  EXPECT_EQ(*list[2], std::get<definition::Recurrence>(s.definition).body);
  // Names are gathered from the seeds and the body without repeats. The set orders them by
  // character code, which puts B before a.
  EXPECT_EQ(s.parameters(), (std::set<std::string>{"B", "a", "b"}));
}

TEST(SequenceSpecification, Json) {
  Specification s = recurrence_spec({c(1)}, c(2) * prev(1), 0);
  json::Value v = to_json(s);
  // Object keys are written in sorted order, so definition comes first and body comes before kind.
  EXPECT_EQ(json::write(v).substr(0, 40), R"({"definition":{"body":{"kind":"multiply")");
  // The two optional fields differ when absent: last is written as null, while conversion is left
  // out.
  EXPECT_TRUE(v.contains("last") && v["last"].is_null());
  EXPECT_FALSE(v.contains("conversion"));
  auto back = specification_from_json(v);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, s);

  // The text itself must be valid JSON, since the parse result is unwrapped unchecked; a refusal
  // seen below comes from specification_from_json.
  auto read = [](const char* text) { return specification_from_json(json::parse(text).value()); };
  const char* body = R"({"kind":"explicit","body":{"kind":"index","id":"n"}})";
  auto without_last = read((std::string(R"({"kind":"sequence","name":"a","index":"n","first":0,"definition":)") + body +
                            R"(,"conversion":null})")
                               .c_str());
  // Reading is more lenient than writing: a missing last and a null conversion both count as
  // absent.
  ASSERT_TRUE(without_last.has_value());
  EXPECT_FALSE(without_last->last.has_value());
  EXPECT_FALSE(without_last->conversion.has_value());
  std::string written = json::write(to_json(*without_last));
  EXPECT_NE(written.find(R"("last":null)"), std::string::npos);
  EXPECT_EQ(written.find("conversion"), std::string::npos);

  auto converted = read((std::string(R"({"kind":"sequence","name":"a","index":"n","first":0,"last":4,"definition":)") +
                         body + R"(,"conversion":{"z":[1,2.5,"x"],"a":true}})")
                            .c_str());
  ASSERT_TRUE(converted.has_value());
  // The conversion is carried through as arbitrary JSON. Its keys come back sorted, but the order
  // inside the array is kept.
  EXPECT_NE(json::write(to_json(*converted)).find(R"("conversion":{"a":true,"z":[1,2.5,"x"]})"), std::string::npos);

  // Covered here are unknown and missing keys, values of the wrong type, and numbers that aren't
  // 64-bit integers. A first index of 0.0 is refused although it equals 0, and 9223372036854775808
  // is one past the largest value.
  for (std::string bad : {
           std::string(R"({"kind":"sequence","name":"a","index":"n","first":0,"definition":)") + body + R"(,"x":1})",
           std::string(R"({"kind":"sequence","name":"a","index":"n","definition":)") + body + "}",
           std::string(R"({"kind":"sequence","name":"a","index":"n","first":0.0,"definition":)") + body + "}",
           std::string(R"({"kind":"sequence","name":"a","index":"n","first":0,"last":1.5,"definition":)") + body + "}",
           std::string(R"({"kind":"sequence","name":"a","index":"n","first":9223372036854775808,"definition":)") + body +
               "}",
           std::string(R"({"kind":"sequence","name":7,"index":"n","first":0,"definition":)") + body + "}",
           std::string(R"({"kind":"sequence","name":"a","index":"n","first":0,"definition":{"kind":"Explicit","body":{"kind":"index","id":"n"}}})"),
           std::string(R"({"kind":"sequence","name":"a","index":"n","first":0,"definition":{"kind":"explicit"}})"),
           std::string(R"({"kind":"sequence","name":"a","index":"n","first":0,"definition":{"kind":"terms","values":{}}})"),
           std::string(R"({"kind":"sequence","name":"a","index":"n","first":0,"definition":{"kind":"recurrence","seeds":[],"body":{"kind":"index","id":"n"},"x":0}})"),
           std::string(R"({"kind":"sequence","name":"a","index":"n","first":0,"definition":"explicit"})"),
           std::string("[]"),
       })
    EXPECT_FALSE(read(bad.c_str()).has_value()) << bad;
}

}  // namespace
}  // namespace lumaro::sequences
