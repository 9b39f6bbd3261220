/*
 * Drives QuestionContext and the topic selections through the JSON functions in both directions,
 * as text and as json::Value. Tables of texts must come back byte for byte, come back in the
 * canonical spelling, or be refused. reread makes the trip from text to text, and parsed hands
 * over the context itself for the value form and for equality. Taken together the tables fix which
 * key orders, positional arrays, foreign keys and number spellings a reader accepts, so a change
 * to one reader should show in one of them.
 */
#include "app/model/question_context.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/json/record.hpp"

namespace lumaro::guides {
namespace {

// Reads a whole text and writes it back compactly; "refused" when reading fails.
std::string reread(std::string_view text) {
  auto context = json::from_text<QuestionContext>(text);
  // The word cannot be mistaken for an accepted context, because those are written as objects.
  return context ? json::to_text(*context) : "refused";
}

// A text that cannot be read is recorded as a failure together with the text, and the test goes on
// with a default context instead of reading an empty result. ASSERT is no option here, since it
// can be used only in functions that return void.
QuestionContext parsed(std::string_view text) {
  auto context = json::from_text<QuestionContext>(text);
  EXPECT_TRUE(context.has_value()) << text;
  return context.value_or(QuestionContext{});
}

TEST(QuestionContext, EveryKindRoundTripsByteForByte) {
  // Canonical compact texts: "kind" first, then the kind's members in order.
  const char* canonical[] = {
      R"({"kind":"dataSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"a":null,"b":[1,1.0]}})",
      R"({"kind":"probabilitySelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"trial","runId":"r"}})",
      R"({"kind":"probabilitySelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"input","inputId":"p"}})",
      R"({"kind":"probabilitySelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"operation","arguments":[2,0.5],"resultPath":"mean"}})",
      R"({"kind":"countingSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"parameter","parameterId":"n"}})",
      R"({"kind":"countingSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"operation","arguments":null,"resultPath":""}})",
      R"({"kind":"current"})",
      R"({"kind":"sourceReading","passages":[{"pageVersionId":"pv","readingVersionId":"rv","start":1,"end":2}]})",
      R"({"kind":"sourceReading","passages":[]})",
      R"({"kind":"item","itemRef":{"itemId":"item-7","versionId":"ver-2"},"contextVersionId":null})",
      R"({"kind":"item","itemRef":{"itemId":"item-7","versionId":"ver-2"},"contextVersionId":"cv"})",
      R"({"kind":"integerSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"input","inputId":"a"}})",
      R"({"kind":"integerSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"operation","arguments":{"n":12},"resultPath":"factors/0"}})",
      R"({"kind":"sequenceSelection","itemRef":{"itemId":"item-9","versionId":"ver-1"},"contextId":"ctx-4","selection":{"kind":"range","from":3,"count":5}})",
      R"({"kind":"sequenceSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"term","index":0}})",
      R"({"kind":"sequenceSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"prefix","count":4294967295}})",
      R"({"kind":"geometryObject","constructionRef":{"constructionId":"k","versionId":"v"},"itemRef":{"itemId":"i","versionId":"v"}})",
      R"({"kind":"algebraItem","itemRef":{"itemId":"i","versionId":"v"},"scopeRef":{"scopeId":"s","versionId":"v"}})",
      R"({"kind":"algebraSystem","systemRef":{"systemId":"s","versionId":"v"}})",
      R"({"kind":"logicProof","proofRef":{"proofId":"p","versionId":"v"}})",
      R"({"kind":"logicStep","proofRef":{"proofId":"p","versionId":"v"},"stepId":"s"})",
      R"({"kind":"workingStep","stepId":"s\"\u0001é"})",
      R"({"kind":"guideStep","guideId":"g","stepId":"s"})",
  };
  for (const char* text : canonical) {
    // Byte equality also pins spellings: 1 and 1.0 stay apart, a control character stays escaped
    // while é stays as it is, a null contextVersionId is written out, and 4294967295, which is
    // 2^32 - 1, survives as a count.
    EXPECT_EQ(reread(text), text);
    // The value form carries the same members and reads back to an equal context.
    const QuestionContext context = parsed(text);
    // Goes through json::Value instead of text, where key order is lost, so the reader must find
    // "kind" by name.
    auto back = json::from_value<QuestionContext>(json::to_value(context));
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, context) << text;
  }
}

