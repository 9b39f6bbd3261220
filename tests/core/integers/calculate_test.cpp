/*
 * Calls calculate by operation name on a fixed table of inputs and compares the JSON result, or
 * the error code and message, with known answers. Most cases go through calculated, which supplies
 * a fresh budget, or answered, which also demands success; tests that count visits or start from a
 * spent or canceled budget call calculate themselves. Arguments name inputs by key, while
 * exponents, starts and offsets are decimal text. Several error cases break two rules at once to
 * fix which is judged first. The helpers window and cell are also tested on their own.
 */
#include "core/integers/calculate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/integers/bounds.hpp"
#include "core/integers/cells.hpp"
#include "core/integers/congruence.hpp"
#include "core/integers/euclid.hpp"
#include "core/integers/primality.hpp"
#include "tests/core/integers/support.hpp"

namespace lumaro::integers {
namespace {

using testing::expect_failure;

// A Numbers item whose inputs are named for their values: "n17" is 17,
// "n-5" is −5, plus the widest values and a few inputs with no integer.
json::Value item_cells() {
  // The key is built from the value, sign included. An argument that names a number outside this
  // list finds no input, so a new case may need its value added here.
  json::Value cells = json::Value::object();
  for (const long v : {-240L, -46L, -17L, -12L, -7L, -5L, -3L, -1L, 0L, 1L, 2L, 3L, 4L, 5L, 6L, 7L, 9L, 10L, 12L, 13L,
                       15L, 17L, 18L, 46L, 91L, 240L})
    cells["n" + std::to_string(v)] = cell(mpz_class(v));
  // The largest magnitude that fits in 256 bits.
  cells["top"] = cell(testing::power_of_two(256) - 1);
  // Twice this value is 2^256, the first one past the bound, so it yields both a product that fits
  // and one that does not.
  cells["half"] = cell(testing::power_of_two(255));
  // This input holds a failure in place of a value. An operation that reads it must hand on this
  // code and message.
  cells["gone"] = cell(std::unexpected(MathError{"missing_input", "Give x a value."}));
  return cells;
}

// The budget lives for one call, so no visits carry over between cases.
core::Result<json::Value> calculated(std::string_view operation, const json::Value& arguments) {
  auto budget = algebra::Budget::default_();
  return calculate(item_cells(), operation, arguments, budget);
}

// ASSERT macros need a void function, so a failure is recorded with EXPECT and a null value is
// returned in place of the missing result.
json::Value answered(std::string_view operation, const json::Value& arguments) {
  auto result = calculated(operation, arguments);
  EXPECT_TRUE(result.has_value()) << operation << ": " << result.error().message;
  return result.value_or(json::Value());
}

TEST(IntegerCalculate, UnknownNamesAreRefusedAfterTheirVisit) {
  // Names must match exactly: a change of case, a bare prefix, the empty name and a trailing blank
  // are all refused.
  for (const std::string_view name : {"integer_Euclid", "INTEGER_DIVISION", "integer", "", "integer_division "}) {
    auto budget = algebra::Budget::default_();
    expect_failure(calculate(item_cells(), name, json::Value::object(), budget), "operation_unavailable",
                   "Choose a registered integer operation.");
    // The visit is charged before the name is looked up, so even a refused name costs one.
    EXPECT_EQ(budget.integer_visits, 1u);
  }
  auto spent = algebra::Budget::default_();
  // The counter already stands at the limit, so a valid division fails on its first visit.
  spent.integer_visits = 1'000'000;
  expect_failure(calculate(item_cells(), "integer_division", {{"a", "n7"}, {"b", "n2"}}, spent), "computation_limit",
                 "Integer calculation reached one million operations.");
  auto canceled = testing::canceled_budget();
  expect_failure(calculate(item_cells(), "integer_division", {{"a", "n7"}, {"b", "n2"}}, canceled), "canceled",
                 "The calculation was canceled.");
}

TEST(IntegerCalculate, EuclideanDivision) {
  // Comparing the whole object also catches an added or missing key, which checks of single fields
  // would let through.
  EXPECT_EQ(answered("integer_division", {{"a", "n17"}, {"b", "n5"}}),
            (json::Value{{"a", "17"},
                         {"b", "5"},
                         {"certificate", {{"rule", "euclidean-division-v1"}}},
                         {"kind", "division"},
                         {"latex", "17=5\\cdot(3)+2"},
                         {"q", "3"},
                         {"r", "2"},
                         {"status", "exact"}}));
  // The remainder is never negative, whatever the signs. For -17 and 5, C++ division would give -3
  // and -2, but here q is -4 and r is 3, since 5·(-4) + 3 = -17. For 17 and -5, (-5)·(-3) = 15
  // leaves 2.
  const std::tuple<std::string, std::string, std::string, std::string, std::string> cases[] = {
      {"n-17", "n5", "-4", "3", "-17=5\\cdot(-4)+3"},
      {"n17", "n-5", "-3", "2", "17=-5\\cdot(-3)+2"},
      {"n-17", "n-5", "4", "3", "-17=-5\\cdot(4)+3"},
      {"n0", "n7", "0", "0", "0=7\\cdot(0)+0"},
  };
  for (const auto& [a, b, q, r, latex] : cases) {
    const json::Value result = answered("integer_division", {{"a", a}, {"b", b}});
    EXPECT_EQ(result["q"], q);
    EXPECT_EQ(result["r"], r);
    EXPECT_EQ(result["latex"], latex);
  }
  expect_failure(calculated("integer_division", {{"a", "n17"}, {"b", "n0"}}), "undefined_operation",
                 "Division by zero is undefined.");
  expect_failure(calculated("integer_division", {{"a", "n17"}}), "input_required", "Choose input b.");
  // The failure held by input a is reported, not the zero divisor in b.
  expect_failure(calculated("integer_division", {{"a", "gone"}, {"b", "n0"}}), "missing_input", "Give x a value.");
  // The quotient keeps the full 256-bit magnitude and gains a sign, so the sign does not count
  // towards the bound.
  const json::Value widest = answered("integer_division", {{"a", "top"}, {"b", "n-1"}});
  EXPECT_EQ(widest["q"], "-" + decimal(testing::power_of_two(256) - 1));
}

TEST(IntegerCalculate, Residue) {
  EXPECT_EQ(answered("integer_residue", {{"a", "n17"}, {"m", "n5"}}), (json::Value{{"a", "17"},
                                                                           {"kind", "residue"},
                                                                           {"latex", "17\\equiv 2\\pmod{5}"},
                                                                           {"modulus", "5"},
                                                                           {"q", "3"},
                                                                           {"status", "exact"},
                                                                           {"value", "2"}}));
  // -7 = 3·(-3) + 2, so the residue is 2 and not -1.
  const json::Value negative = answered("integer_residue", {{"a", "n-7"}, {"m", "n3"}});
  EXPECT_EQ(negative["value"], "2");
  EXPECT_EQ(negative["q"], "-3");
  EXPECT_EQ(negative["latex"], "-7\\equiv 2\\pmod{3}");
  // A negative modulus is refused here, although integer_division accepts a negative divisor.
  for (const std::string m : {"n0", "n-3"})
    expect_failure(calculated("integer_residue", {{"a", "n17"}, {"m", m}}), "modulus_domain", "Choose a positive modulus.");
}

TEST(IntegerCalculate, Divisibility) {
  struct Case {
    std::string a, b;
    bool holds;
    // Null when a does not divide b, decimal text when it does.
    json::Value quotient;
    std::string remainder;
  };
  // The relation reads "a divides b". Zero divides only zero: for 0 and 7 there is no quotient and
  // the remainder is 7 itself, while 0 and 0 hold with quotient 0. For 5 and -7 the remainder is
  // 3, because -7 = 5·(-2) + 3.
  const Case cases[] = {
      {"n0", "n0", true, "0", "0"},  {"n0", "n7", false, nullptr, "7"},   {"n-3", "n12", true, "-4", "0"},
      {"n5", "n-7", false, nullptr, "3"}, {"n4", "n12", true, "3", "0"}, {"n1", "top", true, decimal(testing::power_of_two(256) - 1), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " | " + c.b);
    const json::Value result = answered("integer_divisibility", {{"a", c.a}, {"b", c.b}});
    EXPECT_EQ(result["holds"], c.holds);
    EXPECT_EQ(result["quotient"], c.quotient);
    EXPECT_EQ(result["remainder"], c.remainder);
  }
  // Keys come out in ascending byte order.
  std::vector<std::string> keys;
  const json::Value ordered = answered("integer_divisibility", {{"a", "n-3"}, {"b", "n12"}});
  for (const auto& [key, value] : ordered.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "holds", "kind", "quotient", "remainder", "status"}));
}

