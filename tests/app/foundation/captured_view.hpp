// The runner hands an investigation's operation the view it captured for its
// cache key: the answer, or the refusal, and the work charged must be the
// same as when the operation captures the view itself.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "core/budget/budget.hpp"
#include "core/json/json.hpp"

namespace lumaro::testing {

// `capture(snapshot, payload)` is the topic's capture; `operate(snapshot,
// payload, budget, captured)` its operation, given the captured view when
// `captured` holds one.
template <class Snapshot, class Capture, class Operate>
void expect_captured_view_answers_as_without(const Snapshot& snapshot, const json::Value& asked_for, Capture capture,
                                             Operate operate) {
  SCOPED_TRACE(json::write(asked_for));
  auto captured = capture(snapshot, asked_for);
  ASSERT_TRUE(captured);
  algebra::Budget alone = algebra::Budget::default_();
  algebra::Budget given = algebra::Budget::default_();
  const auto expected = operate(snapshot, asked_for, alone, std::optional<json::Value>());
  const auto answered = operate(snapshot, asked_for, given, std::optional<json::Value>(std::move(*captured)));
  ASSERT_EQ(answered.has_value(), expected.has_value());
  if (expected)
    EXPECT_TRUE(json::equal(*answered, *expected));
  else
    EXPECT_EQ(answered.error().message, expected.error().message);
  EXPECT_EQ(given.work, alone.work);
}

}  // namespace lumaro::testing