TEST(QuestionContext, ValueFormListsKeysInByteOrder) {
  const QuestionContext context =
      parsed(R"({"kind":"sequenceSelection","itemRef":{"itemId":"item-9","versionId":"ver-1"},"contextId":"ctx-4","selection":{"kind":"range","from":3,"count":5}})");
  // Here contextId comes before kind, whereas json::to_text puts kind first. Code that compares or
  // stores the two forms as text must not mix them.
  EXPECT_EQ(json::write(json::to_value(context)),
            R"({"contextId":"ctx-4","itemRef":{"itemId":"item-9","versionId":"ver-1"},"kind":"sequenceSelection","selection":{"count":5,"from":3,"kind":"range"}})");
  // The canonical value of an item context holds contextVersionId as null.
  EXPECT_EQ(json::write(json::to_value(QuestionContext{QuestionContext::Item{{"a", "b"}, std::nullopt}})),
            R"({"contextVersionId":null,"itemRef":{"itemId":"a","versionId":"b"},"kind":"item"})");
}

TEST(QuestionContext, OtherAcceptedShapesNormalise) {
  // Each pair is an input and the text it must be written as. Positional arrays list the members
  // in canonical order after the kind. A `current` context ignores foreign keys even when they
  // look like members of another kind, while the refusal test shows workingStep refusing one. In
  // the object form a missing contextVersionId reads as null.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"kind":"current","note":1})", R"({"kind":"current"})"},
      {R"({"kind":"current","kind2":{"x":[]},"itemRef":null})", R"({"kind":"current"})"},
      {R"({"itemRef":{"itemId":"item-7","versionId":"ver-2"},"kind":"item"})",
       R"({"kind":"item","itemRef":{"itemId":"item-7","versionId":"ver-2"},"contextVersionId":null})"},
      {R"(["item",{"itemId":"item-7","versionId":"ver-2"},null])",
       R"({"kind":"item","itemRef":{"itemId":"item-7","versionId":"ver-2"},"contextVersionId":null})"},
      {R"(["current"])", R"({"kind":"current"})"},
      // References ignore keys that are not theirs and also read from [id, version].
      {R"({"kind":"item","itemRef":{"versionId":"v","note":[1],"itemId":"i"},"contextVersionId":"c"})",
       R"({"kind":"item","itemRef":{"itemId":"i","versionId":"v"},"contextVersionId":"c"})"},
      {R"({"kind":"algebraSystem","systemRef":["s","v"]})", R"({"kind":"algebraSystem","systemRef":{"systemId":"s","versionId":"v"}})"},
      // Selections read positionally too.
      {R"(["sequenceSelection",["i","v"],"c",["range",1,2]])",
       R"({"kind":"sequenceSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"range","from":1,"count":2}})"},
      {R"({"selection":null,"contextId":"c","itemRef":{"itemId":"i","versionId":"v"},"kind":"dataSelection"})",
       R"({"kind":"dataSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":null})"},
      {" {\"kind\":\"current\"} \n\t\r", R"({"kind":"current"})"},
  };
  for (const auto& [input, written] : cases) EXPECT_EQ(reread(input), written) << input;
}

// Strictness differs from type to type and is kept on purpose by these cases: itemRef ignores a
// foreign key in the test above, while proofRef refuses one here, and systemRef reads from an
// array while constructionRef does not. A shared reader for the references would change what is
// accepted.
TEST(QuestionContext, RefusesMalformedInput) {
  // A repeated key is refused even when both values agree, and kinds compare by case. The array
  // form of an item must spell out its last null, though the object form may leave that member
  // out. Counts are whole numbers from 0 to 2^32 - 1: 4294967296 is one too many, and 1.0 is
  // refused for an index although its value is whole.
  const char* refused[] = {
      // the tag
      R"({"stepId":"s"})",
      R"({"kind":"workingStep","kind":"workingStep","stepId":"s"})",
      R"({"kind":"Item","itemRef":{"itemId":"i","versionId":"v"},"contextVersionId":null})",
      R"({"kind":"DataSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":1})",
      R"({"kind":7})",
      R"([])",
      R"("current")",
      R"(null)",
      // members of a kind
      R"({"kind":"workingStep","stepId":"s","note":1})",
      R"({"kind":"workingStep","stepId":"s","stepId":"t"})",
      R"({"kind":"workingStep"})",
      R"({"kind":"workingStep","stepId":null})",
      R"({"kind":"guideStep","guideId":"g","stepid":"s"})",
      R"({"kind":"dataSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c"})",
      R"({"kind":"item","itemRef":{"itemId":"i","versionId":"v"},"contextVersionId":3})",
      R"({"kind":"item","itemRef":{"itemId":"i"},"contextVersionId":null})",
      // positional form
      R"(["item",{"itemId":"item-7","versionId":"ver-2"}])",
      R"(["current",1])",
      R"(["workingStep","s","t"])",
      // nested selections, passages and references
      R"({"kind":"countingSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"trial","runId":"r"}})",
      R"({"kind":"countingSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"parameter","parameterId":"n","note":1}})",
      R"({"kind":"countingSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"operation","resultPath":"r"}})",
      R"({"kind":"sequenceSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"prefix","count":4294967296}})",
      R"({"kind":"sequenceSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"prefix","count":-1}})",
      R"({"kind":"sequenceSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"prefix","count":2.5}})",
      R"({"kind":"sequenceSelection","itemRef":{"itemId":"i","versionId":"v"},"contextId":"c","selection":{"kind":"term","index":1.0}})",
      R"({"kind":"sourceReading","passages":[{"pageVersionId":"p","readingVersionId":"r","start":0,"end":1,"notebookId":"n"}]})",
      R"({"kind":"sourceReading","passages":null})",
      R"({"kind":"logicProof","proofRef":{"proofId":"p","versionId":"v","note":1}})",
      R"({"kind":"geometryObject","constructionRef":["k","v"],"itemRef":{"itemId":"i","versionId":"v"}})",
      // the whole text
      R"({"kind":"current"}x)",
      R"({"kind":"current"}{})",
  };
  // The last two inputs start with a complete, valid context, so a reader that stopped at its
  // closing brace would accept them.
  for (const char* text : refused) EXPECT_EQ(reread(text), "refused") << text;
}