TEST(IntegerCalculate, ModularArithmetic) {
  // The third entry is an input name for add, subtract and multiply, but the exponent's own text
  // for power. The results are reduced into 0 to 12: 3 - 10 = -7 becomes 6, -7·6 = -42 becomes 10,
  // and 3^4 = 81 = 6·13 + 3 becomes 3.
  const std::tuple<std::string, std::string, json::Value, std::string> cases[] = {
      {"add", "n13", "n-5", "8"},     {"subtract", "n3", "n10", "6"}, {"multiply", "n-7", "n6", "10"},
      {"power", "n3", "4", "3"},      {"power", "n10", "0", "1"},     {"power", "n2", "1000000", "3"},
  };
  for (const auto& [mode, a, second, value] : cases) {
    SCOPED_TRACE(mode);
    json::Value arguments = {{"m", "n13"}, {"a", a}, {"mode", mode}};
    // Power reads its second operand from another key, and as text rather than as the name of an
    // input.
    if (mode == "power")
      arguments["exponent"] = second;
    else
      arguments["b"] = second;
    const json::Value result = answered("integer_modular", arguments);
    EXPECT_EQ(result["value"], value);
    EXPECT_EQ(result["mode"], mode);
    EXPECT_EQ(result["modulus"], "13");
  }
  // 2^1000000 mod 13: 2^12 ≡ 1 and 1,000,000 ≡ 4 (mod 12), so 2^4 = 16 ≡ 3.
  EXPECT_EQ(answered("integer_modular", {{"m", "n13"}, {"a", "n2"}, {"mode", "power"}, {"exponent", "1000000"}})["value"], "3");
  // 7^0 is 1, but the one residue modulo 1 is 0. The result must be reduced even though an
  // exponent of zero calls for no multiplication.
  EXPECT_EQ(answered("integer_modular", {{"m", "n1"}, {"a", "n7"}, {"mode", "power"}, {"exponent", "0"}})["value"], "0");
  EXPECT_EQ(answered("integer_modular", {{"m", "n13"}, {"a", "n3"}, {"b", "n4"}, {"mode", "add"}}),
            (json::Value{{"certificate", {{"exponent", nullptr}, {"rule", "modular-arithmetic-v1"}}},
                         {"kind", "modular"},
                         {"mode", "add"},
                         {"modulus", "13"},
                         {"status", "exact"},
                         {"value", "7"}}));
  // The exponent is copied whatever it is, even in a mode that does not read it.
  EXPECT_EQ(answered("integer_modular", {{"m", "n13"}, {"a", "n3"}, {"b", "n4"}, {"mode", "add"}, {"exponent", 3}})
                ["certificate"]["exponent"],
            3);

  const json::Value power = {{"m", "n13"}, {"a", "n2"}, {"mode", "power"}};
  // One step past each end of the allowed range.
  for (const std::string exponent : {"1000001", "-1"}) {
    json::Value arguments = power;
    arguments["exponent"] = exponent;
    expect_failure(calculated("integer_modular", arguments), "exponent_limit", "Choose an exponent from zero to one million.");
  }
  // The value 3 is in range, but as a JSON number it is refused: the power mode wants decimal
  // text.
  json::Value numeric = power;
  numeric["exponent"] = 3;
  expect_failure(calculated("integer_modular", numeric), "integer_required", "Supply exact exponent.");
  // The mode is case-sensitive, and null or a number counts as no mode.
  for (const json::Value& mode : {json::Value("Add"), json::Value(nullptr), json::Value(1)})
    expect_failure(calculated("integer_modular", {{"m", "n13"}, {"a", "n2"}, {"mode", mode}}), "operation_required",
                   "Choose add, subtract, multiply or power.");
  // Both the modulus and the mode are wrong here, and the modulus is the one reported.
  expect_failure(calculated("integer_modular", {{"m", "n0"}, {"a", "n2"}, {"mode", "Add"}}), "modulus_domain",
                 "Choose a positive modulus.");

  // Twenty rounds of four visits for the largest exponent, on the widest modulus.
  auto budget = algebra::Budget::default_();
  const auto wide =
      calculate(item_cells(), "integer_modular", {{"m", "top"}, {"a", "half"}, {"mode", "power"}, {"exponent", "1000000"}}, budget);
  ASSERT_TRUE(wide.has_value());
  // 1,000,000 lies between 2^19 and 2^20, so it has twenty binary digits. With one visit for the
  // operation itself the total is 81.
  EXPECT_EQ(budget.integer_visits, 1u + 20 * 4);
  mpz_class expected;
  const mpz_class m = testing::power_of_two(256) - 1, base = testing::power_of_two(255);
  // GMP computes the expected power on its own, since a 256-bit answer is too long to derive by
  // hand.
  mpz_powm_ui(expected.get_mpz_t(), base.get_mpz_t(), 1'000'000, m.get_mpz_t());
  EXPECT_EQ((*wide)["value"], decimal(expected));
}

