/*
 * Follows a request through capture, which gathers the records it depends on into one JSON view,
 * and through restore, which turns such a view back into a snapshot. Capturing again from the
 * restored snapshot must give the same items, so the view has to be complete by itself. Other
 * cases turn proposed values into an edit with an action and a payload, and rename the calls
 * inside an expression tree. The fixture's notebook is built anew for each test, which lets a test
 * alter it freely.
 */
#include "app/foundation/geometry/operations.hpp"

#include <gtest/gtest.h>

#include "app/foundation/geometry/guides.hpp"
#include "app/foundation/geometry/review.hpp"
#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry {
namespace {

using namespace testing;
namespace ct = connected::testing;

// Keeps the order of the records, so the comparisons below fix the order as well as the content. A
// record without an id makes at() throw, which fails the test.
std::vector<std::string> ids(const json::Value& records) {
  std::vector<std::string> out;
  for (const json::Value& record : records) out.push_back(record.at("id").get<std::string>());
  return out;
}

// Holds the two kinds of function the requests must tell apart: f is measured from object P of
// construction k, while w stands alone with no measurement. P itself depends on the parameter t.
struct Captures : ::testing::Test {
  Notebook book;
  algebra::Budget budget = testing::budget();
  void SetUp() override {
    book.line("l1", ct::define("a", ct::num(1)));
    book.construction("k");
    book.parameter("k", "t", n(1));
    book.object("k", "P", point(s("k:parameter:t"), n(0)));
    book.object("k", "Q", point(n(1), n(1)));
    book.function("f", "f", n(0), Measurement{book.find("k").reference(), ItemRef{"P", "Pv"}, "x", "k:parameter:t", std::nullopt});
    book.function("w", "w", s("w:argument:x"));
    book.snapshot.source_revision_id = "src";
  }
};

TEST_F(Captures, FunctionAndConstructionRequests) {
  auto measured = operations::capture(book.snapshot, json::Value{{"item", {{"itemId", "f"}, {"versionId", "fv"}}}}, budget);
  ASSERT_TRUE(measured) << measured.error().message;
  EXPECT_EQ(measured->at("construction").at("id"), "kv");
  // Members are the construction's objects in their listed order, followed by the line of the
  // group.
  EXPECT_EQ(ids(measured->at("members")), (std::vector<std::string>{"Pv", "Qv", "l1v"}));
  // The requested function comes first. Q precedes P here, unlike in the member list, so the two
  // lists can't be swapped for one another.
  EXPECT_EQ(ids(measured->at("items")), (std::vector<std::string>{"fv", "Qv", "Pv", "l1v"}));
  EXPECT_EQ(ids(measured->at("constructions")), (std::vector<std::string>{"kv"}));
  EXPECT_EQ(ids(measured->at("scopes")), (std::vector<std::string>{"gv"}));
  EXPECT_EQ(ids(measured->at("contexts")), (std::vector<std::string>{"c"}));
  EXPECT_EQ(measured->at("contextVersionId"), "c");
  EXPECT_EQ(measured->at("documentId"), "d");
  EXPECT_EQ(measured->at("sourceRevisionId"), "src");
  // The request is stored in a full form, with absent keys written as null. constructionRef stays
  // null even though k was found through the measurement of f.
  EXPECT_EQ(measured->at("request"),
            (json::Value{{"constructionRef", nullptr}, {"item", {{"itemId", "f"}, {"versionId", "fv"}}}, {"objectRef", nullptr}}));
  // The named records, whether or not the closure lists them too, are their own values.
  EXPECT_EQ(measured->at("item"), book.item("f").to_value());
  EXPECT_EQ(measured->at("construction"), book.find("k").to_value());
  EXPECT_EQ(measured->at("scope"), book.scope().to_value());
  EXPECT_EQ(measured->at("context"), book.context().to_value());

  auto plain = operations::capture(book.snapshot, json::Value{{"item", {{"itemId", "w"}, {"versionId", "wv"}}}}, budget);
  ASSERT_TRUE(plain) << plain.error().message;
  // With no measurement there is no construction to bring in, so P and Q are left out and only the
  // group's line remains.
  EXPECT_TRUE(plain->at("construction").is_null());
  EXPECT_EQ(ids(plain->at("members")), (std::vector<std::string>{"l1v"}));

  // "item": null is a construction request.
  auto built = operations::capture(
      book.snapshot, json::Value{{"item", nullptr}, {"constructionRef", {{"constructionId", "k"}, {"versionId", "kv"}}}}, budget);
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_TRUE(built->at("item").is_null());
  EXPECT_TRUE(built->at("request").at("item").is_null());

  // Restoring gives a snapshot in which every captured record is current.
  auto restored = operations::restore(*measured);
  ASSERT_TRUE(restored) << restored.error().message;
  EXPECT_EQ(restored->document->id, "d");
  EXPECT_EQ(restored->notebook_id, "n");
  // Four items match the captured list: f, Q, P and the line. The function w was not needed by the
  // request and is gone.
  EXPECT_EQ(restored->document->items.size(), 4u);
  EXPECT_EQ(restored->geometry.constructions, std::vector<Construction>{book.find("k")});
  EXPECT_EQ(restored->source_revision_id, "src");
  EXPECT_EQ(*operations::capture(*restored, json::Value{{"item", {{"itemId", "f"}, {"versionId", "fv"}}}}, budget)
                 ->find("items"),
            measured->at("items"));
}

TEST_F(Captures, Refusals) {
  // The context now names a group other than g, and capture refuses it instead of pairing the two.
  book.context().scope_id = "other";
  EXPECT_EQ(operations::capture(book.snapshot, json::Value{{"constructionId", "k"}, {"versionId", "kv"}}, budget)
                .error()
                .message,
            "The group context is unavailable.");
  // Puts the link back so that the captures below can succeed.
  book.context().scope_id = "g";
  // Capture works without a document and records a null id; restore still needs a document to hold
  // the items and names it "captured".
  book.snapshot.document.reset();
  json::Value view = *operations::capture(book.snapshot, json::Value{{"constructionId", "k"}, {"versionId", "kv"}}, budget);
  EXPECT_TRUE(view.at("documentId").is_null());
  EXPECT_EQ(operations::restore(view)->document->id, "captured");
  // Every removal starts from a new copy of the full view, so a single key is missing each time. A
  // missing list or group field is refused, whereas a missing source revision reads as empty text.
  json::Value without = view;
  without.erase("contexts");
  EXPECT_EQ(operations::restore(without).error().code, "invalid_data");
  without = view;
  without["scope"].erase("notebookId");
  EXPECT_EQ(operations::restore(without).error().message, "Missing notebookId.");
  without = view;
  without.erase("sourceRevisionId");
  EXPECT_EQ(operations::restore(without)->source_revision_id, "");
  auto spent = testing::budget();
  // The flag is raised before the call, so capture must notice it and return an error, not a
  // partial view.
  spent.cancel->store(true);
  EXPECT_EQ(operations::capture(book.snapshot, json::Value{{"constructionId", "k"}, {"versionId", "kv"}}, spent)
                .error()
                .code,
            "canceled");
}

TEST_F(Captures, CaseRequests) {
  const json::Value measured_request{{"item", {{"itemId", "f"}, {"versionId", "fv"}}}};
  const json::Value plain_request{{"item", {{"itemId", "w"}, {"versionId", "wv"}}}};
  // Folds three outcomes into text: a refusal as code and message, no edit as "none", and an edit
  // as its action followed by its payload.
  const auto asked = [&](const json::Value& request, const json::Value& values) -> std::string {
    auto edit = guides::case_request(book.snapshot, request, values);
    if (!edit) return edit.error().code + " " + edit.error().message;
    if (!*edit) return "none";
    return (*edit)->action + " " + json::to_text((*edit)->payload);
  };
  // An empty object asks for no change and is not an error, while an array or a string is refused
  // even when empty.
  EXPECT_EQ(asked(plain_request, json::Value::object()), "none");
  EXPECT_EQ(asked(plain_request, json::Value::array()), "invalid_request A case needs explicit proposed values.");
  EXPECT_EQ(asked(plain_request, "x"), "invalid_request A case needs explicit proposed values.");
  // Exactly one change is allowed per request. Key names are case-sensitive, so "Inputs" below
  // gets the same refusal as two keys.
  EXPECT_EQ(asked(plain_request, json::Value{{"inputs", 1}, {"domain", 2}}),
            "invalid_request Choose one case change: inputs, domain or construction.");
  EXPECT_EQ(asked(plain_request, json::Value{{"Inputs", 1}}),
            "invalid_request Choose one case change: inputs, domain or construction.");
  EXPECT_EQ(asked(plain_request, json::Value{{"construction", nullptr}}), "invalid_request Supply a construction proposal.");
  EXPECT_EQ(asked(plain_request, json::Value{{"inputs", {{"t", 2}}}}), "invalid_request Input cases need a linked construction.");
  // The construction is reached through the measurement of f, and the current document's id
  // becomes the base of the edit.
  EXPECT_EQ(asked(measured_request, json::Value{{"inputs", {{"t", 2}}}}),
            R"(set_geometry_inputs {"baseDocumentId":"d","constructionRef":{"constructionId":"k","versionId":"kv"},"values":{"t":2}})");
  // A request naming a construction uses it, whatever its item measures.
  json::Value named = measured_request;
  // No construction m exists in this notebook, yet the edit is still built: the reference is
  // copied without a lookup, and so are the values, here a bare 3. Only the reference's shape is
  // checked, as the string "k" shows.
  named["constructionRef"] = {{"constructionId", "m"}, {"versionId", "mv"}};
  EXPECT_EQ(asked(named, json::Value{{"inputs", 3}}),
            R"(set_geometry_inputs {"baseDocumentId":"d","constructionRef":{"constructionId":"m","versionId":"mv"},"values":3})");
  named["constructionRef"] = "k";
  EXPECT_EQ(asked(named, json::Value{{"inputs", 3}}), "invalid_data The notebook command or stored record is invalid.");

  auto domain = guides::case_request(book.snapshot, plain_request, json::Value{{"domain", {{"intervals", json::Value::array()}}}});
  // Both layers are tested, since the call may succeed and still hold no edit.
  ASSERT_TRUE(domain && *domain) << (domain ? "none" : domain.error().message);
  EXPECT_EQ((*domain)->action, "accept_function_specification");
  const json::Value& payload = (*domain)->payload;
  EXPECT_TRUE(payload.at("measurement").is_null());
  EXPECT_EQ(payload.at("mappingConfirmed"), true);
  EXPECT_EQ(payload.at("sourceItem"), (json::Value{{"itemId", "w"}, {"versionId", "wv"}}));
  // Only the domain is replaced; the name and group of w are carried over into a complete
  // specification.
  EXPECT_EQ(payload.at("specification").at("domain"), (json::Value{{"intervals", json::Value::array()}}));
  EXPECT_EQ(payload.at("specification").at("name"), "w");
  EXPECT_EQ(payload.at("scopeRef"), (json::Value{{"scopeId", "g"}, {"versionId", "gv"}}));

  book.snapshot.document.reset();
  // The proposal's own mappingConfirmed of false is overwritten with true, its title passes
  // through, and the base is null because the document was removed.
  EXPECT_EQ(asked(plain_request, json::Value{{"construction", {{"mappingConfirmed", false}, {"title", "T"}}}}),
            R"(accept_geometry_construction {"baseDocumentId":null,"mappingConfirmed":true,"title":"T"})");
}

// The tree is changed in place, and arguments are visited too: f(g(1)) becomes F(G(1)). The call
// to h keeps its name because h is bound to the number 3, and only a symbol can supply a new name.
TEST(GeometryReview, MapCalls) {
  FExpr e = FExpr::plus(fcall("f", fcall("g", n(1))), fcall("h", n(2)));
  review::map_calls(e, functions::expression::Bindings{{"f", s("F")}, {"g", s("G")}, {"h", n(3)}});
  EXPECT_EQ(e, FExpr::plus(fcall("F", fcall("G", n(1))), fcall("h", n(2))));
}

}  // namespace
}  // namespace lumaro::foundation::geometry
