/*
 * Looks an operation up by name in a constant table and runs it on a `Call`, which bundles the
 * cells, the arguments and the budget. The operation reads its operands first, and the first
 * failure returns at once through `LUMARO_TRY` or `LUMARO_CHECK`. What is computed here ends in
 * `exact`, with integers written as decimal text; the rest is handed to functions of other
 * headers. The caller's budget is the only state that changes, and one call may charge it in
 * several places.
 */
#include "core/integers/calculate.hpp"

#include <string>

#include "core/integers/arithmetic.hpp"
#include "core/integers/bounds.hpp"
#include "core/integers/cells.hpp"
#include "core/integers/claims.hpp"
#include "core/integers/congruence.hpp"
#include "core/integers/divisors.hpp"
#include "core/integers/euclid.hpp"
#include "core/integers/factor.hpp"
#include "core/integers/operands.hpp"
#include "core/integers/primality.hpp"
#include "core/support/result.hpp"

namespace lumaro::integers {
namespace {

// Keeps the exponent within any `long` and the loop of `modular_power` within 20 rounds, since
// 2^19 < 1,000,000 < 2^20.
constexpr long kMaxExponent = 1'000'000;

// Holds references only, so it must not outlive the `calculate` call that builds it.
struct Call {
  const json::Value& cells;
  const json::Value& arguments;
  algebra::Budget& budget;

