#include "core/budget/budget.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace lumaro::algebra {
namespace {

class HandClock final : public core::MonotonicClock {
 public:
  Monotonic monotonic() const override { return now; }
  Monotonic now{std::chrono::seconds(100)};
};

constexpr std::string_view kLimit = "The exact calculation reached its work or time limit.";

void expect_failure(const core::Result<void>& r, std::string_view code, std::string_view message) {
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, code);
  EXPECT_EQ(r.error().message, message);
}

TEST(Budget, WorkBoundIsInclusiveAndSaturates) {
  Budget budget = Budget::default_();
  EXPECT_TRUE(budget.charge(0).has_value());
  EXPECT_TRUE(budget.charge(16'384).has_value());
  expect_failure(budget.charge(1), "computation_limit", kLimit);
  EXPECT_EQ(budget.work, 16'385u);

  Budget huge = Budget::default_();
  ASSERT_TRUE(huge.charge(1).has_value());
  expect_failure(huge.charge(std::numeric_limits<std::uint64_t>::max()), "computation_limit", kLimit);
  EXPECT_EQ(huge.work, std::numeric_limits<std::uint64_t>::max());
}

TEST(Budget, CancellationComesBeforeTheLimitsAndAddsNothing) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  Budget budget = Budget::new_(flag);
  EXPECT_FALSE(budget.charge(20'000).has_value());
  flag->store(true);
  expect_failure(budget.charge(5), "canceled", "The calculation was canceled.");
  EXPECT_EQ(budget.work, 20'000u);
  expect_failure(budget.charge(0), "canceled", "The calculation was canceled.");
}

TEST(Budget, ProbeCancelsWhileTheFlagIsDown) {
  Budget budget = Budget::default_();
  int asked = 0;
  EXPECT_TRUE(budget.charge(1).has_value());
  budget.probe = [&asked] { return ++asked >= 2; };
  EXPECT_TRUE(budget.charge(1).has_value());
  expect_failure(budget.charge(1), "canceled", "The calculation was canceled.");
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(budget.work, 2u);
}

TEST(Budget, NodeBoundReportsItsOwnMessageThenEveryChargeFails) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  Budget budget = Budget::new_(flag);
  for (int i = 0; i < 1'024; ++i) ASSERT_TRUE(budget.node().has_value()) << i;
  flag->store(true);
  expect_failure(budget.node(), "computation_limit", "Definition expansion exceeds 1,024 nodes.");
  flag->store(false);
  expect_failure(budget.charge(0), "computation_limit", kLimit);
  EXPECT_EQ(budget.nodes, 1'025u);
}

TEST(Budget, VisitCountersHaveTheirOwnBoundsAndMessages) {
  struct Case {
    core::Result<void> (Budget::*visit)(std::uint64_t);
    std::string_view message;
  };
  for (const Case& c : {Case{&Budget::data_visit, "Data calculation reached one million operations."},
                        Case{&Budget::integer_visit, "Integer calculation reached one million operations."}}) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    Budget budget = Budget::new_(flag);
    EXPECT_TRUE((budget.*c.visit)(1'000'000).has_value());
    flag->store(true);
    // Within the bound the raised flag answers; over it the counter's own message does.
    expect_failure((budget.*c.visit)(0), "canceled", "The calculation was canceled.");
    expect_failure((budget.*c.visit)(1), "computation_limit", c.message);
    expect_failure((budget.*c.visit)(std::numeric_limits<std::uint64_t>::max()), "computation_limit", c.message);
  }
}

TEST(Budget, DeadlineIsTwoSecondsOnTheInjectedClock) {
  auto clock = std::make_shared<HandClock>();
  Budget budget = Budget::default_(clock);
  clock->now += std::chrono::seconds(2);
  EXPECT_TRUE(budget.charge(0).has_value());  // exactly at the deadline
  clock->now += std::chrono::nanoseconds(1);
  expect_failure(budget.charge(0), "computation_limit", kLimit);
  EXPECT_EQ(budget.work, 0u);
}

// A clock that counts its readings.
class CountedClock final : public core::MonotonicClock {
 public:
  Monotonic monotonic() const override {
    ++readings;
    return now;
  }
  Monotonic now{std::chrono::seconds(100)};
  mutable int readings = 0;
};

// Charges that come faster than the clock moves read it less and less often,
// at most kClockStride charges apart; once it has moved, the next reading
// comes at the next charge, and past the deadline every charge fails.
TEST(Budget, ReadsAStillClockAtLengtheningIntervals) {
  auto clock = std::make_shared<CountedClock>();
  Budget budget = Budget::default_(clock);
  for (int i = 0; i < 10'000; ++i) ASSERT_TRUE(budget.charge(0).has_value());
  EXPECT_LE(clock->readings, 1 + 7 + 10'000 / static_cast<int>(Budget::kClockStride));
  EXPECT_GE(clock->readings, 10'000 / static_cast<int>(Budget::kClockStride));

  clock->now += std::chrono::seconds(3);
  int charges = 0;
  while (budget.charge(0).has_value()) ASSERT_LE(++charges, static_cast<int>(Budget::kClockStride));
  for (int i = 0; i < 3; ++i) expect_failure(budget.charge(0), "computation_limit", kLimit);

  // A clock that moves at every reading is read at every charge.
  auto moving = std::make_shared<CountedClock>();
  Budget fine = Budget::default_(moving);
  for (int i = 0; i < 100; ++i) {
    moving->now += std::chrono::microseconds(1);
    ASSERT_TRUE(fine.charge(1).has_value());
  }
  EXPECT_EQ(moving->readings, 1 + 100);
}

TEST(Budget, MovesToAnotherOwnerWithItsFlag) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  Budget first = Budget::new_(flag);
  ASSERT_TRUE(first.charge(10).has_value());
  Budget moved = std::move(first);
  flag->store(true);
  expect_failure(moved.charge(0), "canceled", "The calculation was canceled.");
  EXPECT_EQ(moved.work, 10u);
}

// The budget's default clock reads the steady clock at the kernel's tick: the
// same origin, never ahead of it, and behind by at most a few ticks.
TEST(Budget, CoarseClockKeepsTheSteadyClocksOrigin) {
  for (int i = 0; i < 1'000; ++i) {
    const auto coarse = core::coarse_clock()->monotonic();
    const auto fine = core::steady_clock()->monotonic();
    EXPECT_LE(coarse, fine);
    EXPECT_LT(fine - coarse, std::chrono::milliseconds(50));
  }
}

}  // namespace
}  // namespace lumaro::algebra