TEST(IntegerCalculate, Multiples) {
  // The rows run from start for count steps, here -1, 0 and 1. The offset of 5 shifts nothing: the
  // first index is still -1.
  const json::Value result = answered("integer_multiples", {{"n", "n7"}, {"start", "-1"}, {"count", 3}, {"offset", "5"}});
  EXPECT_EQ(result, (json::Value{{"count", 3},
                                 {"input", "7"},
                                 {"kind", "multiples"},
                                 {"rows",
                                  {{{"index", "-1"}, {"value", cell(mpz_class(-7))}},
                                   {{"index", "0"}, {"value", cell(mpz_class(0))}},
                                   {{"index", "1"}, {"value", cell(mpz_class(7))}}}},
                                 {"start", "-1"},
                                 {"status", "exact"}}));
  // Without a count the listing has 64 rows.
  EXPECT_EQ(answered("integer_multiples", {{"n", "n7"}, {"start", "0"}})["rows"].size(), 64u);
  // A count of zero is a valid request for an empty listing, not a missing count.
  const json::Value none = answered("integer_multiples", {{"n", "n7"}, {"start", "0"}, {"count", 0}});
  EXPECT_EQ(none["rows"], json::Value::array());
  EXPECT_EQ(none["count"], 0);

  // A product over the bound is that row's cell; the others stay exact.
  const json::Value wide = answered("integer_multiples", {{"n", "half"}, {"start", "1"}, {"count", 2}});
  // Row 1 is 2^255 and fits. Row 2 is 2^256, which needs 257 bits, so its cell carries the
  // diagnostic while the operation as a whole succeeds.
  EXPECT_EQ(wide["rows"][0]["value"]["status"], "exact");
  EXPECT_EQ(wide["rows"][1]["value"],
            (json::Value{{"status", "limitExceeded"},
                         {"diagnostic", {{"code", "computation_limit"}, {"message", "The exact result exceeds 256 bits."}}}}));
  // The row index itself past the bound ends the listing.
  expect_failure(calculated("integer_multiples", {{"n", "n1"}, {"start", decimal(testing::power_of_two(256) - 2)}, {"count", 3}}),
                 "computation_limit", "The exact result exceeds 256 bits.");

  expect_failure(calculated("integer_multiples", {{"n", "n7"}, {"start", "0"}, {"count", 300}}), "window_limit",
                 "Choose a nonnegative offset and at most 256 rows.");
  expect_failure(calculated("integer_multiples", {{"n", "n7"}, {"start", "0"}, {"count", 257}}), "window_limit",
                 "Choose a nonnegative offset and at most 256 rows.");
  EXPECT_EQ(answered("integer_multiples", {{"n", "n7"}, {"start", "0"}, {"count", 256}})["rows"].size(), 256u);
  // The count must be a JSON integer and the start must be text. Swapping the two forms fails in
  // either direction, each with its own message.
  expect_failure(calculated("integer_multiples", {{"n", "n7"}, {"start", "0"}, {"count", "5"}}), "window_limit",
                 "Supply an integer row count.");
  expect_failure(calculated("integer_multiples", {{"n", "n7"}, {"start", "0"}, {"offset", "-1"}}), "window_limit",
                 "Choose a nonnegative offset and at most 256 rows.");
  expect_failure(calculated("integer_multiples", {{"n", "n7"}, {"start", 0}}), "integer_required", "Supply exact start.");

  auto budget = algebra::Budget::default_();
  ASSERT_TRUE(calculate(item_cells(), "integer_multiples", {{"n", "n7"}, {"start", "0"}, {"count", 10}}, budget));
  // One visit for the operation and two per row: 21 for ten rows.
  EXPECT_EQ(budget.integer_visits, 1u + 2 * 10);
}

