// Construction edits: a proposal becomes the next version of a construction
// (or a new one) with one new item per object, the document's references moved
// and the result evaluated; and the review that shows it without keeping it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/foundation/geometry/review.hpp"
#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry::testing {
namespace {

namespace review = geometry::review;

// On an unexpected success this records a failure and returns null, so the caller's comparison
// fails too, without reading an error that is not there.
json::Value error_of(const app::Result<review::Reviewed>& result) {
  EXPECT_FALSE(result.has_value());
  if (result) return nullptr;
  return json::Value{{"code", result.error().code}, {"message", result.error().message}};
}

// Has the same shape as error_of gives, so a test compares code and message in one step.
json::Value refused(std::string code, std::string message) {
  return json::Value{{"code", std::move(code)}, {"message", std::move(message)}};
}

json::Value request(std::string message) { return refused("invalid_request", std::move(message)); }

// The coordinates are raw JSON on purpose: a text to be parsed such as "2*s", an expression
// already in stored form, or null for a malformed one. The id serves as the label too.
json::Value free_point(const std::string& id, json::Value x, json::Value y) {
  return json::Value{{"id", id}, {"label", id}, {"constructor", {{"kind", "freePoint"}, {"x", x}, {"y", y}}}};
}

// The id is left out, so the edit has to derive it. A null domain is passed through as it is, to
// provoke the refusal.
json::Value parameter(const std::string& name, json::Value domain = "R") {
  return json::Value{{"name", name}, {"domain", std::move(domain)}};
}

// The pointer leads into the given result and is valid only as long as that lives; null means that
// no new item has this id.
const Item* find_item(const Prepared& prepared, const std::string& item_id) {
  for (const Item& item : prepared.items)
    if (item.item_id == item_id) return &item;
  return nullptr;
}

// The notebook of every test: the group "g" with the shared symbol a = 2 and
// the construction "k" (parameter t = 1, points P(t, a) and Q(1, 0)), listed
// in the document "d".
struct GeometryConstructionEdits : ::testing::Test {
  Notebook book;
  // The full id of the parameter, "k:parameter:t", which is the key of its current value; payloads
  // may use the short name "t" instead.
  std::string t;

  void SetUp() override {
    book.context().symbols = {scalar::Symbol{"g:a", "a", "scalar"}};
    book.snapshot.notebook_id = "n";
    book.give("a", connected::testing::rational(2));
    book.construction("k");
    t = book.parameter("k", "t", n(1));
    book.object("k", "P", point(s(t), s("g:a")));
    book.object("k", "Q", point(n(1), n(0)));
    // Only P has sources, so that a revision can be seen to carry them over to the new version.
    book.item("P").sources = {json::Value{{"kind", "typed"}}};
  }

  // Both references are read from the book at the time of the call, so a test may change the book
  // first.
  json::Value group() { return json::to_value(book.scope().reference()); }
  json::Value revision() { return json::to_value(book.find("k").reference()); }

