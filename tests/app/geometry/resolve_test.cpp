#include "app/foundation/geometry/resolve.hpp"

#include <gtest/gtest.h>

#include "tests/app/geometry/fixture.hpp"

namespace lumaro::foundation::geometry {
namespace {

using namespace testing;
namespace ct = connected::testing;

// The resolved function's exact value at `input`, as text, or the failure.
std::string value_at(const app::Result<ResolvedFunction>& resolved, std::int64_t input) {
  if (!resolved) return resolved.error().code + " " + resolved.error().message;
  auto budget = testing::budget();
  auto value = resolved->specification.value(n(input), resolved->environment, budget);
  return value ? json::to_text(*value) : std::string(value.error().code) + " " + value.error().message;
}

std::string exact(std::int64_t value) { return json::to_text(n(value)); }

struct Resolution : ::testing::Test {
  Notebook book;
  algebra::Budget budget = testing::budget();
  std::string t;  // the driving parameter of "k"
  std::string u;  // another parameter of "k"

  void SetUp() override {
    book.give("a", ct::rational(10));
    book.construction("k");
    t = book.parameter("k", "t", n(5));
    u = book.parameter("k", "u", n(-5));
    book.object("k", "P", point(s(t), FExpr::times(n(2), s(t))));  // (t, 2t)
    book.object("k", "Q", point(s(u), n(0)));                       // (u, 0)
  }
  Measurement measure(const std::string& object, const std::string& selector,
                      std::optional<std::string> second = std::nullopt) {
    Measurement m{book.find("k").reference(), ItemRef{object, object + "v"}, selector, t, std::nullopt};
    if (second) m.second_object_ref = ItemRef{*second, *second + "v"};
    return m;
  }
  app::Result<ResolvedFunction> resolve(const std::string& item) {
    return resolved_function(book.snapshot, book.item(item), budget);
  }
};

TEST_F(Resolution, DeclaredFunctionsExpandThroughTheirGroup) {
  book.line("lsq", ct::function("lsq", "sq", ct::power(ct::bound("lsq", "x"), 2)));
  book.bind("sq", "lsq");
  book.function("f", "f", FExpr::plus(fcall("g:sq", s("f:argument:x")), s("g:a")));
  auto resolved = resolve("f");
  ASSERT_TRUE(resolved) << resolved.error().message;
  EXPECT_TRUE(resolved->specification.body.symbols().count("g:a"));
  EXPECT_EQ(resolved->environment.at("g:a"), n(10));
  EXPECT_EQ(value_at(resolved, 3), exact(19));  // 3² + a
}

TEST_F(Resolution, MeasuredCoordinatesAndDistance) {
  book.function("fy", "fy", n(0), measure("P", "y"));
  book.function("fx", "fx", n(0), measure("Q", "x"));
  book.function("fd", "fd", n(0), measure("P", "distance", "Q"));
  auto y = resolve("fy");
  EXPECT_EQ(value_at(y, 3), exact(6));  // y of (t, 2t) at t = 3
  ASSERT_TRUE(y);
  EXPECT_FALSE(y->environment.contains(t));  // the driving parameter is the argument now
  EXPECT_EQ(y->environment.at(u), n(-5));
  EXPECT_EQ(value_at(resolve("fx"), 3), exact(-5));  // Q does not move with t
  // P = (3, 6), Q = (-5, 0): sqrt((3 + 5)² + 6²) = 10.
  auto d = resolve("fd");
  ASSERT_TRUE(d);
  EXPECT_EQ(std::get<FExpr::ElementaryCall>(d->specification.body).function, "sqrt");
  EXPECT_EQ(value_at(d, 3), exact(10));
}

TEST_F(Resolution, Refusals) {
  const auto failure = [&](const std::string& item) {
    auto r = resolve(item);
    return r ? std::string("resolved") : r.error().code + " " + r.error().message;
  };
  book.function("f1", "f1", n(0), measure("P", "distance"));
  EXPECT_EQ(failure("f1"), "invalid_request Choose two points for distance.");
  Measurement outside = measure("P", "x");
  outside.object_ref.version_id = "older";
  book.function("f2", "f2", n(0), outside);
  EXPECT_EQ(failure("f2"), "invalid_request The measured object is outside its captured construction.");
  book.function("f3", "f3", n(0), measure("P", "area"));
  EXPECT_EQ(failure("f3").rfind("invalid_", 0), 0u);  // the coordinate builder refuses it
  book.function("f4", "f4", n(1));
  book.item("f4").interpretation_diagnostic = model::AppError("interpretation_failed", "Not read.");
  EXPECT_EQ(failure("f4"), "interpretation_failed Not read.");

  // A point standing on the graph of the very function measured from it.
  const ItemRef self{"f5", "f5v"};
  book.object("k", "R", Constructor::PointOnFunction{"f5", s(t)}, self);
  book.function("f5", "f5", n(0), measure("R", "y"));
  EXPECT_EQ(failure("f5"), "definition_cycle The function measurement has a cyclic or overly deep dependency.");

  // A point on a function without its function reference.
  book.object("k", "W", Constructor::PointOnFunction{"f4", s(t)});
  book.function("f6", "f6", n(0), measure("W", "y"));
  EXPECT_EQ(failure("f6"), "invalid_request The function reference is missing.");
}

TEST_F(Resolution, PointsOnOtherFunctions) {
  // g(x) = x + a; R = (t, g(t)); h measures R's y, so h(3) = 13.
  const ItemRef g = book.function("g", "g", FExpr::plus(s("g:argument:x"), s("g:a")));
  book.object("k", "R", Constructor::PointOnFunction{"g", s(t)}, g);
  book.function("h", "h", n(0), measure("R", "y"));
  EXPECT_EQ(value_at(resolve("h"), 3), exact(13));

  ResolutionPath path;
  auto table = measurement_functions(book.snapshot, book.find("k"), measure("R", "y"), budget, path);
  ASSERT_TRUE(table) << table.error().message;
  EXPECT_EQ(table->size(), 1u);
  // The environment is substituted into the table's body.
  EXPECT_FALSE(table->at("g").body.symbols().count("g:a"));
  EXPECT_TRUE(path.empty());
}

TEST_F(Resolution, NestedResolutionsStopAtSixtyFour) {
  // f0 measures a point on f1, which measures a point on f2, and so on.
  const auto chain = [&](int measured) {
    Notebook chain_book;
    for (int i = 0; i < measured; ++i) {
      const std::string k = "k" + std::to_string(i);
      chain_book.construction(k);
      const std::string param = chain_book.parameter(k, "t", n(1));
      const std::string next = "f" + std::to_string(i + 1);
      chain_book.object(k, "P" + std::to_string(i), Constructor::PointOnFunction{next, s(param)},
                        ItemRef{next, next + "v"});
    }
    for (int i = 0; i <= measured; ++i) {
      const std::string f = "f" + std::to_string(i);
      std::optional<Measurement> m;
      if (i < measured) {
        const std::string k = "k" + std::to_string(i);
        m = Measurement{chain_book.find(k).reference(), ItemRef{"P" + std::to_string(i), "P" + std::to_string(i) + "v"},
                        "y", parameter_id(k, "t"), std::nullopt};
      }
      chain_book.function(f, f, s(f + ":argument:x"), m);
    }
    auto chain_budget = testing::budget();
    auto resolved = resolved_function(chain_book.snapshot, chain_book.item("f0"), chain_budget);
    return resolved ? std::string("resolved") : resolved.error().code + " " + resolved.error().message;
  };
  EXPECT_EQ(chain(64), "definition_cycle The function measurement has a cyclic or overly deep dependency.");
  EXPECT_EQ(chain(3), "resolved");
}

TEST_F(Resolution, FunctionsOfAConstruction) {
  const ItemRef g = book.function("g", "g", FExpr::plus(s("g:argument:x"), n(1)));
  const ItemRef bad = book.function("bad", "bad", n(1));
  (*book.item("bad").meaning)["payload"].erase("body");
  book.object("k", "R", Constructor::PointOnFunction{"g", s(t)}, g);
  book.object("k", "S", Constructor::PointOnFunction{"bad", s(t)}, bad);
  auto table = functions_for(book.snapshot, book.find("k"), budget);
  ASSERT_TRUE(table) << table.error().message;
  EXPECT_EQ(table->size(), 1u);  // the unreadable function is left out
  EXPECT_TRUE(table->contains("g"));

  // A listed construction leaves out a function version the document does not list ...
  book.document().items.erase(std::find(book.document().items.begin(), book.document().items.end(), g));
  EXPECT_TRUE(functions_for(book.snapshot, book.find("k"), budget)->empty());
  // ... an unlisted one resolves every function it names.
  book.document().constructions.clear();
  EXPECT_EQ(functions_for(book.snapshot, book.find("k"), budget)->size(), 1u);

  // A malformed reference, and a budget that runs out.
  auto spent = testing::budget();
  spent.nodes = algebra::Budget::kNodeLimit;
  EXPECT_EQ(functions_for(book.snapshot, book.find("k"), spent).error().code, "computation_limit");
  (*book.item("R").meaning)["payload"]["functionRef"] = "g";
  EXPECT_EQ(functions_for(book.snapshot, book.find("k"), budget).error().code, "invalid_data");
}

}  // namespace
}  // namespace lumaro::foundation::geometry