TEST(IntegerCalculate, WindowReading) {
  struct Case {
    json::Value arguments;
    std::string offset;
    std::uint64_t count;
  };
  // A missing offset reads as 0 and a missing count as 64. The offset is parsed as a number, so
  // "+007" becomes 7, and a count of 256 is still within the range.
  const Case good[] = {
      {json::Value::object(), "0", 64}, {{{"count", 0}}, "0", 0}, {{{"count", 256}, {"offset", "7"}}, "7", 256},
      {{{"offset", "+007"}}, "7", 64},
  };
  for (const Case& c : good) {
    const auto read = window(c.arguments);
    ASSERT_TRUE(read.has_value()) << c.arguments.dump();
    EXPECT_EQ(decimal(read->offset), c.offset);
    EXPECT_EQ(read->count, c.count);
  }
  // An explicit null count is an error, unlike an absent one, and 5.0 is refused because it is a
  // JSON fraction even though its value is whole. A count of -1 gets the message about the integer
  // form, not the one about the range.
  const std::tuple<json::Value, std::string_view, std::string_view> bad[] = {
      {{{"offset", 1}}, "integer_required", "Supply exact offset."},
      {{{"offset", "1.5"}}, "integer_required", "Supply a signed decimal integer."},
      {{{"offset", "-1"}}, "window_limit", "Choose a nonnegative offset and at most 256 rows."},
      {{{"count", 257}}, "window_limit", "Choose a nonnegative offset and at most 256 rows."},
      {{{"count", -1}}, "window_limit", "Supply an integer row count."},
      {{{"count", 5.0}}, "window_limit", "Supply an integer row count."},
      {{{"count", nullptr}}, "window_limit", "Supply an integer row count."},
      {{{"count", "5"}}, "window_limit", "Supply an integer row count."},
      // The range is judged first, with an unreadable count taken as 64.
      {{{"count", "5"}, {"offset", "-1"}}, "window_limit", "Choose a nonnegative offset and at most 256 rows."},
  };
  for (const auto& [arguments, code, message] : bad) {
    SCOPED_TRACE(arguments.dump());
    expect_failure(window(arguments), code, message);
  }
}