  // Each call gets a fresh budget and leaves the book as it was, so the cases of a table do not
  // build on each other.
  app::Result<review::Reviewed> prepare(const json::Value& payload) {
    algebra::Budget work = budget();
    return review::construction_prepare(book.snapshot, payload, work);
  }
};

TEST_F(GeometryConstructionEdits, AnEmptyPayloadMakesABareConstructionInANewGroup) {
  // Without a constructionRef a new construction is made, and without a scopeRef a new group for
  // it as well.
  app::Result<review::Reviewed> made = prepare(json::Value::object());
  ASSERT_TRUE(made) << made.error().message;
  const Prepared& prepared = made->prepared;
  ASSERT_EQ(prepared.geometry.constructions.size(), 1u);
  const Construction& built = prepared.geometry.constructions[0];
  EXPECT_EQ(built.title, "Construction");
  EXPECT_NE(built.construction_id, "k");
  EXPECT_EQ(built.notebook_id, "n");
  EXPECT_FALSE(built.parent_version_id);
  EXPECT_FALSE(built.branch_of);
  EXPECT_TRUE(built.members.empty());
  EXPECT_TRUE(built.parameters.empty());
  EXPECT_TRUE(built.current_values.empty());
  // A new record leaves the edit with an empty creation time; the same holds for new items below.
  EXPECT_EQ(built.created_at, "");
  EXPECT_TRUE(prepared.items.empty());

  ASSERT_EQ(prepared.connected.scopes.size(), 1u);
  EXPECT_EQ(prepared.connected.scopes[0].title, "Functions and geometry");
  EXPECT_EQ(built.scope_ref, prepared.connected.scopes[0].reference());
  // With no objects there is nothing to select, but the key is still present and null.
  EXPECT_EQ(prepared.geometry.selection,
            (json::Value{{"constructionId", built.construction_id}, {"objectId", nullptr}}));

  ASSERT_TRUE(prepared.document);
  EXPECT_EQ(prepared.document->parent_id, std::optional<std::string>("d"));
  ASSERT_EQ(prepared.document->constructions.size(), 2u);
  // The new construction is listed after "k", and the document's items stay as they were because
  // it brought none.
  EXPECT_EQ(prepared.document->constructions.back(), built.reference());
  EXPECT_EQ(prepared.document->items, book.document().items);

  // Compared whole, so a key added to the review or left out of it fails here.
  EXPECT_EQ(made->review, (json::Value{{"construction", built.to_value()},
                                       {"evaluation", json::Value::array()},
                                       {"objects", json::Value::array()},
                                       {"symbols", json::Value::array()}}));
}

TEST_F(GeometryConstructionEdits, ANewConstructionReadsItsNamesAndMakesAnItemPerObject) {
  const json::Value payload{
      {"scopeRef", group()},
      {"title", "  Moving point  "},
      {"parameters", json::Value::array({parameter("s", "[0, 5]")})},
      {"currentValues", {{"s", "3/2"}}},
      {"objects", json::Value::array({free_point("A", "s", "a"), free_point("B", "2*s", json::to_value(n(0))),
                                      json::Value{{"id", "c"},
                                                  {"label", "circle"},
                                                  {"constructor", {{"kind", "circle"}, {"centre", "A"}, {"radius", "a"}}}}})}};
  app::Result<review::Reviewed> made = prepare(payload);
  ASSERT_TRUE(made) << made.error().message;
  const Prepared& prepared = made->prepared;
  const Construction& built = prepared.geometry.constructions.at(0);
  // The construction's id is new on each run, so the expected parameter id has to be built from
  // it. The payload's key "s" must have been turned into this id.
  const std::string s_id = built.construction_id + ":parameter:s";
  EXPECT_EQ(built.title, "Moving point");
  EXPECT_EQ(built.scope_ref, book.scope().reference());
  ASSERT_EQ(built.parameters.size(), 1u);
  EXPECT_EQ(built.parameters[0].id, s_id);
  EXPECT_EQ(built.current_values.at(s_id), std::optional<FExpr>(FExpr::rational(3, 2)));
  // The payload names an existing group and changes none of its given values, so that group is
  // used as it is and no new version of it is made.
  EXPECT_TRUE(prepared.connected.scopes.empty());
  EXPECT_TRUE(prepared.contexts.empty());

  ASSERT_EQ(prepared.items.size(), 3u);
  ASSERT_EQ(built.members.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(built.members[i], prepared.items[i].reference());
  const Item& a = prepared.items[0];
  EXPECT_EQ(a.item_id, "A");
  EXPECT_FALSE(a.parent_version_id);
  EXPECT_TRUE(a.sources.empty());
  EXPECT_EQ(a.authored_text, "A");
  // An object's scope is its construction, not the algebra group; the group is reached through the
  // context version, here "c".
  EXPECT_EQ(a.scope_id, built.construction_id);
  EXPECT_EQ(a.context_version_id, std::optional<std::string>("c"));
  EXPECT_FALSE(a.interpretation_diagnostic);
  EXPECT_EQ(a.created_at, "");
  // The texts "s" and "a" are stored as symbol ids: the parameter's own id and the shared "g:a". A
  // free point follows no function, so functionRef is null.
  EXPECT_EQ(*a.meaning, (json::Value{{"family", geometry_family()},
                                     {"payload",
                                      {{"kind", "geometryObject"},
                                       {"label", "A"},
                                       {"constructor", json::to_value(point(s(s_id), s("g:a")))},
                                       {"constructionId", built.construction_id},
                                       {"functionRef", nullptr}}}}));
  EXPECT_EQ(prepared.items[2].authored_text, "circle");

  // The new members go last in the document, and the first object is selected.
  const std::vector<ItemRef>& items = prepared.document->items;
  ASSERT_EQ(items.size(), book.document().items.size() + 3);
  EXPECT_TRUE(std::equal(built.members.begin(), built.members.end(), items.end() - 3));
  EXPECT_EQ(prepared.geometry.selection->at("objectId"), "A");

  const json::Value& shown = made->review;
  EXPECT_EQ(shown.at("construction"), built.to_value());
  EXPECT_EQ(shown.at("symbols"), json::to_value(book.context().symbols));
  ASSERT_EQ(shown.at("objects").size(), 3u);
  // The review shows the expression as it was read: "2*s" has become a product of 2 and the
  // parameter's id.
  EXPECT_EQ(shown.at("objects")[1],
            (json::Value{{"id", "B"}, {"label", "B"}, {"constructor", json::to_value(point(FExpr::times(n(2), s(s_id)), n(0)))}}));
  const json::Value& evaluation = shown.at("evaluation");
  ASSERT_EQ(evaluation.size(), 3u);
  EXPECT_EQ(evaluation[0].at("status"), "defined");
  // A is (s, a) with s = 3/2 and a = 2, so its point is (3/2, 2). The circle around it has the
  // radius a = 2 and is defined too.
  EXPECT_EQ(evaluation[0].at("value").at("point").at("x"), json::to_value(FExpr::rational(3, 2)));
  EXPECT_EQ(evaluation[0].at("value").at("point").at("y"), json::to_value(n(2)));
  EXPECT_EQ(evaluation[2].at("status"), "defined");
}

TEST_F(GeometryConstructionEdits, AcceptingAnUnchangedConstructionMakesNewVersionsOfEverything) {
  // Sets fields that a revision must carry over, and puts an unrelated item in front of P and Q to
  // show that the document's other items keep their place and version.
  book.find("k").branch_of = ConstructionRef{"origin", "originv"};
  book.find("k").created_at = "2026-01-01T00:00:00.000Z";
  book.document().items.insert(book.document().items.begin(), ItemRef{"line", "linev"});
  app::Result<review::Reviewed> made = prepare(json::Value{{"constructionRef", revision()}, {"baseDocumentId", "d"}});
  ASSERT_TRUE(made) << made.error().message;
  const Prepared& prepared = made->prepared;
  const Construction& old = book.find("k");
  const Construction& built = prepared.geometry.constructions.at(0);
  EXPECT_EQ(built.construction_id, "k");
  // The construction keeps its id and gets a new version id, with the old version as its parent.
  EXPECT_NE(built.id, "kv");
  EXPECT_EQ(built.parent_version_id, std::optional<std::string>("kv"));
  EXPECT_EQ(built.title, old.title);
  EXPECT_EQ(built.branch_of, old.branch_of);
  EXPECT_EQ(built.created_at, old.created_at);
  EXPECT_EQ(built.parameters, old.parameters);
  EXPECT_EQ(built.current_values, old.current_values);
  EXPECT_EQ(built.scope_ref, old.scope_ref);

  ASSERT_EQ(prepared.items.size(), 2u);
  const Item* p = find_item(prepared, "P");
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p->id, "Pv");
  // Items follow the same rule as the construction: the id stays, the version is new, and the
  // parent is the version replaced, although nothing in P or Q was changed.
  EXPECT_EQ(p->parent_version_id, std::optional<std::string>("Pv"));
  EXPECT_EQ(p->sources, book.item("P").sources);
  EXPECT_EQ(find_item(prepared, "Q")->parent_version_id, std::optional<std::string>("Qv"));

  const Document& document = *prepared.document;
  // P and Q appear once each, in their new versions; the old references must be replaced, not left
  // beside the new ones. The same goes for the construction in the next check.
  EXPECT_EQ(document.items, (std::vector<ItemRef>{ItemRef{"line", "linev"}, built.members[0], built.members[1]}));
  EXPECT_EQ(document.constructions, std::vector<ConstructionRef>{built.reference()});
  EXPECT_EQ(document.algebra_scopes, book.document().algebra_scopes);
  // P's x is the parameter t, whose inherited value is 1.
  EXPECT_EQ(made->review.at("evaluation")[0].at("value").at("point").at("x"), json::to_value(n(1)));
}

TEST_F(GeometryConstructionEdits, ANinthConstructionIsRefusedButOneOfEightMayBeRevised) {
  // With "k" this makes eight listed constructions. A new one would be the ninth, while a revision
  // takes the place of its own entry and leaves the count at eight. After one is dropped, seven
  // and a new one fit again.
  for (int i = 1; i < 8; ++i) book.construction("k" + std::to_string(i));
  EXPECT_EQ(error_of(prepare(json::Value::object())), request("Use at most eight constructions."));
  EXPECT_TRUE(prepare(json::Value{{"constructionRef", revision()}}));
  book.document().constructions.pop_back();
  EXPECT_TRUE(prepare(json::Value::object()));
}

TEST_F(GeometryConstructionEdits, TitlesCountCharactersAsSentAndAreStoredTrimmed) {
  // The accented letter takes two bytes in UTF-8, so this title has 120 characters but 240 bytes;
  // a limit that counted bytes would refuse it.
  std::string accented;
  for (int i = 0; i < 120; ++i) accented += "\u00e9";
  struct Case {
    json::Value title;
    std::optional<std::string> stored;  // none: refused
  };
  // The length is checked before trimming: a space and 120 letters make 121 characters and are
  // refused, though the trimmed title would fit. Blank titles are refused as well, while a title
  // that is no text counts as not given and leaves the old one.
  const Case cases[] = {
      {std::string(120, 'x'), std::string(120, 'x')},
      {accented, accented},
      {std::string(121, 'x'), std::nullopt},
      {" " + std::string(120, 'x'), std::nullopt},
      {"  Triangles \t", "Triangles"},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {json::Value(7), "Construction k"},
  };
  for (const Case& c : cases) {
    app::Result<review::Reviewed> made = prepare(json::Value{{"constructionRef", revision()}, {"title", c.title}});
    if (!c.stored) {
      EXPECT_EQ(error_of(made), request("Give the construction a title of 1–120 characters.")) << c.title.dump();
      continue;
    }
    ASSERT_TRUE(made) << c.title.dump() << ": " << made.error().message;
    EXPECT_EQ(made->prepared.geometry.constructions.at(0).title, *c.stored);
  }
}

TEST_F(GeometryConstructionEdits, ParametersAreRefusedInTheOrderOfTheirChecks) {
  json::Value nine = json::Value::array();
  for (int i = 0; i < 9; ++i) nine.push_back(parameter("p" + std::to_string(i)));
  const std::string own = "k:parameter:";
  struct Case {
    json::Value parameters;
    json::Value error;
  };
  // A name must read as a bare identifier: "2" is a number and "t+1" a sum. "a" is already a
  // shared symbol of the group. An explicit id must begin with "k:parameter:" and be unused; the
  // last case fails because the parameter t already gets "k:parameter:t".
  const Case cases[] = {
      {nine, request("Use at most eight construction parameters.")},
      {json::Value::array({{{"domain", "R"}}}), request("Missing name.")},
      {json::Value::array({{{"name", 3}}}), request("Missing name.")},
      {json::Value::array({parameter("2")}), request("Choose distinct parameter identifiers.")},
      {json::Value::array({parameter("t+1")}), request("Choose distinct parameter identifiers.")},
      {json::Value::array({parameter("u"), parameter("u")}), request("Choose distinct parameter identifiers.")},
      {json::Value::array({parameter("u", nullptr)}),
       refused("invalid_data", "The notebook command or stored record is invalid.")},
      {json::Value::array({{{"name", "u"}}}),
       refused("invalid_data", "The notebook command or stored record is invalid.")},
      {json::Value::array({parameter("a")}),
       request("A construction parameter needs a name distinct from the shared symbols.")},
      {json::Value::array({{{"name", "u"}, {"id", "u"}, {"domain", "R"}}}),
       request("Each construction parameter needs a distinct local identity.")},
      {json::Value::array({{{"name", "u"}, {"id", "other:parameter:u"}, {"domain", "R"}}}),
       request("Each construction parameter needs a distinct local identity.")},
      {json::Value::array({parameter("t"), {{"name", "u"}, {"id", own + "t"}, {"domain", "R"}}}),
       request("Each construction parameter needs a distinct local identity.")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(prepare(json::Value{{"constructionRef", revision()}, {"parameters", c.parameters}})), c.error)
        << c.parameters.dump();
  }

  // An explicit id with the construction's own beginning is kept as written.
  app::Result<review::Reviewed> made = prepare(json::Value{
      {"constructionRef", revision()},
      {"parameters", json::Value::array({parameter("t"), {{"name", "u"}, {"id", own + "speed"}, {"domain", "R"}}})}});
  // The id need not end in the name: u is stored under "k:parameter:speed".
  ASSERT_TRUE(made) << made.error().message;
  const Construction& built = made->prepared.geometry.constructions.at(0);
  ASSERT_EQ(built.parameters.size(), 2u);
  EXPECT_EQ(built.parameters[0].id, t);
  EXPECT_EQ(built.parameters[1].id, own + "speed");
  // A new parameter has an entry without a value, and the inherited value of t survives the new
  // declaration. A missing entry would make at() throw.
  EXPECT_EQ(built.current_values.at(own + "speed"), std::nullopt);
  EXPECT_EQ(built.current_values.at(t), std::optional<FExpr>(n(1)));
}

TEST_F(GeometryConstructionEdits, AnInheritedParameterNamedLikeANewSharedSymbolIsRefused) {
  // The given value t = 4 adds a shared symbol "t". The payload declares no parameters, so the
  // clash is with the inherited one, which must therefore be checked against the changed group as
  // well.
  const json::Value payload{{"constructionRef", revision()},
                            {"givenValues", json::Value::array({{{"name", "t"}, {"value", "4"}}})}};
  EXPECT_EQ(error_of(prepare(payload)),
            request("A construction parameter needs a name distinct from the shared symbols."));
}

TEST_F(GeometryConstructionEdits, CurrentValuesNameDeclaredParametersInsideTheirDomains) {
  // Declares t again with a narrower domain and adds u, which no case gives a value.
  const json::Value declared = json::Value::array({parameter("t", "[0, 2]"), parameter("u")});
  struct Case {
    json::Value values;
    json::Value error;  // null: accepted
    std::optional<FExpr> t_value;
  };
  // Null clears the value, and an empty object keeps the inherited 1. The domain [0, 2] includes
  // its end, so 2 passes and 3 does not. A key may be the parameter's name or its full id; "v" is
  // neither.
  const Case cases[] = {
      {{{"t", nullptr}}, nullptr, std::nullopt},
      {{{"t", "2"}}, nullptr, n(2)},
      {{{t, "1/2"}}, nullptr, FExpr::rational(1, 2)},
      {json::Value::object(), nullptr, n(1)},
      {{{"t", "3"}}, refused("outside_domain", "The construction input is outside its admitted domain."), std::nullopt},
      {{{"v", "1"}}, request("Set a declared construction parameter."), std::nullopt},
  };
  for (const Case& c : cases) {
    app::Result<review::Reviewed> made =
        prepare(json::Value{{"constructionRef", revision()}, {"parameters", declared}, {"currentValues", c.values}});
    if (!c.error.is_null()) {
      EXPECT_EQ(error_of(made), c.error) << c.values.dump();
      continue;
    }
    ASSERT_TRUE(made) << c.values.dump() << ": " << made.error().message;
    const CurrentValues& stored = made->prepared.geometry.constructions.at(0).current_values;
    // Both parameters have an entry in each accepted case, even when one holds no value.
    ASSERT_EQ(stored.size(), 2u) << c.values.dump();
    EXPECT_EQ(stored.at(t), c.t_value) << c.values.dump();
    EXPECT_EQ(stored.at("k:parameter:u"), std::nullopt);
  }
}

TEST_F(GeometryConstructionEdits, TextsThatDoNotParseKeepTheParsersRefusal) {
  // A lone opening parenthesis fails in the parser, once as a value and once as a name. The
  // parser's code has to come through; in particular the name must not end in the refusal about
  // distinct identifiers.
  app::Result<review::Reviewed> value = prepare(json::Value{{"constructionRef", revision()}, {"currentValues", {{"t", "("}}}});
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().code, "invalid_expression");
  app::Result<review::Reviewed> name =
      prepare(json::Value{{"constructionRef", revision()}, {"parameters", json::Value::array({parameter("(")})}});
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error().code, "invalid_expression");
}

