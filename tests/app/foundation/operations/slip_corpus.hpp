// Generated exercises for every slip kind the finder's own rules make: a line
// template filled with small whole numbers, the kind, and the other kinds that
// may name the same wrong line first. Shared by the corpus test and the
// benchmark of "find_slip".
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/slip_kinds/kinds.hpp"

namespace lumaro::foundation::operations::testing {

struct SlipRow {
  slips::Slip slip;
  // The line a working step starts from, made from two whole numbers 2..9.
  std::function<std::string(long p, long q)> line;
  // Kinds that may be named instead, because their wrong line means the same.
  std::vector<slips::Slip> also;
};

inline std::vector<SlipRow> slip_rows() {
  using S = slips::Slip;
  auto n = [](long v) { return std::to_string(v); };
  return {
      {S::minus_square, [=](long p, long) { return "x-" + n(p) + "^2"; }, {}},
      {S::add_first, [=](long p, long q) { return n(p) + "+" + n(q) + "x"; }, {}},
      {S::fractions_across, [=](long p, long q) { return "1/" + n(p) + "+1/" + n(q + 10); }, {}},
      {S::exponents_multiplied, [=](long p, long) { return "x^" + n(2 + p % 2) + "·x^3"; }, {}},
      {S::minus_first_term, [=](long p, long) { return "-(x+" + n(p) + ")"; }, {}},
      {S::moved_keeps_sign, [=](long p, long q) { return n(p) + "x+" + n(q) + "=20"; }, {}},
      {S::one_member, [=](long p, long q) { return n(p) + "x=" + n(q + 10); }, {}},
      {S::proportion_in_line, [=](long p, long q) { return "x/" + n(p) + "=" + n(q) + "/11"; }, {}},
      {S::square_of_sum, [=](long p, long) { return "(x+" + n(p) + ")^2"; }, {}},
      {S::square_of_difference, [=](long p, long) { return "(x-" + n(p) + ")^2"; }, {}},
      {S::difference_as_square, [=](long p, long) { return "x^2-" + n(p * p); }, {}},
      {S::square_not_offset, [=](long p, long q) { return "x^2+" + n(2 * p) + "x+" + n(q); }, {}},
      {S::root_lost, [=](long p, long) { return "x^2=" + n(p * p); }, {}},
      {S::factor_signs, [=](long p, long q) { return "x^2+" + n(p + q + 10) + "x+" + n(p * (q + 10)) + "=0"; }, {}},
      {S::square_by_its_ends, [=](long, long q) { return "x^2+" + n(2 * q + 1) + "x+" + n(q * q); }, {}},
      {S::minus_lost, [=](long p, long q) { return n(p) + "x-" + n(q); }, {}},
      {S::remainder_dropped, [=](long p, long q) { return n(p * q + 1) + "/" + n(p); }, {}},
      {S::coordinates_swapped, [=](long p, long q) { return "x=" + n(p) + " ∧ y=-" + n(q); }, {}},
      {S::coordinate_sign, [=](long p, long q) { return "x=" + n(p) + " ∧ y=-" + n(q); }, {}},
      {S::intercept_on_x, [=](long p, long q) { return "y=" + n(p) + "x+" + n(q); }, {}},
      {S::slope_upside_down, [=](long p, long q) { return "y=" + n(p) + "x+" + n(q); }, {}},
      {S::slope_sign, [=](long p, long q) { return "y=" + n(p) + "x+" + n(q); }, {}},
      {S::parabola_upside_down, [=](long p, long q) { return "y=x^2-" + n(2 * p) + "x+" + n(q); }, {}},
      // Moving the x terms without their signs gives the mirrored parabola too.
      {S::vertex_sign, [=](long p, long q) { return "y=x^2-" + n(2 * p) + "x+" + n(q); }, {S::moved_keeps_sign}},
      {S::trig_swapped, [=](long p, long) { return "sen " + n(10 * p) + "°"; }, {}},
      {S::trig_value_swapped,
       [=](long p, long) { return (p % 2 == 0 ? "sen " : "tg ") + n(p % 3 == 0 ? 30 : 60) + "°"; },
       {}},
      {S::ratio_inverted, [=](long p, long q) { return "tg α=" + n(p) + "/" + n(p * q + 1); }, {}},
      {S::times_for_divide, [=](long p, long) { return "x=" + n(p) + "/sen 30°"; }, {}},
      {S::angles_to_half_turn, [=](long p, long) { return "α+" + n(p) + "β=90"; }, {}},
      {S::quotient_zero, [=](long p, long q) { return n(p * (100 * q + 1)) + "/" + n(p); }, {}},
      {S::solution_lost, [=](long p, long) { return "sen(" + n(p) + "x)=1/2"; }, {}},
      {S::period_not_divided, [=](long p, long) { return "sen(" + n(p) + "x)=1/2"; }, {}},
      {S::angle_swapped, [=](long p, long) { return "sen(" + n(p) + "x)=1/2"; }, {}},
  };
}

// Two whole numbers 2..9 from a seeded generator.
inline std::pair<long, long> slip_numbers(std::mt19937_64& random) {
  std::uniform_int_distribution<long> digit(2, 9);
  const long p = digit(random);
  return {p, digit(random)};
}

}  // namespace lumaro::foundation::operations::testing