  core::Result<mpz_class> in(std::string_view key) const { return input(cells, arguments, key); }
  // Refuses a modulus below 1, which gives `modulo` the positive divisor it needs; operations with
  // a modulus read it through here.
  core::Result<mpz_class> modulus_in(std::string_view key) const {
    mpz_class m = LUMARO_TRY(in(key));
    return modulus(std::move(m));
  }
};

core::Result<json::Value> euclidean_division(const Call& call) {
  const mpz_class a = LUMARO_TRY(call.in("a"));
  const mpz_class b = LUMARO_TRY(call.in("b"));
  // b = 0 is refused inside `division`, so the texts below are built only for a real quotient.
  const Division d = LUMARO_TRY(division(a, b));
  const std::string a_text = decimal(a), b_text = decimal(b), q = decimal(d.q), r = decimal(d.r);
  // The quotient stands in parentheses because it may be negative: −17 by 5 reads
  // -17=5\cdot(-4)+3. The remainder needs none.
  return exact("division", {{"a", a_text},
                            {"b", b_text},
                            {"q", q},
                            {"r", r},
                            {"latex", a_text + "=" + b_text + "\\cdot(" + q + ")+" + r},
                            {"certificate", {{"rule", "euclidean-division-v1"}}}});
}

core::Result<json::Value> residue(const Call& call) {
  const mpz_class a = LUMARO_TRY(call.in("a"));
  const mpz_class m = LUMARO_TRY(call.modulus_in("m"));
  // The modulus is at least 1 by now, so the zero-divisor failure cannot arise here.
  const Division d = LUMARO_TRY(division(a, m));
  const std::string a_text = decimal(a), m_text = decimal(m), r = decimal(d.r);
  return exact("residue", {{"a", a_text},
                           {"modulus", m_text},
                           {"q", decimal(d.q)},
                           {"value", r},
                           {"latex", a_text + "\\equiv " + r + "\\pmod{" + m_text + "}"}});
}

// Whether a divides b: a is the divisor, b the dividend.
core::Result<json::Value> divisibility(const Call& call) {
  const mpz_class a = LUMARO_TRY(call.in("a"));
  const mpz_class b = LUMARO_TRY(call.in("b"));
  // Zero has no residues, so for a = 0 the dividend itself stands as the remainder: 0 divides 0
  // and nothing else. Otherwise the sign of a is dropped, as `modulo` wants a positive modulus; a
  // = −3 and b = 7 leave 1.
  const mpz_class r = sgn(a) == 0 ? b : modulo(b, abs(a));
  const bool holds = sgn(r) == 0;
  json::Value quotient = nullptr;
  // For 0 by 0 any quotient would do and "0" is reported, since b / a would divide by zero. When a
  // does not divide b the quotient stays null.
  if (holds) quotient = sgn(a) == 0 ? "0" : decimal(b / a);  // exact, so truncation is harmless
  return exact("divisibility", {{"a", decimal(a)},
                                {"b", decimal(b)},
                                {"holds", holds},
                                {"quotient", std::move(quotient)},
                                {"remainder", decimal(r)}});
}

// Square and multiply from the lowest bit, every product reduced at once so
// that nothing passes m² (512 bits for a 256-bit modulus).
core::Result<mpz_class> modular_power(const mpz_class& base_in, long exponent, const mpz_class& m,
                                      algebra::Budget& budget) {
  // Reducing the 1 matters for m = 1, where even the power zero must answer 0. `base_in` is
  // expected to be reduced already, or the first product could pass m².
  mpz_class result = modulo(1, m), base = base_in;
  // Needs a nonnegative exponent, which the caller checks. For 3^13 modulo 7 the bits of 13 are 1,
  // 0, 1, 1 from the lowest; the base runs 3, 2, 4, 2 and the result 3, 3, 5, 3.
  for (long e = exponent; e != 0;) {
    // Charged once per bit of the exponent, before the products of that round; an exponent of zero
    // costs nothing here.
    LUMARO_CHECK(budget.integer_visit(4));
    if (e % 2 == 1) result = modulo(result * base, m);
    e /= 2;
    // Leaves before a last squaring that no bit would use.
    if (e == 0) break;
    base = modulo(base * base, m);
  }
  return result;
}

core::Result<json::Value> modular(const Call& call) {
  const mpz_class m = LUMARO_TRY(call.modulus_in("m"));
  const mpz_class a_input = LUMARO_TRY(call.in("a"));
  const mpz_class a = modulo(a_input, m);
  const json::Value* mode = argument(call.arguments, "mode");
  // A mode that is missing or not text becomes the empty name, which the next check refuses before
  // b or the exponent is read.
  const std::string name = mode != nullptr && mode->is_string() ? mode->get<std::string>() : std::string();
  if (name != "add" && name != "subtract" && name != "multiply" && name != "power")
    return std::unexpected(MathError{"operation_required", "Choose add, subtract, multiply or power."});

  mpz_class value;
  if (name == "power") {
    const mpz_class exponent = LUMARO_TRY(field(call.arguments, "exponent"));
    // The range is tested on the big integer, because `get_si` would silently cut a value that
    // does not fit a `long`.
    if (sgn(exponent) < 0 || exponent > kMaxExponent)
      return std::unexpected(MathError{"exponent_limit", "Choose an exponent from zero to one million."});
    value = LUMARO_TRY(modular_power(a, exponent.get_si(), m, call.budget));
  } else {
    const mpz_class b_input = LUMARO_TRY(call.in("b"));
    const mpz_class b = modulo(b_input, m);
    // The sum, difference or product is formed in full and reduced once. A negative difference is
    // fine: 2 − 5 modulo 7 gives 4. The `mpz_class` conversions give the branches one common type,
    // since gmpxx operators return differing expression types.
    value = modulo(name == "add" ? mpz_class(a + b) : name == "subtract" ? mpz_class(a - b) : mpz_class(a * b), m);
  }
  // The certificate repeats the argument as it was supplied, in whatever mode, or null when there
  // is none.
  const json::Value* exponent = argument(call.arguments, "exponent");
  return exact("modular", {{"mode", name},
                           {"modulus", decimal(m)},
                           {"value", decimal(value)},
                           {"certificate",
                            {{"rule", "modular-arithmetic-v1"},
                             {"exponent", exponent != nullptr ? *exponent : json::Value(nullptr)}}}});
}

// The rows begin at "start"; the window's offset is checked but moves nothing.
core::Result<json::Value> multiples(const Call& call) {
  const mpz_class n = LUMARO_TRY(call.in("n"));
  const mpz_class start = LUMARO_TRY(field(call.arguments, "start"));
  // `window` holds the count to 256, which bounds the loop below; a count of zero gives an empty
  // list of rows.
  const Window listing = LUMARO_TRY(window(call.arguments));
  json::Value rows = json::Value::array();
  for (std::uint64_t i = 0; i < listing.count; ++i) {
    LUMARO_CHECK(call.budget.integer_visit(2));
    // An index past 256 bits fails the whole listing, unlike a product past them. With n = 7 and
    // start = −1 the rows are −1: −7, 0: 0, 1: 7.
    const mpz_class k = LUMARO_TRY(bounded(start + i));
    // A product past the bound is that row's cell; the listing goes on.
    rows.push_back({{"index", decimal(k)}, {"value", cell(bounded(k * n))}});
  }
  return exact("multiples", {{"input", decimal(n)},
                             {"start", decimal(start)},
                             {"count", listing.count},
                             {"rows", std::move(rows)}});
}

core::Result<json::Value> euclid_operation(const Call& call) {
  const mpz_class a = LUMARO_TRY(call.in("a"));
  const mpz_class b = LUMARO_TRY(call.in("b"));
  return euclid_result(a, b, call.budget);
}

core::Result<json::Value> inverse_operation(const Call& call) {
  const mpz_class a = LUMARO_TRY(call.in("a"));
  // The modulus is checked here, so `inverse` is not reached with one below 1.
  const mpz_class m = LUMARO_TRY(call.modulus_in("m"));
  return inverse(a, m, call.budget);
}

core::Result<json::Value> congruence_operation(const Call& call) {
  const mpz_class a = LUMARO_TRY(call.in("a"));
  const mpz_class b = LUMARO_TRY(call.in("b"));
  const mpz_class m = LUMARO_TRY(call.modulus_in("m"));
  return congruence(a, b, m, call.arguments, call.budget);
}

core::Result<json::Value> primality_operation(const Call& call) {
  const mpz_class n = LUMARO_TRY(call.in("n"));
  return prime(n, call.budget);
}

// The divisors of n, or with the key "a" the common divisors of a and b (the
// divisors of their gcd), which then name both.
core::Result<json::Value> divisors_operation(const Call& call) {
  // The choice rests on the arguments alone: the key "a" selects the pair whatever its value, and
  // an "a" found only among the cells does not.
  if (!call.arguments.is_object() || !call.arguments.contains("a")) {
    const mpz_class n = LUMARO_TRY(call.in("n"));
    return divisors(n, call.arguments, call.budget);
  }
  const mpz_class a = LUMARO_TRY(call.in("a"));
  const mpz_class b = LUMARO_TRY(call.in("b"));
  // A number divides both a and b exactly when it divides their gcd: for 12 and 18 that is 6, with
  // positive divisors 1, 2, 3 and 6. Both steps draw on the same budget.
  const Euclid found = LUMARO_TRY(euclid_pair(a, b, call.budget));
  json::Value result = LUMARO_TRY(divisors(found.gcd, call.arguments, call.budget));
  result["commonOf"] = json::Value::array({decimal(a), decimal(b)});
  return result;
}

core::Result<json::Value> factorisation_operation(const Call& call) {
  const mpz_class n = LUMARO_TRY(call.in("n"));
  return factor(n, call.budget);
}

// Reads no operand itself; the check receives the cells and arguments as they came.
core::Result<json::Value> claim_operation(const Call& call) {
  return claims::check(call.cells, call.arguments, call.budget);
}

using Operation = core::Result<json::Value> (*)(const Call&);

struct Entry {
  std::string_view name;
  Operation run;
};

// An operation can be reached only through a row here. Names are compared exactly, case included,
// and the first match wins, so they must stay distinct.
constexpr Entry kOperations[] = {
    {"integer_euclid", euclid_operation},
    {"integer_residue", residue},
    {"integer_modular", modular},
    {"integer_inverse", inverse_operation},
    {"integer_division", euclidean_division},
    {"integer_primality", primality_operation},
    {"integer_factorisation", factorisation_operation},
    {"integer_divisors", divisors_operation},
    {"integer_multiples", multiples},
    {"check_integer_claim", claim_operation},
    {"integer_divisibility", divisibility},
    {"integer_linear_congruence", congruence_operation},
};

}  // namespace

core::Result<json::Value> calculate(const json::Value& cells, std::string_view operation, const json::Value& arguments,
                                    algebra::Budget& budget) {
  // Counted before the name is looked at, so an unknown name costs a visit too.
  LUMARO_CHECK(budget.integer_visit(1));
  // The temporary `Call` lives until `run` has returned, which is as long as its references are
  // needed.
  for (const Entry& entry : kOperations)
    if (entry.name == operation) return entry.run(Call{cells, arguments, budget});
  return std::unexpected(MathError{"operation_unavailable", "Choose a registered integer operation."});
}

}  // namespace lumaro::integers
