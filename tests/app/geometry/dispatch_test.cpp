// The one entry of the functions-and-geometry edits: its gates, the working
// step it prepares itself and the refusals of new input values that come
// before the construction is prepared again.
#include <gtest/gtest.h>

#include "app/foundation/geometry/review.hpp"
#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry::testing {
namespace {

namespace review = geometry::review;
namespace ct = connected::testing;

// On an unexpected success the failed expectation is recorded and null returned, because there is
// no error to read then.
json::Value refusal(const app::Result<Prepared>& result) {
  EXPECT_FALSE(result.has_value());
  if (result) return nullptr;
  return json::Value{{"code", result.error().code}, {"message", result.error().message}};
}

json::Value invalid(std::string message) { return json::Value{{"code", "invalid_request"}, {"message", std::move(message)}}; }

struct GeometryDispatch : ::testing::Test {
  Notebook book;
  // P is a free point at (t, 0) with t = 1. C is the midpoint of P with itself, so it lies in the
  // same place but is derived and cannot be moved directly. The function w returns its argument.
  void SetUp() override {
    book.context().symbols = {scalar::Symbol{"g:a", "a", "scalar"}};
    book.line("l1", ct::define("a", ct::num(1)));
    book.construction("k");
    book.parameter("k", "t", n(1));
    book.object("k", "P", point(s("k:parameter:t"), n(0)));
    book.object("k", "C", Constructor::Midpoint{"P", "P"});
    book.function("w", "w", s("w:argument:x"));
  }
  // Wraps the payload in the request shape that prepare reads. The snapshot is only read, so an
  // accepted edit does not change what the next call in the same test sees.
  app::Result<Prepared> edit(std::string_view action, json::Value payload) {
    return review::prepare(action, json::Value{{"payload", std::move(payload)}}, book.snapshot);
  }
  // Reads the reference anew at each call, so it names the construction as the notebook holds it
  // then.
  json::Value construction_ref() { return json::to_value(book.find("k").reference()); }
};

TEST_F(GeometryDispatch, GatesComeBeforeAnyPreparer) {
  // The same refusal is expected for a request without a payload, an empty payload, a payload that
  // is an array, and one that lacks only baseDocumentId.
  const json::Value capture = invalid("Capture the document version before applying this edit.");
  EXPECT_EQ(refusal(review::prepare("accept_geometry_construction", json::Value::object(), book.snapshot)), capture);
  EXPECT_EQ(refusal(edit("accept_geometry_construction", json::Value::object())), capture);
  EXPECT_EQ(refusal(edit("accept_geometry_construction", json::Value::array())), capture);
  EXPECT_EQ(refusal(edit("accept_geometry_construction", {{"title", "T"}})), capture);

  const json::Value confirm = invalid("Confirm the reviewed symbols and object bindings.");
  // With the document id present, the next gate asks for the confirmation. The text "true" does
  // not count as one.
  for (const char* action : {"accept_geometry_construction", "accept_function_specification"}) {
    EXPECT_EQ(refusal(edit(action, {{"baseDocumentId", "d"}})), confirm) << action;
    EXPECT_EQ(refusal(edit(action, {{"baseDocumentId", "d"}, {"mappingConfirmed", "true"}})), confirm) << action;
  }
  const json::Value unavailable = invalid("This function or construction edit is unavailable.");
  // Action names match exactly, so a capital S is enough to make a known edit unavailable.
  EXPECT_EQ(refusal(edit("remove_working_step", {{"baseDocumentId", "d"}})), unavailable);
  EXPECT_EQ(refusal(edit("Set_geometry_inputs", {{"baseDocumentId", "d"}})), unavailable);
}

TEST_F(GeometryDispatch, AWorkingStepKeepsTheOperationAsItsEvidence) {
  const json::Value item = json::to_value(book.item("w").reference());
  // Evaluates w at 2. The returned edit holds one step and one evidence record, which the checks
  // below tie together.
  app::Result<Prepared> step = edit("append_working_step", {{"baseDocumentId", "d"},
                                                            {"item", item},
                                                            {"operation", "evaluate"},
                                                            {"input", "2"},
                                                            {"explanation", "At two."}});
  ASSERT_TRUE(step) << step.error().message;
  ASSERT_EQ(step->steps.size(), 1u);
  ASSERT_EQ(step->evidence.size(), 1u);
  const Step& made = step->steps[0];
  const json::Value& evidence = step->evidence[0];
  EXPECT_EQ(made.relation, "computes");
  EXPECT_EQ(made.premises, std::vector<ItemRef>{book.item("w").reference()});
  EXPECT_EQ(made.rule, std::optional<json::Value>("evaluate"));
  EXPECT_EQ(made.explanation, std::optional<std::string>("At two."));
  // The step names its evidence by id and repeats the evidence's result and inputs, so the three
  // have to agree.
  EXPECT_EQ(made.evidence_ids, std::vector<std::string>{evidence.at("id").get<std::string>()});
  EXPECT_EQ(made.conclusion, (json::Value{{"value", evidence.at("result")}}));
  EXPECT_EQ(made.context_version_id, "c");
  EXPECT_EQ(made.algebra, std::optional<json::Value>(json::Value{{"family", "functions-geometry"}, {"inputs", evidence.at("inputs")}}));
  ASSERT_TRUE(step->document);
  // The notebook's document had no steps, so the new version lists just this one and names "d" as
  // its parent.
  EXPECT_EQ(step->document->working_step_ids, std::vector<std::string>{made.id});
  EXPECT_EQ(step->document->parent_id, std::optional<std::string>("d"));

  // A construction's step has its members as premises; an explanation that is no text is left out.
  app::Result<Prepared> measured = edit("append_working_step", {{"baseDocumentId", "d"},
                                                                {"constructionRef", construction_ref()},
                                                                {"operation", "evaluate"},
                                                                {"explanation", 3}});
  ASSERT_TRUE(measured) << measured.error().message;
  EXPECT_EQ(measured->steps[0].premises, book.find("k").members);
  EXPECT_FALSE(measured->steps[0].explanation);

  // The hundredth step is kept, the next refused.
  for (int i = 0; i < 99; ++i) book.document().working_step_ids.push_back("s" + std::to_string(i));
  // With 99 steps listed this one is the hundredth. Its success leaves the notebook's list at 99,
  // which is why the next line adds the hundredth id by hand.
  EXPECT_TRUE(edit("append_working_step", {{"baseDocumentId", "d"}, {"item", item}, {"operation", "evaluate"}, {"input", "1"}}));
  book.document().working_step_ids.push_back("s99");
  EXPECT_EQ(refusal(edit("append_working_step",
                         {{"baseDocumentId", "d"}, {"item", item}, {"operation", "evaluate"}, {"input", "1"}})),
            invalid("Use at most 100 Working steps."));
  // The list is still full here and the payload names no operation, yet the answer is the stale
  // document: that check comes before the step limit.
  EXPECT_EQ(refusal(edit("append_working_step", {{"baseDocumentId", "old"}, {"item", item}}))["code"], "stale_document");
}

TEST_F(GeometryDispatch, NewInputValuesNameACurrentInputOfTheConstruction) {
  struct Case {
    json::Value values;
    json::Value expected;
  };
  // A coordinate key has the form @object:<id>:<axis>. The cases fail in turn on a missing axis,
  // an unknown object, a derived object and an unknown axis. P:z with "1+" gives a parse error
  // where P:z with "1" gives the axis refusal, so the value is parsed before the axis is checked.
  const Case cases[] = {
      {nullptr, invalid("Supply the exact input values.")},
      {json::Value::array(), invalid("Supply the exact input values.")},
      {{{"@object:P", "1"}}, invalid("Choose a free coordinate.")},
      {{{"@object:Z:x", "1"}}, invalid("Choose a current object.")},
      {{{"@object:C:x", "1"}}, invalid("Only free coordinates can move directly.")},
      {{{"@object:P:z", "1"}}, invalid("Choose x or y.")},
      {{{"@object:P:z", "1+"}}, json::Value{{"code", "invalid_expression"}, {"message", "<any>"}}},
      {{{"b", "1"}}, invalid("Choose an existing construction input.")},
  };
  for (const Case& c : cases) {
    json::Value payload{{"baseDocumentId", "d"}, {"constructionRef", construction_ref()}};
    // A null case leaves the key out, which separates missing values from values of the wrong
    // type.
    if (!c.values.is_null()) payload["values"] = c.values;
    json::Value got = refusal(edit("set_geometry_inputs", payload));
    // Overwriting the message on both sides leaves only the code to compare, so the parser's
    // wording may change freely.
    if (c.expected["message"] == "<any>") got["message"] = "<any>";
    EXPECT_EQ(got, c.expected) << c.values.dump();
  }

  // The construction's record stays in the snapshot, so its reference can still be built. It is
  // refused because the document no longer lists it.
  book.document().constructions.clear();
  EXPECT_EQ(refusal(edit("set_geometry_inputs", {{"baseDocumentId", "d"}, {"constructionRef", construction_ref()}, {"values", json::Value::object()}})),
            (json::Value{{"code", "stale_construction"}, {"message", "The construction changed. Review its current inputs."}}));
}

}  // namespace
}  // namespace lumaro::foundation::geometry::testing