TEST(IntegerCalculate, CellStatusFollowsTheCode) {
  // The status is derived from the error code alone, since the message is the same throughout. The
  // last pair, input_limit, is shown as plain "unavailable".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"missing_input", "missingInput"}, {"integer_required", "incompatibleInput"},
      {"computation_limit", "limitExceeded"}, {"undefined_operation", "undefined"}, {"input_limit", "unavailable"},
  };
  for (const auto& [code, status] : cases) {
    const json::Value shown = cell(std::unexpected(MathError{code, "Why."}));
    EXPECT_EQ(shown, (json::Value{{"status", status}, {"diagnostic", {{"code", code}, {"message", "Why."}}}}));
  }
  // For an exact integer the value and the LaTeX text are the same, minus sign included.
  EXPECT_EQ(cell(mpz_class(-3)), (json::Value{{"status", "exact"}, {"value", "-3"}, {"latex", "-3"}}));
}

TEST(IntegerCalculate, DelegatedOperationsPassThroughUnchanged) {
  auto direct = algebra::Budget::default_();
  // The expected result comes from calling the Euclid routine itself, so anything the dispatcher
  // added or dropped would show up as a difference.
  const json::Value euclid_direct = euclid_result(-12, 18, direct).value();
  EXPECT_EQ(answered("integer_euclid", {{"a", "n-12"}, {"b", "n18"}}), euclid_direct);
  // 3·5 = 15 = 2·7 + 1, so 5 is the inverse of 3 modulo 7.
  const json::Value inverse_result = answered("integer_inverse", {{"a", "n3"}, {"m", "n7"}});
  EXPECT_EQ(inverse_result["value"], "5");
  EXPECT_TRUE(verify_inverse(inverse_result).has_value());
  // A modulus of 1 is positive but too small for an inverse, so it has its own message. Zero fails
  // the more general rule on the next line.
  expect_failure(calculated("integer_inverse", {{"a", "n3"}, {"m", "n1"}}), "modulus_domain",
                 "An inverse requires a modulus of at least two.");
  expect_failure(calculated("integer_inverse", {{"a", "n3"}, {"m", "n0"}}), "modulus_domain", "Choose a positive modulus.");
  // The gcd of 6 and 15 is 3, which divides 9, so solutions exist and the count of 2 can be
  // filled.
  const json::Value solved = answered("integer_linear_congruence", {{"a", "n6"}, {"b", "n9"}, {"m", "n15"}, {"count", 2}});
  EXPECT_EQ(solved["rows"].size(), 2u);
  EXPECT_TRUE(verify_congruence(solved).has_value());
  // 91 = 7·13, and the smaller factor is given as the divisor.
  const json::Value primality = answered("integer_primality", {{"n", "n91"}});
  EXPECT_EQ(primality["divisor"], "7");
  EXPECT_TRUE(verify_primality(primality).has_value());
  expect_failure(calculated("integer_primality", {{"n", "gone"}}), "missing_input", "Give x a value.");
  // The sign stands in front of the product, outside the powers, and an exponent of 1 is written
  // out.
  EXPECT_EQ(answered("integer_factorisation", {{"n", "n-240"}})["latex"], "-240=-2^{4}\\cdot 3^{1}\\cdot 5^{1}");
  expect_failure(calculated("integer_factorisation", {{"n", "n0"}}), "undefined_operation",
                 "Zero has no prime factorisation.");
  // With a and b the operation lists common divisors; with n alone it lists the divisors of that
  // number. The gcd of 12 and 18 is 6, whose divisors are 1, 2, 3 and 6. The commonOf entry keeps
  // the inputs with their signs.
  const json::Value common = answered("integer_divisors", {{"a", "n-12"}, {"b", "n18"}});
  EXPECT_EQ(common["rows"], json::Value::array({"1", "2", "3", "6"}));
  EXPECT_EQ(common["commonOf"], json::Value::array({"-12", "18"}));
  EXPECT_EQ(answered("integer_divisors", {{"n", "n46"}})["rows"], json::Value::array({"1", "2", "23", "46"}));
  // Once a is given, b is required too.
  expect_failure(calculated("integer_divisors", {{"a", "n12"}}), "input_required", "Choose input b.");
  // Every nonzero integer divides zero, so two zeros have no finite list of common divisors.
  EXPECT_EQ(answered("integer_divisors", {{"a", "n0"}, {"b", "n0"}})["collection"], "infinite");
}

}  // namespace
}  // namespace lumaro::integers
