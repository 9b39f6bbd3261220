// The opening steps of a functions-and-geometry edit and the readers its
// function and construction edits share.
#include <gtest/gtest.h>

#include "app/foundation/geometry/review.hpp"
#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry::testing {
namespace {

namespace review = geometry::review;

json::Value stale_document() {
  return json::Value{{"code", "stale_document"}, {"message", "The document changed. Review the current version."}};
}

// Gives the code and message of a failure as one JSON object. A success is recorded as a test
// failure and answered with null, so the comparison at the call fails as well instead of reading
// an error that is not there.
template <class T>
json::Value error_of(const app::Result<T>& result) {
  EXPECT_FALSE(result.has_value());
  if (result) return nullptr;
  return json::Value{{"code", result.error().code}, {"message", result.error().message}};
}

TEST(GeometryReviewScope, FreshComparesTheBaseAsAJsonValueAndStartsANewVersion) {
  Notebook notebook;
  struct Case {
    json::Value payload;
    bool passes;
  };
  // The current document is "d". Leaving the key out skips the comparison, but a null that is
  // present is compared and differs from "d", so absent and null are not the same here.
  const Case cases[] = {
      {json::Value::object(), true},
      {json::Value{{"baseDocumentId", "d"}}, true},
      {json::Value{{"baseDocumentId", "old"}}, false},
      {json::Value{{"baseDocumentId", nullptr}}, false},
  };
  for (const Case& c : cases) {
    app::Result<review::Fresh> made = review::fresh(notebook.snapshot, c.payload);
    ASSERT_EQ(made.has_value(), c.passes) << c.payload.dump();
    if (!made) {
      EXPECT_EQ(error_of(made), stale_document());
      // A refused result holds no value, so the checks below must not touch it.
      continue;
    }
    // The new version gets an id of its own and points back to "d" as its parent; the prepared
    // edit also records "d" as the base it was made from.
    EXPECT_EQ(made->document.parent_id, std::optional<std::string>("d"));
    EXPECT_NE(made->document.id, "d");
    EXPECT_EQ(made->prepared.base_document_id, std::optional<std::string>("d"));
  }

  // Without a document only null (or no key) passes; digits given as a number never do.
  Notebook empty;
  empty.snapshot.document.reset();
  EXPECT_TRUE(review::fresh(empty.snapshot, json::Value{{"baseDocumentId", nullptr}}));
  EXPECT_EQ(error_of(review::fresh(empty.snapshot, json::Value{{"baseDocumentId", "d"}})), stale_document());
  // The id is the text "7" and the payload holds the number 7, which are unequal as JSON values.
  notebook.document().id = "7";
  EXPECT_EQ(error_of(review::fresh(notebook.snapshot, json::Value{{"baseDocumentId", 7}})), stale_document());
}

TEST(GeometryReviewScope, ActiveNeedsTheVersionTheDocumentLists) {
  Notebook notebook;
  notebook.construction("k");
  // Taken while the construction is still listed. After the list is cleared the same reference is
  // refused, so being current depends on the document's list.
  const json::Value current{{"constructionRef", json::to_value(notebook.find("k").reference())}};
  ASSERT_TRUE(review::active(notebook.snapshot, current));
  notebook.document().constructions.clear();
  EXPECT_EQ(error_of(review::active(notebook.snapshot, current)),
            (json::Value{{"code", "stale_construction"},
                         {"message", "The construction changed. Review its current inputs."}}));
}

TEST(GeometryReviewScope, TheGroupIsTheNamedOneTheMeasuredConstructionsOrANewOne) {
  Notebook notebook;
  notebook.construction("k");
  // The edit and the document are passed to one call after another and collect what each creates.
  // The size checks below therefore depend on the order of the calls: nothing after the first two,
  // one group after the third.
  Prepared prepared;
  Document document = notebook.document();
  const json::Value group = json::to_value(notebook.scope().reference());

  app::Result<review::ChosenScope> named = review::chosen_scope(notebook.snapshot, {{"scopeRef", group}}, prepared, document);
  ASSERT_TRUE(named) << named.error().message;
  EXPECT_FALSE(named->created);
  EXPECT_EQ(named->scope.id, "gv");
  EXPECT_EQ(named->context.id, "c");

  // No scopeRef is given, so the group comes from the construction being measured. The reference
  // alone is enough here; the measurement's other fields are left out.
  const json::Value measured{{"measurement", {{"constructionRef", json::to_value(notebook.find("k").reference())}}}};
  app::Result<review::ChosenScope> by_measurement = review::chosen_scope(notebook.snapshot, measured, prepared, document);
  ASSERT_TRUE(by_measurement);
  EXPECT_EQ(by_measurement->scope.id, "gv");
  EXPECT_TRUE(prepared.connected.scopes.empty());

  // A null scopeRef hides "scope"; a measurement of no construction is no error.
  const json::Value fresh_group{{"scopeRef", nullptr},
                                {"scope", group},
                                {"measurement", {{"constructionRef", {{"constructionId", "k"}, {"versionId", "gone"}}}}},
                                {"title", "  Triangles "}};
  // With the named group null and the measured version "gone" not found, the choice falls through
  // to a new group. Its title is kept exactly as typed, spaces included.
  app::Result<review::ChosenScope> made = review::chosen_scope(notebook.snapshot, fresh_group, prepared, document);
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_TRUE(made->created);
  EXPECT_EQ(made->scope.title, "  Triangles ");
  // The two records link to each other differently: the group names one version of its context,
  // while the context names the group by the id that its versions share.
  EXPECT_EQ(made->scope.context_version_id, made->context.id);
  EXPECT_EQ(made->context.scope_id, made->scope.scope_id);
  EXPECT_EQ(made->context.version, std::optional<std::uint32_t>(2));
  ASSERT_EQ(prepared.connected.scopes.size(), 1u);
  ASSERT_EQ(prepared.contexts.size(), 1u);
  // The new group is appended behind the one the notebook already lists, hence the last entry.
  EXPECT_EQ(document.algebra_scopes.back(), made->scope.reference());
  // This call adds yet another group to the shared edit and document. The cases after it use their
  // own copies of the document, so they are not affected.
  EXPECT_EQ(review::chosen_scope(notebook.snapshot, json::Value::object(), prepared, document)->scope.title,
            "Functions and geometry");

  // An older group version is refused; a ninth group too.
  Document older = notebook.document();
  // The request names "gv" while this document lists "gv0" of the same group. Only the listed
  // version is accepted, even though the requested one exists in the snapshot.
  older.algebra_scopes = {ScopeRef{"g", "gv0"}};
  EXPECT_EQ(error_of(review::chosen_scope(notebook.snapshot, {{"scopeRef", group}}, prepared, older)),
            (json::Value{{"code", "stale_scope"}, {"message", "Choose the current shared group version."}}));
  // Filled up to exactly eight groups, each added one with a distinct version, so that creating
  // one more is what crosses the limit.
  Document full = notebook.document();
  while (full.algebra_scopes.size() < 8) full.algebra_scopes.push_back(ScopeRef{"x", std::to_string(full.algebra_scopes.size())});
  EXPECT_EQ(error_of(review::chosen_scope(notebook.snapshot, json::Value::object(), prepared, full)),
            (json::Value{{"code", "invalid_request"}, {"message", "Use at most eight shared groups."}}));
}

TEST(GeometryReviewScope, GivensNameOrCreateScalarSymbols) {
  Notebook notebook;
  Context& context = notebook.context();
  context.symbols = {scalar::Symbol{"g:a", "a", "scalar"}, scalar::Symbol{"g:f", "f", "function"}};
  // Stored as a bare number instead of an exact value; the legacy case further down relies on it.
  notebook.give("a", json::Value(5));

  struct Case {
    json::Value givens;
    std::string error;  // empty: accepted
  };
  const std::string long_name(33, 'q');
  // Repeats are found by the symbol an entry resolves to, not by its spelling: the name "a" and
  // the id "g:a" are the same symbol. Two entries for "b" collide as well, although "b" is not in
  // the group beforehand.
  const Case cases[] = {
      {json::Value::array({{{"name", "a"}, {"value", "1/2"}}}), ""},
      {json::Value::array({{{"symbolId", "g:a"}, {"value", "2"}}}), ""},
      {json::Value::array({{{"symbolId", "other:a"}, {"value", "2"}}}), ""},
      {json::Value::array({{{"name", "123"}, {"value", "2"}}}), ""},
      {json::Value::array({{{"value", "2"}}}), "Name the shared given."},
      {json::Value::array({{{"name", "f"}, {"value", "2"}}}), "Give a value to a scalar symbol."},
      {json::Value::array({{{"name", "a b"}, {"value", "2"}}}), "Choose an identifier for this given."},
      {json::Value::array({{{"name", long_name}, {"value", "2"}}}), "Choose an identifier for this given."},
      {json::Value::array({{{"name", "a"}, {"value", "1"}}, {{"symbolId", "g:a"}, {"value", "2"}}}),
       "Supply each given once."},
      {json::Value::array({{{"name", "b"}, {"value", "1"}}, {{"name", "b"}, {"value", "2"}}}),
       "Supply each given once."},
  };
  for (const Case& c : cases) {
    // A fresh copy and budget for every case, since an accepted entry can add a symbol or value
    // that would change the next result.
    Context copy = context;
    algebra::Budget work = budget();
    app::Result<bool> changed = review::givens(json::Value{{"givenValues", c.givens}}, copy, work);
    if (c.error.empty()) {
      ASSERT_TRUE(changed) << c.givens.dump() << ": " << changed.error().message;
      EXPECT_TRUE(*changed);
    } else {
      EXPECT_EQ(error_of(changed), (json::Value{{"code", "invalid_request"}, {"message", c.error}})) << c.givens.dump();
    }
  }

  // A new symbol is made under the group; null removes a value; a bare number is normalised.
  Context copy = context;
  algebra::Budget work = budget();
  // Starting from symbols a and f with a value for a, this creates "b" and clears "a". Three
  // symbols remain but only one value: removing a value does not remove its symbol.
  const json::Value proposal{{"givenValues", json::Value::array({{{"name", "b"}, {"value", "3"}, {"sources", {"s"}}},
                                                                  {{"name", "a"}, {"value", nullptr}}})}};
  ASSERT_TRUE(review::givens(proposal, copy, work));
  ASSERT_EQ(copy.symbols.size(), 3u);
  EXPECT_EQ(copy.symbols.back().id, "g:b");
  EXPECT_EQ(copy.symbols.back().role, "scalar");
  ASSERT_EQ(copy.given_values.size(), 1u);
  // The text "3" is stored in exact form, and the entry's sources are carried along with it.
  EXPECT_EQ(copy.given_values[0],
            (json::Value{{"symbolId", "g:b"}, {"value", json::to_value(n(3))}, {"sources", {"s"}}}));

  // An empty list still counts as an edit: it supplies nothing new, yet the stored 5 is rewritten
  // as a rational.
  Context legacy = context;
  ASSERT_TRUE(review::givens(json::Value{{"givenValues", json::Value::array()}}, legacy, work));
  EXPECT_EQ(legacy.given_values[0]["value"], (json::Value{{"kind", "rational"}, {"value", 5}}));
  // Without the key the call succeeds and answers false. The dereferenced flag says whether the
  // givens changed, not whether reading them worked.
  EXPECT_FALSE(*review::givens(json::Value::object(), legacy, work));

  json::Value many = json::Value::array();
  // The names are all different and valid, so only the count of seventeen can cause the refusal.
  for (int i = 0; i < 17; ++i) many.push_back({{"name", "v" + std::to_string(i)}, {"value", "1"}});
  EXPECT_EQ(error_of(review::givens(json::Value{{"givenValues", many}}, legacy, work)),
            (json::Value{{"code", "invalid_request"}, {"message", "Use at most sixteen shared givens."}}));
}

TEST(GeometryReviewScope, PublishingChangedGivensVersionsTheGroupAndItsContext) {
  Notebook notebook;
  Prepared prepared;
  Document document = notebook.document();
  connected::Scope scope = notebook.scope();
  Context context = notebook.context();

  // With both flags false nothing is published, and the group keeps its version.
  review::publish_scope(prepared, document, scope, context, false, false);
  EXPECT_TRUE(prepared.connected.scopes.empty());
  EXPECT_EQ(scope.id, "gv");

  // Only the last flag differs from the call above. Group and context are changed in place: each
  // gets a new version whose parent is the old one, "gv" and "c", and the group is pointed at the
  // new context version.
  review::publish_scope(prepared, document, scope, context, false, true);
  EXPECT_EQ(scope.parent_id, std::optional<std::string>("gv"));
  EXPECT_EQ(context.parent_id, std::optional<std::string>("c"));
  EXPECT_EQ(scope.context_version_id, context.id);
  ASSERT_EQ(prepared.connected.scopes.size(), 1u);
  ASSERT_EQ(prepared.contexts.size(), 1u);
  // Still one entry, now the new version: the document's reference was replaced, not added to.
  ASSERT_EQ(document.algebra_scopes.size(), 1u);
  EXPECT_EQ(document.algebra_scopes[0], scope.reference());
}

TEST(GeometryReviewScope, BodiesReadNotationOrJsonWithTheNamesOfTheGroup) {
  // Maps written names to the expressions they stand for. In "a*f(x)" the name f is bound to a
  // symbol, and its use before parentheses becomes a call of "g:f" on the argument of F.
  review::Bindings names{{"a", s("g:a")}, {"f", s("g:f")}, {"x", s("F:argument:x")}};
  app::Result<FExpr> body = review::raw_body(json::Value("a*f(x)"), names);
  ASSERT_TRUE(body) << body.error().message;
  EXPECT_EQ(*body, FExpr::times(s("g:a"), fcall("g:f", s("F:argument:x"))));

  // Null is neither notation nor a stored body, so it fails as data. Text that does not parse,
  // such as "x+", gets an expression error instead.
  EXPECT_EQ(error_of(review::raw_body(json::Value(nullptr), names)),
            (json::Value{{"code", "invalid_data"}, {"message", "The notebook command or stored record is invalid."}}));
  EXPECT_EQ(error_of(review::raw_body(json::Value("x+"), names))["code"], "invalid_expression");
  std::string long_sum = "x";
  // Builds a sum of 81 terms. It is valid notation, so the refusal comes from its size alone.
  for (int i = 0; i < 80; ++i) long_sum += "+x";
  EXPECT_EQ(error_of(review::raw_body(json::Value(long_sum), names))["code"], "expression_limit");

  algebra::Budget work = budget();
  EXPECT_TRUE(review::domain(json::Value("[0, 1]"), work));
  EXPECT_EQ(error_of(review::domain(json::Value(nullptr), work))["code"], "invalid_data");
}

}  // namespace
}  // namespace lumaro::foundation::geometry::testing
