/*
 * Pins down how a logic budget counts charges, when it reads its clock, and which refusal it gives
 * when several apply. A clock moved by hand stands in for waiting, so a charge can be placed
 * exactly at the two-second deadline. Cancellation is tested both through the shared flag and
 * through a probe function.
 */
#include "core/logic/budget.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "tests/core/logic/support.hpp"

namespace lumaro::logic::budget_tests {
namespace {

using testing::expect_refused;

class HandClock final : public core::MonotonicClock {
 public:
  Monotonic monotonic() const override {
    ++readings;
    return now;
  }
  Monotonic now{std::chrono::seconds(100)};
  // Mutable because monotonic() is const; the count lets a test prove that a charge did not read
  // the clock.
  mutable int readings = 0;
};

constexpr std::string_view kVisits = "The node-visit budget was reached.";
constexpr std::string_view kDeadline = "The two-second computation deadline was reached.";
constexpr std::string_view kCanceled = "The computation was canceled.";

TEST(LogicBudget, ExactlyAMillionChargesSucceedAndTheNextFailsAndCounts) {
  Budget budget = Budget::default_();
  EXPECT_EQ(budget.visit_limit, 1'000'000u);
  for (int i = 0; i < 1'000'000; ++i) ASSERT_TRUE(budget.charge().has_value()) << i;
  expect_refused(budget.charge(), "limit_exceeded", kVisits);
  // A refused charge is counted too, so visits keeps growing past the limit.
  EXPECT_EQ(budget.visits, 1'000'001u);
  expect_refused(budget.charge(), "limit_exceeded", kVisits);
  EXPECT_EQ(budget.visits, 1'000'002u);
}

TEST(LogicBudget, TheClockIsReadOnTheFirstChargeAndEvery128th) {
  auto clock = std::make_shared<HandClock>();
  {
    // Built more than two seconds before its first charge: fails at once.
    Budget budget = Budget::default_(clock);
    // The deadline runs from construction, not from the first charge.
    clock->now += std::chrono::milliseconds(2001);
    expect_refused(budget.charge(), "limit_exceeded", kDeadline);
  }
  {
    Budget budget = Budget::default_(clock);
    ASSERT_TRUE(budget.charge().has_value());
    clock->now += std::chrono::seconds(2);  // at the deadline counts as reached
    const int before = clock->readings;
    // Charge 1 read the clock at the start. Charges 2 to 128 pass although the deadline has been
    // reached, and charge 129 (1 + 128) reads it again and fails.
    for (int i = 2; i <= 128; ++i) ASSERT_TRUE(budget.charge().has_value()) << i;
    EXPECT_EQ(clock->readings, before);
    expect_refused(budget.charge(), "limit_exceeded", kDeadline);
    EXPECT_EQ(budget.visits, 129u);
  }
}

TEST(LogicBudget, CancellationComesFirstAndTheVisitLimitBeforeTheDeadline) {
  auto clock = std::make_shared<HandClock>();
  auto flag = std::make_shared<std::atomic<bool>>(false);
  Budget budget = Budget::new_(flag, clock);
  EXPECT_EQ(flag.use_count(), 2);
  // With no visits allowed and the clock five seconds on, both limits are broken at once; the
  // message shows which is tested first.
  budget.visit_limit = 0;
  clock->now += std::chrono::seconds(5);
  expect_refused(budget.charge(), "limit_exceeded", kVisits);
  flag->store(true);
  expect_refused(budget.charge(), "canceled", kCanceled);
  EXPECT_EQ(budget.visits, 2u);
  EXPECT_TRUE(flag->load());
}

TEST(LogicBudget, ADefaultBudgetStopsThroughAnInstalledProbe) {
  Budget budget = Budget::default_();
  EXPECT_EQ(budget.cancel.use_count(), 1);
  EXPECT_FALSE(budget.cancel->load());
  bool stop = false;
  // The probe captures stop by reference, so setting it later affects the next charge.
  budget.probe = [&] { return stop; };
  EXPECT_TRUE(budget.charge().has_value());
  stop = true;
  expect_refused(budget.charge(), "canceled", kCanceled);
  EXPECT_EQ(budget.visits, 2u);
}

TEST(LogicBudget, ErrorsWriteTheirTwoKeysInOrder) {
  const LogicError e = error("logic_limit", std::string("A formula admits at most 1,024 characters."));
  EXPECT_EQ(json::to_text(e), R"({"code":"logic_limit","message":"A formula admits at most 1,024 characters."})");
  const std::optional<LogicError> none;
  EXPECT_EQ(json::to_text(none), "null");
}

}  // namespace
}  // namespace lumaro::logic::budget_tests