TEST_F(GeometryConstructionEdits, InheritedValuesOfDroppedParametersGoButAPayloadKeyForOneFails) {
  // The construction now has t = 1 and u = 2, while the payload below declares t alone.
  const std::string u = book.parameter("k", "u", n(2));
  const json::Value only_t{{"constructionRef", revision()}, {"parameters", json::Value::array({parameter("t")})}};
  app::Result<review::Reviewed> made = prepare(only_t);
  ASSERT_TRUE(made) << made.error().message;
  // Comparing the whole map shows that the entry of u is gone, not merely emptied.
  EXPECT_EQ(made->prepared.geometry.constructions.at(0).current_values, (CurrentValues{{t, n(1)}}));

  json::Value naming_u = only_t;
  // An inherited value is dropped silently, but a value that the payload itself sets for u is
  // refused, whether the key is the name or the full id.
  naming_u["currentValues"] = {{"u", "1"}};
  EXPECT_EQ(error_of(prepare(naming_u)), request("Set a declared construction parameter."));
  naming_u["currentValues"] = {{u, "1"}};
  EXPECT_EQ(error_of(prepare(naming_u)), request("Set a declared construction parameter."));
}

TEST_F(GeometryConstructionEdits, ObjectsAreRefusedInTheOrderOfTheirChecks) {
  book.construction("other");
  book.object("other", "X", point(n(0), n(0)));
  const ItemRef f = book.function("f", "f", free_x());
  book.function("gone", "h", free_x());
  // The function "gone" stays recorded in the snapshot but leaves the document's items, so it
  // exists without being active.
  book.document().items.pop_back();

  const json::Value invalid_data = refused("invalid_data", "The notebook command or stored record is invalid.");
  struct Case {
    json::Value objects;
    json::Value error;
  };
  // "z" is an unknown name in a text, and "g:b" an undeclared id in a stored expression; both
  // count as unbound. "X" belongs to the other construction and "f" to a function, so neither id
  // is free. Q is active but a point, not a function. The circle comes before its centre P in the
  // list, and what is refused is still its radius of -1.
  const Case cases[] = {
      {json::Value::array({free_point("A", "z", "0")}),
       refused("unbound_symbols", "Declare every shared symbol or driving parameter before accepting.")},
      {json::Value::array({free_point("A", json::to_value(s("g:b")), "0")}),
       refused("unbound_symbols", "Declare every shared symbol or driving parameter before accepting.")},
      {json::Value::array({free_point("A", nullptr, "0")}), invalid_data},
      {json::Value::array({{{"label", "A"}, {"constructor", {{"kind", "freePoint"}, {"x", "0"}, {"y", "0"}}}}}),
       request("Missing id.")},
      {json::Value::array({{{"id", "A"}, {"constructor", {{"kind", "freePoint"}, {"x", "0"}, {"y", "0"}}}}}),
       request("Missing label.")},
      {json::Value::array({{{"id", "A"}, {"label", "A"}, {"constructor", {{"kind", "spiral"}}}}}), invalid_data},
      {json::Value::array({{{"id", "A"}, {"label", "A"}}}), invalid_data},
      {json::Value::array({free_point("A", "0", "0"), free_point("A", "1", "0")}),
       refused("invalid_geometry", "Use unique object identities and nonempty labels up to 80 characters.")},
      {json::Value::array({free_point("X", "0", "0")}),
       request("An object already belongs to another construction or item.")},
      {json::Value::array({free_point("f", "0", "0")}),
       request("An object already belongs to another construction or item.")},
      {json::Value::array({{{"id", "F"}, {"label", "F"}, {"constructor", {{"kind", "functionCurve"}, {"function", "gone"}}}}}),
       request("Choose an active function specification.")},
      {json::Value::array({{{"id", "F"}, {"label", "F"}, {"constructor", {{"kind", "functionCurve"}, {"function", "Q"}}}}}),
       request("Choose an explicit real function specification.")},
      {json::Value::array({{{"id", "c"},
                            {"label", "c"},
                            {"constructor", {{"kind", "circle"}, {"centre", "P"}, {"radius", "-1"}}}},
                           free_point("P", "0", "0")}),
       refused("invalid_geometry", "A circle's radius must be nonnegative.")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(prepare(json::Value{{"constructionRef", revision()}, {"objects", c.objects}})), c.error)
        << c.objects.dump();
  }

  // Keeping its own item is no conflict; a curve records the function version it follows.
  app::Result<review::Reviewed> made = prepare(json::Value{
      {"constructionRef", revision()},
      {"objects", json::Value::array({free_point("P", "t", "a"),
                                      {{"id", "F"}, {"label", "F"}, {"constructor", {{"kind", "functionCurve"}, {"function", "f"}}}}})}});
  ASSERT_TRUE(made) << made.error().message;
  // P's item belongs to the construction being revised, so it gets a next version. F is a new id
  // and has no parent.
  EXPECT_EQ(find_item(made->prepared, "P")->parent_version_id, std::optional<std::string>("Pv"));
  const Item* curve = find_item(made->prepared, "F");
  ASSERT_NE(curve, nullptr);
  EXPECT_FALSE(curve->parent_version_id);
  EXPECT_EQ(curve->meaning->at("payload").at("functionRef"), json::to_value(f));
  // Q left the construction, so its item leaves the document.
  const std::vector<ItemRef>& items = made->prepared.document->items;
  EXPECT_TRUE(std::none_of(items.begin(), items.end(), [](const ItemRef& r) { return r.item_id == "Q"; }));
}