TEST(QuestionContext, EqualityComparesJsonByClassAndKeysAsMaps) {
  // Leaves contextVersionId out, so the context holds none; one that names "c" must then compare
  // as different.
  const char* item_without = R"({"kind":"item","itemRef":{"itemId":"i","versionId":"v"}})";
  EXPECT_EQ(parsed(item_without), parsed(item_without));
  EXPECT_NE(parsed(item_without), parsed(R"({"kind":"item","itemRef":{"itemId":"i","versionId":"v"},"contextVersionId":"c"})"));
  EXPECT_NE(parsed(item_without), parsed(R"({"kind":"item","itemRef":{"itemId":"i","versionId":"w"}})"));

  // Puts a raw JSON selection into an otherwise fixed context, so a difference between two results
  // can come from the selection alone.
  auto data = [](const char* selection) {
    return parsed(std::string(R"({"kind":"dataSelection","itemRef":["i","v"],"contextId":"c","selection":)") + selection + "}");
  };
  EXPECT_EQ(data(R"({"a":1,"b":[true]})"), data(R"({"b":[true],"a":1})"));
  // Numbers compare by kind as well as by amount: an integer 1 and a floating 1.0 are different
  // selections, which matches their different written forms.
  EXPECT_NE(data("1"), data("1.0"));
  EXPECT_NE(data("null"), data("0"));

  // Repeats the number check one level deeper, inside the arguments of an operation, where
  // equality has to pass through the nested selection.
  auto operation = [](const char* arguments) {
    return parsed(std::string(R"({"kind":"integerSelection","itemRef":["i","v"],"contextId":"c","selection":{"kind":"operation","resultPath":"r","arguments":)") +
                  arguments + "}}");
  };
  EXPECT_EQ(operation("[1,2]"), operation("[1,2]"));
  EXPECT_NE(operation("[1,2]"), operation("[1,2.0]"));

  // Same members, different kinds.
  EXPECT_NE(parsed(R"({"kind":"workingStep","stepId":"s"})"), parsed(R"({"kind":"logicStep","proofRef":["p","v"],"stepId":"s"})"));
}

TEST(QuestionContext, DefaultsToCurrent) {
  EXPECT_EQ(json::to_text(QuestionContext{}), R"({"kind":"current"})");
  // The foreign key is dropped while reading, so nothing of it is left to make the two contexts
  // differ.
  EXPECT_EQ(QuestionContext{}, parsed(R"({"kind":"current","x":1})"));
}

TEST(TopicSelections, ReadAndWriteOnTheirOwn) {
  EXPECT_EQ(json::to_text(SequenceSelection{SequenceSelection::Range{3, 5}}), R"({"kind":"range","from":3,"count":5})");
  // The investigation stores read a selection from their view state as a value.
  auto probability = json::from_value<ProbabilitySelection>(*json::parse(R"({"runId":"r","kind":"trial"})"));
  // The input lists runId before kind, so the reader cannot count on the tag coming first.
  ASSERT_TRUE(probability.has_value());
  EXPECT_EQ(*probability, ProbabilitySelection{ProbabilitySelection::Trial{"r"}});
  // A trial belongs to the probability selections and "input" is no counting selection, so each
  // type refuses a tag that one of its neighbours accepts.
  EXPECT_FALSE(json::from_value<IntegerSelection>(*json::parse(R"({"kind":"trial","runId":"r"})")).has_value());
  EXPECT_FALSE(json::from_value<CountingSelection>(*json::parse(R"({"kind":"input","inputId":"r"})")).has_value());
  // An absent sequence selection of a workspace is null.
  auto none = json::from_value<std::optional<SequenceSelection>>(json::Value(nullptr));
  // Two layers: the outer one says that reading worked, the inner one that there is no selection.
  // Null must end up in the inner layer and not as an error.
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

}  // namespace
}  // namespace lumaro::guides
