#include "core/scalar/series.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/budget/budget.hpp"
#include "core/interpret/interpret.hpp"
#include "core/scalar/polynomial.hpp"

namespace lumaro::scalar {
namespace {

// The number of terms (or factors) a line with an ellipsis reads as, or the
// refusal's code.
std::string reading(std::string_view line, algebra::Budget* budget = nullptr) {
  auto read = interpret(line, "s", budget);
  if (!read) return std::string(read.error().code);
  const auto* e = std::get_if<ScalarItem::Expression>(&read->item);
  if (e == nullptr) return "not an expression";
  if (const auto* a = std::get_if<Expr::Add>(&e->value)) return std::to_string(a->terms.size()) + " terms";
  if (const auto* m = std::get_if<Expr::Multiply>(&e->value)) return std::to_string(m->factors.size()) + " factors";
  return "one term";
}

TEST(Series, LimitsAndRefusals) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"1 + 2 + … + 10000", "10000 terms"},
      {"1 + 2 + … + 10001", "ellipsis_limit"},
      {"1 + 2 + … + 10004", "ellipsis_step"},
      {"1 + 1 + … + 1", "ellipsis_count"},
      {"1 + 4 + 9 + … + 100", "ellipsis_step"},
      {"1 · 2 · … · 5", "5 factors"},
      {"1 + 2 + … + 5 + 6 + … + 10", "10 terms"},
  };
  for (const Case& c : cases) EXPECT_EQ(reading(c.line), c.expected) << c.line;
  auto value = interpret("1 + 3 + 5 + … + 11", "s");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(constant_value(std::get<ScalarItem::Expression>(value->item).value), Rational::make("36", "1").value());
}

// Each limit names the bound that was reached: the number of terms, or the
// size of long terms that stay far below that number.
TEST(Series, LimitMessagesNameTheBoundReached) {
  // 5,000 factors, each a sum of about 10,000 terms: few terms, long ones.
  const std::string long_terms = "(1 + 2 + … + 9999)·(2 + 3 + … + 10000)·…·(5000 + 5001 + … + 14998)";
  struct Case {
    std::string line;
    std::string message;
  };
  const Case cases[] = {
      {"1 + 2 + … + 10001", "An ellipsis is read for at most 10 000 terms."},
      {long_terms, "An ellipsis is read for at most 200 000 numbers, letters and signs in all."},
  };
  for (const Case& c : cases) {
    auto read = interpret(c.line, "s");
    ASSERT_FALSE(read.has_value()) << c.line;
    EXPECT_EQ(read.error().code, "ellipsis_limit");
    EXPECT_EQ(read.error().message, c.message);
  }
}

TEST(Series, ACancelledReadingStops) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  algebra::Budget running = algebra::Budget::new_(flag);
  EXPECT_EQ(reading("1 + 2 + … + 10000", &running), "10000 terms");
  flag->store(true);
  algebra::Budget cancelled = algebra::Budget::new_(flag);
  EXPECT_EQ(reading("1 + 2 + … + 10000", &cancelled), "canceled");
  EXPECT_EQ(reading("1 · 2 · … · 500", &cancelled), "canceled");
  // A line without an ellipsis never asks.
  EXPECT_TRUE(interpret("1 + 2 + 3", "s", &cancelled).has_value());

  // Cancelled while a pattern runs: the probe answers yes from its third
  // question on, deep inside the expansion.
  algebra::Budget midway = algebra::Budget::default_();
  int asked = 0;
  midway.probe = [&asked] { return ++asked > 2; };
  std::vector<WrittenTerm> terms;
  for (int n : {1, 2}) terms.emplace_back(false, Expr(Expr::Rational{Rational::make(std::to_string(n), "1").value()}));
  terms.emplace_back(false, std::nullopt);
  terms.emplace_back(false, Expr(Expr::Rational{Rational::make("9000", "1").value()}));
  auto made = series(terms, &midway);
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error().code, "canceled");
  EXPECT_GT(asked, 2);
}

}  // namespace
}  // namespace lumaro::scalar