TEST_F(GeometryConstructionEdits, RemovingAnObjectOfARevisedConstructionKeepsTheOthers) {
  // No objects are sent, so the stored ones are taken and P is left out of them.
  app::Result<review::Reviewed> made = prepare(json::Value{{"constructionRef", revision()}, {"removeObjectId", "P"}});
  ASSERT_TRUE(made) << made.error().message;
  const Construction& built = made->prepared.geometry.constructions.at(0);
  ASSERT_EQ(built.members.size(), 1u);
  EXPECT_EQ(built.members[0].item_id, "Q");
  // P and Q were the document's only items, so after the removal its items equal the
  // construction's members. The selection falls to Q, now the first object.
  EXPECT_EQ(made->prepared.document->items, built.members);
  EXPECT_EQ(made->prepared.geometry.selection->at("objectId"), "Q");
  EXPECT_EQ(made->review.at("objects").size(), 1u);
}

TEST_F(GeometryConstructionEdits, ChangedGivensMoveTheConstructionToTheNewGroupVersion) {
  // The point's text "b" can be read only if the given value b = 3 is applied to the group first.
  const json::Value payload{{"constructionRef", revision()},
                            {"givenValues", json::Value::array({{{"name", "b"}, {"value", "3"}}})},
                            {"objects", json::Value::array({free_point("P", "t", "b")})}};
  app::Result<review::Reviewed> made = prepare(payload);
  ASSERT_TRUE(made) << made.error().message;
  const Prepared& prepared = made->prepared;
  ASSERT_EQ(prepared.connected.scopes.size(), 1u);
  ASSERT_EQ(prepared.contexts.size(), 1u);
  const connected::Scope& group_version = prepared.connected.scopes[0];
  EXPECT_EQ(group_version.parent_id, std::optional<std::string>("gv"));
  const Construction& built = prepared.geometry.constructions.at(0);
  // The construction and its items must refer to the new group version and its context; with the
  // old ones, "b" would be unknown to them.
  EXPECT_EQ(built.scope_ref, group_version.reference());
  EXPECT_EQ(prepared.items.at(0).context_version_id, std::optional<std::string>(prepared.contexts[0].id));
  // The new group version replaces "gv" in the document and is not listed beside it.
  EXPECT_EQ(prepared.document->algebra_scopes, std::vector<ScopeRef>{group_version.reference()});
  // The symbols are the old a and the new b; P is (t, b), so its y is 3.
  EXPECT_EQ(made->review.at("symbols").size(), 2u);
  EXPECT_EQ(made->review.at("evaluation")[0].at("value").at("point").at("y"), json::to_value(n(3)));
}

