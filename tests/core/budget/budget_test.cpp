#include "core/budget/budget.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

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

// Charges made a run at a time meet what one call per charge meets: the same
// refusal after the same visits, probe questions and clock readings, and
// leave the budget reading its clock at the same later charges. The cases
// start near the visit bound, with a probe that cancels at a given question,
// with a clock that stands still, moves at every reading or passes the
// deadline at a given reading, and after a few charges of their own.
TEST(Budget, DataVisitsInRunsMeetWhatOneCallEachMeets) {
  // A clock that moves `step` at every reading and jumps past the deadline
  // at reading `late` (0: never).
  class ScriptedClock final : public core::MonotonicClock {
   public:
    Monotonic monotonic() const override {
      ++readings;
      now += step;
      if (readings == late) now += std::chrono::seconds(5);
      return now;
    }
    mutable Monotonic now{std::chrono::seconds(100)};
    std::chrono::nanoseconds step{0};
    int late = 0;
    mutable int readings = 0;
  };
  struct Case {
    std::uint64_t start_visits;  // data visits counted before
    int before;                  // charges made before
    std::uint64_t calls, per_call;
    int cancel_at;               // the probe's question that cancels (0: no probe)
    std::chrono::nanoseconds step;
    int late;
  };
  struct Outcome {
    std::string code;
    std::uint64_t visits, work;
    int questions, readings;
    std::vector<int> later;  // the readings after each of 200 further charges
  };
  const auto run = [](const Case& c, bool runs) {
    auto clock = std::make_shared<ScriptedClock>();
    clock->step = c.step;
    clock->late = c.late;
    Budget budget = Budget::default_(clock);
    budget.data_visits = c.start_visits;
    for (int i = 0; i < c.before; ++i) EXPECT_TRUE(budget.charge(0).has_value());
    Outcome out{};
    if (c.cancel_at > 0) budget.probe = [&out, &c] { return ++out.questions >= c.cancel_at; };
    core::Result<void> result;
    if (runs) {
      result = budget.data_visit_each(c.calls, c.per_call);
    } else {
      for (std::uint64_t i = 0; i < c.calls && result; ++i) result = budget.data_visit(c.per_call);
    }
    out.code = result ? "" : std::string(result.error().code) + ": " + result.error().message;
    out.visits = budget.data_visits;
    out.work = budget.work;
    out.readings = clock->readings;
    budget.probe = nullptr;
    for (int i = 0; i < 200; ++i) {
      (void)budget.data_visit(0);
      out.later.push_back(clock->readings);
    }
    return out;
  };
  const std::chrono::nanoseconds still{0}, moving{1'000};
  const std::vector<Case> cases = {
      {0, 0, 10'000, 1, 0, still, 0},          {0, 0, 10'000, 11, 0, still, 0},
      {0, 3, 777, 1, 0, moving, 0},            {0, 70, 5'000, 3, 0, still, 0},
      {999'000, 0, 2'000, 1, 0, still, 0},     {999'990, 5, 4, 3, 0, still, 0},
      {999'990, 5, 10, 3, 0, still, 0},        {1'000'000, 0, 3, 1, 0, still, 0},
      {1'000'001, 0, 3, 1, 0, still, 0},       {0, 0, 1'000, 0, 0, still, 0},
      {0, 0, 10'000, 1, 1, still, 0},          {0, 2, 10'000, 1, 40, still, 0},
      {0, 0, 10'000, 11, 0, still, 30},        {0, 9, 10'000, 1, 0, moving, 50},
      {0, 0, 0, 1, 0, still, 0},               {0, 100, 64, 2, 0, still, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Outcome one = run(cases[i], false), each = run(cases[i], true);
    EXPECT_EQ(each.code, one.code) << i;
    EXPECT_EQ(each.visits, one.visits) << i;
    EXPECT_EQ(each.work, one.work) << i;
    EXPECT_EQ(each.questions, one.questions) << i;
    EXPECT_EQ(each.readings, one.readings) << i;
    EXPECT_EQ(each.later, one.later) << i;
  }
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
