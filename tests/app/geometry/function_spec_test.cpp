// Accepting a real-function specification: a new function item or the next
// version of one, written or measured from a construction, with its sources,
// its shared group and the checks run on the merged change.
#include <gtest/gtest.h>

#include "app/foundation/geometry/graph.hpp"
#include "app/foundation/geometry/merge.hpp"
#include "app/foundation/geometry/resolve.hpp"
#include "app/foundation/geometry/review.hpp"
#include "core/functions/parser.hpp"
#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry::testing {
namespace {

namespace review = geometry::review;
namespace ct = connected::testing;

// Both branches give a JSON value, so one table column can expect either the plain string
// "accepted" or a whole error object. Code and message are compared together: the right code with
// another wording still fails a test.
json::Value outcome(const app::Result<review::Reviewed>& result) {
  if (result) return "accepted";
  return json::Value{{"code", result.error().code}, {"message", result.error().message}};
}

json::Value request_refusal(const std::string& message) { return {{"code", "invalid_request"}, {"message", message}}; }

// The reply to input of the wrong shape. It doesn't name the offending field, so the cases that
// expect it must change just one thing from a request that would otherwise be accepted.
const json::Value kUnreadable{{"code", "invalid_data"},
                               {"message", "The notebook command or stored record is invalid."}};

// The expression is JSON, so a caller can pass formula text, a serialized expression or null. A
// null expression leaves the key present, which is not the same request as one with the key
// erased; tests that need it absent erase it afterwards.
json::Value written(json::Value expression, std::string argument = "x") {
  return json::Value{{"name", "f"},
                     {"argument", std::move(argument)},
                     {"expression", std::move(expression)},
                     {"domain", "R"},
                     {"codomain", "R"}};
}

bool is_fresh_id(const std::string& text) {
  // The length test comes first because the next operand reads index 14, which a shorter string
  // might not have.
  if (text.size() != 36 || text[14] != '4') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // One inequality catches both mistakes: a hyphen in the wrong place and another character
    // where a hyphen belongs. For example, at index 8 `dash` is true, so anything but '-' fails.
    if (dash != (text[i] == '-')) return false;
    if (!dash && !((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) return false;
  }
  return true;
}

// Tests change `book` first and then call `prepare`, which reads the snapshot as it is at that
// moment. The one budget `work` serves the preparing, the evaluation and the graph check of a
// test.
struct GeometryFunctionSpec : ::testing::Test {
  Notebook book;
  algebra::Budget work = budget();

  void SetUp() override {
    book.snapshot.notebook_id = "n";
    // Formulas in the tests write the name `a`, while accepted bodies hold the id `g:a`. With the
    // value 2 given on the next line, `a*x+1` at 3 comes to 7.
    book.context().symbols = {scalar::Symbol{"g:a", "a", "scalar"}};
    book.give("a", ct::rational(2));
  }
  json::Value group() { return json::to_value(book.scope().reference()); }
  json::Value payload(json::Value specification) {
    return json::Value{{"baseDocumentId", "d"}, {"scopeRef", group()}, {"specification", std::move(specification)}};
  }
  app::Result<review::Reviewed> prepare(const json::Value& payload) {
    return review::function_prepare(book.snapshot, payload, work);
  }
  // The new item's exact value at `input`, through the merged change.
  std::string value_at(const review::Reviewed& reviewed, std::int64_t input) {
    // The merge has to come first: the new item, and sometimes a new group version, exist only in
    // the prepared change, so the function can't be resolved from the book alone.
    const Snapshot merged = merge(book.snapshot, reviewed.prepared);
    auto resolved = resolved_function(merged, reviewed.prepared.items.at(0), work);
    // A failure comes back as its error code in place of a value. The comparison in the test then
    // fails and prints the code, and nothing dereferences an empty result.
    if (!resolved) return resolved.error().code;
    auto value = resolved->specification.value(n(input), resolved->environment, work);
    return value ? json::to_text(*value) : std::string(value.error().code);
  }
};

TEST_F(GeometryFunctionSpec, ANewFunctionIsAppendedWithItsBoundInputAndGroup) {
  // An item already in the document gives the order check below something to show: the new
  // function must come after it.
  const ItemRef before = book.function("G", "g", n(1));
  auto made = prepare(payload(written("a*x+1")));
  ASSERT_TRUE(made) << made.error().message;
  const Prepared& prepared = made->prepared;
  ASSERT_EQ(prepared.items.size(), 1u);
  const Item& item = prepared.items[0];
  EXPECT_TRUE(is_fresh_id(item.item_id)) << item.item_id;
  EXPECT_TRUE(is_fresh_id(item.id));
  EXPECT_NE(item.id, item.item_id);
  EXPECT_EQ(item.notebook_id, "n");
  EXPECT_FALSE(item.parent_version_id);
  EXPECT_TRUE(item.sources.empty());
  EXPECT_EQ(item.scope_id, "g");
  EXPECT_FALSE(item.interpretation_diagnostic);
  EXPECT_EQ(item.context_version_id, std::optional<std::string>("c"));
  EXPECT_EQ(item.created_at, "");

  // The item id is generated during `prepare`, so the argument id, and the whole expected
  // specification built on it, can only be written once the result is there.
  const std::string x = item.item_id + ":argument:x";
  functions::FunctionSpec expected;
  expected.name = "f";
  expected.argument = x;
  // Both names of the typed text are replaced: `a` by the group's symbol id and `x` by the item's
  // own argument id.
  expected.body = FExpr::plus(FExpr::times(s("g:a"), s(x)), n(1));
  expected.domain = functions::domain::RealDomain::all();
  expected.codomain = functions::domain::RealDomain::all();
  // The stored payload is the specification plus two keys, `scopeRef` and `measurement`. A written
  // function keeps the second as an explicit null, the same form the notebook's `function` builds.
  json::Value stored = json::to_value(expected);
  stored["scopeRef"] = {{"scopeId", "g"}, {"versionId", "gv"}};
  stored["measurement"] = nullptr;
  ASSERT_TRUE(item.meaning);
  EXPECT_TRUE(json::equal(*item.meaning, json::Value{{"family", {{"id", "scalar-v1"}, {"version", 3}}},
                                                     {"payload", stored}}))
      << item.meaning->dump();
  // The authored text is the notation of the accepted specification, not the string `a*x+1` that
  // was sent.
  EXPECT_EQ(item.authored_text, expected.notation());

  // The document: a new version after "d", the function last.
  ASSERT_TRUE(prepared.document);
  EXPECT_EQ(prepared.document->parent_id, std::optional<std::string>("d"));
  EXPECT_NE(prepared.document->id, "d");
  EXPECT_EQ(prepared.document->items, (std::vector<ItemRef>{before, item.reference()}));
  EXPECT_FALSE(prepared.document->review_batch_id);
  // One inner list for the one prepared item, empty because that item has no sources.
  EXPECT_EQ(prepared.source_checks, (std::vector<std::vector<json::Value>>{{}}));
  EXPECT_TRUE(prepared.connected.scopes.empty());  // the group is used as it is
  EXPECT_FALSE(prepared.batch);
  EXPECT_EQ(value_at(*made, 3), json::to_text(n(7)));

  // What the review shows.
  const json::Value& shown = made->review;
  EXPECT_EQ(shown["notation"], item.authored_text);
  // Here the specification is bare: group and measurement stand beside it in the review under
  // their own keys, unlike in the stored payload.
  EXPECT_TRUE(json::equal(shown["specification"], json::to_value(expected)));
  EXPECT_EQ(shown["scopeRef"], (json::Value{{"scopeId", "g"}, {"versionId", "gv"}}));
  EXPECT_EQ(shown["symbols"], json::Value::array({{{"id", "g:a"}, {"name", "a"}, {"role", "scalar"}}}));
  EXPECT_TRUE(shown["measurement"].is_null());
  for (const char* key : {"expressionDomain", "totality", "range", "rangeStatus", "codomainInclusion", "injectivity"})
    EXPECT_TRUE(shown["analysis"].contains(key)) << key;
  // With a = 2 the function is 2x+1, which is strictly increasing, so no two inputs share a value.
  EXPECT_EQ(shown["analysis"]["injectivity"]["outcome"], "established");
  // Notation, specification, scopeRef, symbols, measurement and analysis make six. A key added to
  // the review must be added to this test too.
  EXPECT_EQ(shown.size(), 6u);

  // The change passes the dependency check as the store would hold it.
  EXPECT_TRUE(check_graph(merge(book.snapshot, prepared), work));
}

TEST_F(GeometryFunctionSpec, ARevisionKeepsItsItemAndPlace) {
  const ItemRef old = book.function("F", "f", n(1));
  // A second function after the revised one shows whether the revision takes the old place or
  // moves to the end.
  const ItemRef after = book.function("G", "g", n(2));
  const json::Value typed{{"kind", "typed"}, {"draftVersionId", "dv"}};
  book.item("F").sources = {typed};
  json::Value proposal = payload(written("x^2"));
  // The reference carries both the item id and the version id, so a revision states exactly which
  // version it started from.
  proposal["replaceItem"] = json::to_value(old);
  auto made = prepare(proposal);
  ASSERT_TRUE(made) << made.error().message;
  const Item& item = made->prepared.items.at(0);
  EXPECT_EQ(item.item_id, "F");
  EXPECT_EQ(item.parent_version_id, std::optional<std::string>("Fv"));
  EXPECT_NE(item.id, "Fv");
  // The proposal names no sources; they are taken over from the version being replaced, and the
  // source checks list the same ones.
  EXPECT_EQ(item.sources, std::vector<json::Value>{typed});
  EXPECT_EQ(made->prepared.source_checks, (std::vector<std::vector<json::Value>>{{typed}}));
  EXPECT_EQ(made->prepared.document->items, (std::vector<ItemRef>{item.reference(), after}));
  // The argument id is built on the item id, which a revision keeps, so it reads the same as in
  // the old version even though the version id is new.
  EXPECT_EQ((*item.meaning)["payload"]["argument"], "F:argument:x");
  EXPECT_EQ(value_at(*made, 3), json::to_text(n(9)));
}

TEST_F(GeometryFunctionSpec, TheBoundInputMustBeOneSymbol) {
  // The list mixes text that doesn't parse, text that parses to more than a symbol, and `pi`,
  // which looks like a name but can't serve as an input. One message answers them all.
  for (const char* argument : {"2", "x+1", "x+", "", "pi", "F:"}) {
    EXPECT_EQ(outcome(prepare(payload(written("1", argument)))), request_refusal("Choose a valid input identifier."))
        << argument;
  }
  // A symbol id gives its last part as the name; the name and the whole text both mean the input.
  const json::Value body = json::to_value(FExpr::plus(s("t"), s("p:q:t")));
  auto made = prepare(payload(written(body, "p:q:t")));
  ASSERT_TRUE(made) << made.error().message;
  const std::string t = made->prepared.items[0].item_id + ":argument:t";
  EXPECT_EQ((*made->prepared.items[0].meaning)["payload"]["argument"], t);
  EXPECT_EQ(made->review["specification"]["body"], json::to_value(FExpr::plus(s(t), s(t))));

  // The name is the symbol the parser reads, whatever surrounds it.
  for (const char* spaced : {" x ", "{x}", "F: x"}) {
    auto read = prepare(payload(written("x^3", spaced)));
    ASSERT_TRUE(read) << spaced << ": " << read.error().message;
    EXPECT_EQ((*read->prepared.items[0].meaning)["payload"]["argument"], read->prepared.items[0].item_id + ":argument:x");
    EXPECT_EQ(value_at(*read, 2), json::to_text(n(8))) << spaced;
  }

  json::Value unnamed = written("x");
  unnamed.erase("name");
  EXPECT_EQ(outcome(prepare(payload(unnamed))), request_refusal("Missing name."));
  json::Value no_input = written("x");
  // A number where text is expected is reported in the same words as an absent argument.
  no_input["argument"] = 1;
  EXPECT_EQ(outcome(prepare(payload(no_input))), request_refusal("Missing argument."));
  // With no specification at all, both name and argument are lacking; the message shows that the
  // name is looked at first.
  EXPECT_EQ(outcome(prepare(json::Value{{"scopeRef", group()}})), request_refusal("Missing name."));
}

TEST_F(GeometryFunctionSpec, PiecesAndBodies) {
  // Piece i covers the half-open interval from i to i+1 with the value x+i. Neighbours therefore
  // meet without overlapping, and sixteen of them fill [0,16) exactly.
  const auto pieces = [](std::size_t count) {
    json::Value list = json::Value::array();
    for (std::size_t i = 0; i < count; ++i) {
      const std::string k = std::to_string(i);
      list.push_back({{"domain", "[" + k + "," + std::to_string(i + 1) + ")"}, {"expression", "x+" + k}});
    }
    return list;
  };
  json::Value sixteen = written(nullptr);
  // The key is erased, not left null, so that the pieces are the only body in the request.
  sixteen.erase("expression");
  sixteen["pieces"] = pieces(16);
  sixteen["domain"] = "[0,16)";
  auto made = prepare(payload(sixteen));
  ASSERT_TRUE(made) << made.error().message;
  const json::Value& body = made->review["specification"]["body"];
  EXPECT_EQ(body["kind"], "piecewise");
  ASSERT_EQ(body["cases"].size(), 16u);
  EXPECT_EQ(body["cases"][5]["argument"], made->prepared.items[0].item_id + ":argument:x");
  // The input 5 is a boundary. Piece 4 covers [4,5) and leaves it out, so piece 5 applies and
  // gives 5+5 = 10; taking the wrong side would give 9.
  EXPECT_EQ(value_at(*made, 5), json::to_text(n(10)));

  // Seventeen are refused before any piece is read.
  json::Value seventeen = sixteen;
  seventeen["pieces"] = json::Value::array();
  // Null pieces would be unreadable if anyone looked at them. Getting the message about the count
  // proves that the count is checked before the contents.
  for (int i = 0; i < 17; ++i) seventeen["pieces"].push_back(nullptr);
  EXPECT_EQ(outcome(prepare(payload(seventeen))), request_refusal("Use at most sixteen interval pieces."));

  struct Case {
    const char* what;
    json::Value specification;
    json::Value error;
  };
  // A usable `body` doesn't help when `expression` and `pieces` are present as null. The next case
  // erases `expression`, and there `body` is read.
  json::Value null_bodies = written(nullptr);
  null_bodies["pieces"] = nullptr;
  null_bodies["body"] = "x";
  json::Value by_body = written(nullptr);
  by_body.erase("expression");
  by_body["body"] = "x-a";
  json::Value no_codomain = written("x");
  no_codomain.erase("codomain");
  json::Value no_body = written(nullptr);
  no_body.erase("expression");
  json::Value piece_without_value = sixteen;
  piece_without_value["pieces"] = json::Value::array({{{"domain", "[0,1)"}}});
  json::Value piece_without_domain = sixteen;
  piece_without_domain["pieces"] = json::Value::array({{{"expression", "x"}}});
  json::Value bad_domain = written("x");
  bad_domain["domain"] = json::Value{{"intervals", 3}};
  // In `b*x+a+c(x)` only `b` is reported: `a` is bound in the group, and the message leaves out
  // the called name `c`.
  const Case cases[] = {
      {"null pieces, null expression", null_bodies, kUnreadable},
      {"body read without expression", by_body, "accepted"},
      {"no codomain", no_codomain, kUnreadable},
      {"no body at all", no_body, kUnreadable},
      {"piece without expression", piece_without_value, kUnreadable},
      {"piece without domain", piece_without_domain, kUnreadable},
      {"domain of the wrong shape", bad_domain, kUnreadable},
      {"unbound names, sorted", written("b*x+a+c(x)"), {{"code", "unbound_symbols"}, {"message", "Review shared bindings for b."}}},
      {"two unbound names", written("b*x+z"), {{"code", "unbound_symbols"}, {"message", "Review shared bindings for b, z."}}},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(prepare(payload(c.specification))), c.error) << c.what;

  // With the group's symbols gone, `a` is unbound as well. The text names `b` first but the
  // message says "a, b", so the list is sorted and not in order of appearance.
  book.context().symbols.clear();
  EXPECT_EQ(outcome(prepare(payload(written("b*x+a")))),
            (json::Value{{"code", "unbound_symbols"}, {"message", "Review shared bindings for a, b."}}));
}

TEST_F(GeometryFunctionSpec, OnlyTheCurrentVersionOfAFunctionIsRevised) {
  const ItemRef f = book.function("F", "f", n(1));
  book.construction("k");
  const ItemRef p = book.object("k", "P", point(n(1), n(2)));
  const auto revising = [&](const ItemRef& reference) {
    json::Value proposal = payload(written("x"));
    proposal["replaceItem"] = json::to_value(reference);
    return outcome(prepare(proposal));
  };
  // The item F exists, but not in this version, so the reference as a whole finds nothing.
  EXPECT_EQ(revising(ItemRef{"F", "gone"}),
            (json::Value{{"code", "stale_item"}, {"message", "This item version is absent from the selected document."}}));
  EXPECT_EQ(revising(p), request_refusal("Create a function specification from this item before editing it."));
  // F was listed before P, so the first entry is F's. Its record stays in the snapshot; only the
  // document stops listing it, which gets a different message from a version that isn't recorded.
  book.document().items.erase(book.document().items.begin());
  EXPECT_EQ(revising(f), (json::Value{{"code", "stale_item"}, {"message", "Review the current item."}}));
}

TEST_F(GeometryFunctionSpec, ASharedFunctionIsCalledByItsSymbol) {
  // The shared line defines sq as the square of its own bound input. The call needs the symbol
  // pushed below as well, with the role "function", for `sq` to be read as `g:sq`.
  book.listed_line("lsq", ct::function("lsq", "sq", ct::power(ct::bound("lsq", "x"), 2)));
  book.bind("sq", "lsq");
  book.context().symbols.push_back(scalar::Symbol{"g:sq", "sq", "function"});
  auto made = prepare(payload(written("sq(x)+a")));
  ASSERT_TRUE(made) << made.error().message;
  const std::string x = made->prepared.items[0].item_id + ":argument:x";
  EXPECT_EQ(made->review["specification"]["body"], json::to_value(FExpr::plus(fcall("g:sq", s(x)), s("g:a"))));
  // sq(3) + a is 9 + 2 = 11, so the call and the given value are both resolved through the group.
  EXPECT_EQ(value_at(*made, 3), json::to_text(n(11)));
}

TEST_F(GeometryFunctionSpec, ChangedGivensPublishANewGroupVersion) {
  json::Value proposal = payload(written("a*x"));
  // The group holds a = 2. Giving 5 changes what the group says, so a next version is published in
  // the same change and the function is tied to that one.
  proposal["givenValues"] = json::Value::array({{{"name", "a"}, {"value", "5"}}});
  auto made = prepare(proposal);
  ASSERT_TRUE(made) << made.error().message;
  const Prepared& prepared = made->prepared;
  ASSERT_EQ(prepared.connected.scopes.size(), 1u);
  ASSERT_EQ(prepared.contexts.size(), 1u);
  const connected::Scope& next = prepared.connected.scopes[0];
  EXPECT_EQ(next.parent_id, std::optional<std::string>("gv"));
  const Item& item = prepared.items[0];
  EXPECT_EQ((*item.meaning)["payload"]["scopeRef"], json::to_value(next.reference()));
  EXPECT_EQ(made->review["scopeRef"], json::to_value(next.reference()));
  EXPECT_EQ(item.context_version_id, std::optional<std::string>(prepared.contexts[0].id));
  // The document's reference to the old group version is replaced, not joined by a second one.
  EXPECT_EQ(prepared.document->algebra_scopes, std::vector<ScopeRef>{next.reference()});
  // 5*2 = 10 proves that the new given is used; the old one would give 4.
  EXPECT_EQ(value_at(*made, 2), json::to_text(n(10)));

  // Without a group the function gets a new one.
  json::Value alone{{"specification", written("2*x")}};
  auto grouped = prepare(alone);
  ASSERT_TRUE(grouped) << grouped.error().message;
  ASSERT_EQ(grouped->prepared.connected.scopes.size(), 1u);
  EXPECT_EQ(grouped->prepared.connected.scopes[0].title, "Functions and geometry");
  EXPECT_EQ(grouped->prepared.items[0].scope_id, grouped->prepared.connected.scopes[0].scope_id);
  EXPECT_EQ(outcome(prepare(json::Value{{"baseDocumentId", "old"}, {"specification", written("x")}})),
            (json::Value{{"code", "stale_document"}, {"message", "The document changed. Review the current version."}}));
}

struct GeometryFunctionMeasured : GeometryFunctionSpec {
  std::string t;
  std::string u;

  void SetUp() override {
    // The base setup has to be called explicitly, since this override replaces it; it sets the
    // notebook id and the group's symbol.
    GeometryFunctionSpec::SetUp();
    // The construction must exist before its parameters and objects, because the notebook's `find`
    // throws on an unknown id.
    book.construction("k");
    t = book.parameter("k", "t", n(5));
    u = book.parameter("k", "u", n(-5));
    book.object("k", "P", point(s(t), FExpr::times(n(2), s(t))));  // (t, 2t)
    book.object("k", "Q", point(s(u), n(0)));                       // (u, 0)
  }
  json::Value measure(const std::string& object, const std::string& selector,
                      std::optional<std::string> second = std::nullopt) {
    // The driving parameter is always `t`, and versions follow the notebook's habit of item id
    // plus "v". An object that was never made therefore still gives a well-formed reference, which
    // the refusal test relies on.
    Measurement m{book.find("k").reference(), ItemRef{object, object + "v"}, selector, t, std::nullopt};
    if (second) m.second_object_ref = ItemRef{*second, *second + "v"};
    return m.to_value();
  }
  json::Value measured(json::Value measurement) {
    // The written body is ignored; the group is the construction's.
    return json::Value{{"specification", written("nonsense + +")}, {"measurement", std::move(measurement)}};
  }
};

TEST_F(GeometryFunctionMeasured, CoordinatesAndDistancesOfPoints) {
  struct Case {
    json::Value measurement;
    std::int64_t at;
    std::int64_t value;
  };
  // The input takes the place of `t`, whose current value is 5: y at 3 is 6, not 10. The parameter
  // `u` stays at -5, so the distance at 3 is sqrt(8² + 6²) = 10.
  const Case cases[] = {
      {measure("P", "y"), 3, 6},              // y of (t, 2t)
      {measure("P", "x"), 4, 4},
      {measure("Q", "x"), 3, -5},             // Q does not move with t
      {measure("P", "distance", "Q"), 3, 10},  // (3, 6) to (-5, 0)
  };
  for (const Case& c : cases) {
    auto made = prepare(measured(c.measurement));
    ASSERT_TRUE(made) << c.measurement.dump() << ": " << made.error().message;
    const Item& item = made->prepared.items[0];
    EXPECT_TRUE(json::equal((*item.meaning)["payload"]["measurement"], c.measurement));
    EXPECT_TRUE(json::equal(made->review["measurement"], c.measurement));
    EXPECT_EQ((*item.meaning)["payload"]["scopeRef"], group());
    EXPECT_EQ(value_at(*made, c.at), json::to_text(n(c.value))) << c.measurement.dump();
    EXPECT_TRUE(check_graph(merge(book.snapshot, made->prepared), work));
  }

  // The distance is sqrt((xA - xB)² + (yA - yB)²) in the bound input.
  auto distance = prepare(measured(measure("P", "distance", "Q")));
  ASSERT_TRUE(distance);
  const std::string x = distance->prepared.items[0].item_id + ":argument:x";
  // Only the driving parameter becomes the bound input; `u` remains a symbol in the body and gets
  // its value on evaluation.
  const FExpr dx = FExpr::plus(s(x), FExpr::negative(s(u)));
  // Q's zero ordinate stays in the body as a subtracted 0. The comparison is on structure, so
  // simplifying the expression would break it though the values agree.
  const FExpr dy = FExpr::plus(FExpr::times(n(2), s(x)), FExpr::negative(n(0)));
  EXPECT_EQ(distance->review["specification"]["body"],
            json::to_value(FExpr::call("sqrt", FExpr::plus(FExpr::pow(dx, 2), FExpr::pow(dy, 2)))));
}

TEST_F(GeometryFunctionMeasured, Refusals) {
  json::Value outside = measure("P", "y");
  outside["objectRef"]["versionId"] = "older";
  // No object R exists in this fixture, so the second point is refused in the same words as a
  // measured object of another version.
  json::Value second_outside = measure("P", "distance", "R");
  json::Value wrong_parameter = measure("P", "y");
  wrong_parameter["parameterId"] = "k:parameter:w";
  json::Value unknown = measure("P", "y");
  unknown["constructionRef"]["versionId"] = "gone";
  json::Value malformed = measure("P", "y");
  malformed.erase("selector");
  json::Value no_second = measure("P", "distance");
  // The rows differ from an accepted measurement in one respect each, except the last, which isn't
  // an object at all.
  const json::Value cases[][2] = {
      {no_second, request_refusal("Choose a second point.")},
      {measure("P", "area"), {{"code", "invalid_measurement"}, {"message", "Choose x or y."}}},
      {outside, request_refusal("Choose measured points in this construction.")},
      {second_outside, request_refusal("Choose measured points in this construction.")},
      {wrong_parameter, request_refusal("Choose the construction's driving parameter.")},
      {unknown, request_refusal("Choose a recorded construction version.")},
      {malformed, kUnreadable},
      {json::Value("P"), kUnreadable},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(prepare(measured(c[0]))), c[1]) << c[0].dump();

  // A construction version the document no longer lists.
  book.document().constructions.clear();
  // The version is still recorded in the snapshot, so this is a stale construction and not the
  // unknown one of the table above.
  EXPECT_EQ(outcome(prepare(measured(measure("P", "y")))),
            (json::Value{{"code", "stale_construction"},
                         {"message", "The construction changed. Review its current inputs."}}));
}

TEST_F(GeometryFunctionMeasured, AFunctionMeasuredOnItsOwnGraphIsACycle) {
  const ItemRef f = book.function("F", "f", FExpr::plus(s("F:argument:x"), n(1)));
  // R is the point at t on the graph of F, so its y coordinate is F's value there.
  book.object("k", "R", Constructor::PointOnFunction{"F", s(t)}, f);
  json::Value proposal = measured(measure("R", "y"));
  // Replacing F by a measurement of R closes the loop: F would be defined by R, and R by F. As a
  // new item the same measurement would not feed back into F.
  proposal["replaceItem"] = json::to_value(f);
  auto made = prepare(proposal);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().code, "definition_cycle");
}

TEST_F(GeometryFunctionSpec, SourcesComeFromTheStudiedItemTheRevisionOrTheDraft) {
  const json::Value ink{{"kind", "ink"}, {"revisionId", "r"}};
  const ItemRef studied = book.listed_line("L", ct::expression(ct::num(1)));
  book.item("L").sources = {ink};
  json::Value proposal = payload(written("x"));
  proposal["sourceItem"] = json::to_value(studied);
  auto made = prepare(proposal);
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(made->prepared.items[0].sources, std::vector<json::Value>{ink});
  EXPECT_EQ(made->prepared.source_checks, (std::vector<std::vector<json::Value>>{{ink}}));

  book.item("L").interpretation_diagnostic = model::AppError("interpretation_failed", "Not read.");
  EXPECT_EQ(outcome(prepare(proposal)), request_refusal("Review the current source item before studying it as a function."));
  // The diagnostic is cleared first, so the next refusal can only come from the item no longer
  // being listed. Both conditions give the same message.
  book.item("L").interpretation_diagnostic.reset();
  book.document().items.clear();
  EXPECT_EQ(outcome(prepare(proposal)), request_refusal("Review the current source item before studying it as a function."));

  // Out of the open review: every line's sources, in line order.
  Batch batch;
  batch.id = "b";
  batch.notebook_id = "n";
  const auto source = [](int k) { return json::Value{{"n", k}}; };
  // The second line has no `sources` key and adds nothing; the third has no text, yet its two
  // sources count. The result is 1, 2, 3.
  batch.items = {json::Value{{"text", "f(x)"}, {"sources", json::Value::array({source(1)})}},
                 json::Value{{"text", "x"}},
                 json::Value{{"sources", json::Value::array({source(2), source(3)})}}};
  book.snapshot.batch = batch;
  // An older review id in the document lets the three cases below be told apart: replaced by "b",
  // kept, or cleared.
  book.document().review_batch_id = "earlier";
  json::Value drafted = payload(written("x"));
  drafted["fromDraft"] = true;
  auto accepted = prepare(drafted);
  ASSERT_TRUE(accepted) << accepted.error().message;
  EXPECT_EQ(accepted->prepared.items[0].sources, (std::vector<json::Value>{source(1), source(2), source(3)}));
  EXPECT_EQ(accepted->prepared.document->review_batch_id, std::optional<std::string>("b"));
  EXPECT_EQ(accepted->prepared.batch, std::optional<Batch>(batch));

  // Not from the draft: the batch is left alone.
  drafted["fromDraft"] = false;
  auto typed = prepare(drafted);
  ASSERT_TRUE(typed);
  EXPECT_TRUE(typed->prepared.items[0].sources.empty());
  EXPECT_EQ(typed->prepared.document->review_batch_id, std::optional<std::string>("earlier"));
  EXPECT_FALSE(typed->prepared.batch);

  // From the draft with no open review.
  book.snapshot.batch.reset();
  // The request still says it comes from the draft, so the document follows the open review even
  // when there is none: "earlier" is cleared and not kept.
  drafted["fromDraft"] = true;
  auto without = prepare(drafted);
  ASSERT_TRUE(without);
  EXPECT_FALSE(without->prepared.document->review_batch_id);
  EXPECT_FALSE(without->prepared.batch);
  EXPECT_TRUE(without->prepared.items[0].sources.empty());
}

}  // namespace
}  // namespace lumaro::foundation::geometry::testing