TEST_F(GeometryConstructionEdits, FailuresOfTheOpeningStepsArePassedOn) {
  // The document is "d", so a payload prepared against "old" is out of date.
  EXPECT_EQ(error_of(prepare(json::Value{{"baseDocumentId", "old"}})),
            refused("stale_document", "The document changed. Review the current version."));
  // The construction is still recorded but no longer listed in the document, which makes its
  // reference stale.
  book.document().constructions.clear();
  EXPECT_EQ(error_of(prepare(json::Value{{"constructionRef", revision()}})),
            refused("stale_construction", "The construction changed. Review its current inputs."));
  // Without a constructionRef the emptied list does not matter, and the unknown group version
  // "gv0" is what fails.
  EXPECT_EQ(error_of(prepare(json::Value{{"scopeRef", {{"scopeId", "g"}, {"versionId", "gv0"}}}})),
            request("This algebra group version is unavailable."));
}

TEST_F(GeometryConstructionEdits, TheReviewShowsTheValueOfTheChangeAlone) {
  const json::Value payload{{"constructionRef", revision()}, {"title", "Shown"}};
  // Returns the review value by itself, without the prepared records that construction_prepare
  // gives beside it.
  app::Result<json::Value> shown = review::review(book.snapshot, payload, "review_geometry_construction");
  ASSERT_TRUE(shown) << shown.error().message;
  EXPECT_EQ(shown->at("construction").at("title"), "Shown");
  EXPECT_EQ(shown->at("construction").at("parentVersionId"), "kv");
  // One entry for each of P and Q, although only the title was changed.
  EXPECT_EQ(shown->at("evaluation").size(), 2u);

  // A refusal from preparing the change reaches the caller with its message, here under another
  // action text.
  app::Result<json::Value> refused_review =
      review::review(book.snapshot, json::Value{{"constructionRef", revision()}, {"title", ""}}, "anything else");
  ASSERT_FALSE(refused_review);
  EXPECT_EQ(refused_review.error().message, "Give the construction a title of 1–120 characters.");
}

}  // namespace
}  // namespace lumaro::foundation::geometry::testing
