// Divisions of whole numbers with a remainder, as a learner writes them
// ("17 : 5 = 3, resto 2", or the relation "17 = 5 × 3 + 2"), judged against
// each other, and the zero steps of long division: the places where the
// partial dividend is smaller than the divisor and the quotient takes the
// digit 0 that learners drop.
//
// Numbers are rationals at the borders and whole numbers inside; a value with
// a denominator other than 1 gives none or Unjudged. Nothing reports an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <gmpxx.h>

#include "core/numbers/rational.hpp"
#include "core/slips/division.hpp"

namespace lumaro::working::undoing {

struct WithRemainder {
  Rational quotient;
  Rational remainder;
  // Dividend and divisor, when the line writes the division itself.
  std::optional<std::pair<Rational, Rational>> operands;
  friend bool operator==(const WithRemainder&, const WithRemainder&) = default;
};

struct RemainderJudgement {
  enum class Verdict : std::uint8_t { Right, RemainderNotSmaller, ZeroDropped, Unjudged };
  Verdict verdict = Verdict::Unjudged;
  // The true quotient, for ZeroDropped.
  std::optional<Rational> quotient;
  friend bool operator==(const RemainderJudgement&, const RemainderJudgement&) = default;
};

// The long-division zero step is the slip finder's rule, shared.
using slips::division::ZeroStep;
using slips::division::zero_step_of;

std::optional<mpz_class> whole(const Rational& value);
// Digits only, white space anywhere ignored ("1 234").
std::optional<Rational> whole_written(std::string_view text);
// The text without white space standing between two digits.
std::string figures_joined(std::string_view text);
std::optional<WithRemainder> remainder_written(std::string_view line);
// (quotient, remainder) of a line dividend = divisor × quotient + remainder.
std::optional<std::pair<Rational, Rational>> remainder_as_relation(std::string_view line, const Rational& dividend,
                                                                   const Rational& divisor);
RemainderJudgement judge_remainder(const Rational& dividend, const Rational& divisor, const Rational& quotient,
                                   const Rational& remainder);
// Truncated toward zero; the remainder has the dividend's sign.
std::optional<std::pair<Rational, Rational>> divided(const Rational& dividend, const Rational& divisor);
std::optional<ZeroStep> zero_step(const Rational& dividend, const Rational& divisor);

}  // namespace lumaro::working::undoing
