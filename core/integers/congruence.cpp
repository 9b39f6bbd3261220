/*
 * Solves a·x ≡ 1 or a·x ≡ b modulo m by scaling and reducing the coefficient u of a single Euclid
 * run on (a, m), and checks finished results again from their JSON. The solving half writes the
 * gcd, and the pair u and v where the answer rests on it, into the result. The checking half reads
 * them back and only multiplies, reduces and compares, without running Euclid again. Member names
 * and rule strings are therefore a contract between the halves and have to change on both sides
 * together.
 */
#include "core/integers/congruence.hpp"

#include <string>

#include "core/integers/arithmetic.hpp"
#include "core/integers/bounds.hpp"
#include "core/integers/cells.hpp"
#include "core/integers/certificates.hpp"
#include "core/integers/euclid.hpp"
#include "core/support/result.hpp"

namespace lumaro::integers {

// In u·a + v·m = 1 the term v·m vanishes modulo m, which leaves u·a ≡ 1. For a = 3 and m = 7
// Euclid gives u = −2 and v = 1; −2 reduces to the value 5, and 3·5 = 15 leaves 1.
core::Result<json::Value> inverse(const mpz_class& a, const mpz_class& m, algebra::Budget& budget) {
  if (m < 2) return std::unexpected(MathError{"modulus_domain", "An inverse requires a modulus of at least two."});
  const Euclid run = LUMARO_TRY(euclid_pair(a, m, budget));
  const bool exists = run.gcd == 1;
  // The gcd and its pair are written even when there is no inverse, because verify_inverse accepts
  // a null value only beside a proven gcd other than 1.
  json::Value result = {
      {"a", decimal(a)},
      {"certificate", {{"rule", "bezout-inverse-v1"}}},
      {"exists", exists},
      {"gcd", decimal(run.gcd)},
      {"modulus", decimal(m)},
      {"u", decimal(run.u)},
      {"v", decimal(run.v)},
      {"value", exists ? json::Value(decimal(modulo(run.u, m))) : json::Value(nullptr)},
  };
  return exact("inverse", std::move(result));
}

// For a = 6, b = 4, m = 10 the run gives g = 2 and u = 2, so the period is 5, the base is 2·(4/2)
// = 4, and the solutions modulo 10 are 4 and 9. With b = 5 the remainder 5 mod 2 = 1 is the
// obstruction and the set is empty.
core::Result<json::Value> congruence(const mpz_class& a, const mpz_class& b, const mpz_class& m,
                                     const json::Value& arguments, algebra::Budget& budget) {
  const Euclid run = LUMARO_TRY(euclid_pair(a, m, budget));
  const mpz_class& g = run.gcd;  // m ≥ 1, so g ≥ 1

  // Without a solution the answer is the obstruction alone: the window is
  // never read, so a window that would be refused does not matter.
  if (const mpz_class obstruction = modulo(b, g); sgn(obstruction) != 0) {
    // verify_congruence chooses its branch by the mere presence of obstructionRemainder, so that
    // key must stay out of the solvable result below.
    json::Value result = {
        {"a", decimal(a)},
        {"b", decimal(b)},
        {"certificate",
         {{"gcd", decimal(g)}, {"obstructionRemainder", decimal(obstruction)}, {"rule", "linear-congruence-v1"}}},
        {"modulus", decimal(m)},
        {"solutions", {{"kind", "empty"}}},
    };
    return exact("linearCongruence", std::move(result));
  }

  mpz_class period;
  // mpz_divexact is correct only when the division leaves no remainder; g divides m because it is
  // their gcd, and it divides b below because the obstruction was zero.
  mpz_divexact(period.get_mpz_t(), m.get_mpz_t(), g.get_mpz_t());
  mpz_class base = 0;
  // A period of 1 means m divides a, so every integer is a solution and the least residue is the 0
  // already set.
  if (period != 1) {
    mpz_class reduced_b;
    mpz_divexact(reduced_b.get_mpz_t(), b.get_mpz_t(), g.get_mpz_t());
    // Multiplying u·a ≡ g (mod m) by b/g gives a·(u·b/g) ≡ b, so this product is already a
    // solution; reducing it by the period, not by m, picks the smallest nonnegative one.
    const mpz_class t = LUMARO_TRY(scratch(run.u * reduced_b));
    base = modulo(t, period);
  }

  // A count of zero lists no rows but still yields the full description of the solutions, which is
  // how linear_congruence_claim calls this.
  const Window listing = LUMARO_TRY(window(arguments));
  json::Value rows = json::Value::array();
  for (std::uint64_t i = 0; i < listing.count; ++i) {
    LUMARO_CHECK(budget.integer_visit(3));
    // With g = 2, offset 1 and count 5, the first pass lists index 1 and the second stops at index
    // 2. An offset at or beyond g gives no rows.
    const mpz_class k = listing.offset + i;
    if (k >= g) break;  // the charge of this last pass stands
    // As base < period and k < g, the value stays below g·period = m, so the rows are distinct
    // least residues in ascending order.
    const mpz_class value = LUMARO_TRY(bounded(base + k * period));
    rows.push_back({{"index", decimal(k)}, {"value", decimal(value)}});
  }

  const std::string base_text = decimal(base), period_text = decimal(period);
  json::Value result = {
      {"a", decimal(a)},
      {"b", decimal(b)},
      {"certificate",
       {{"gcd", decimal(g)},
        {"rule", "linear-congruence-v1"},
        {"substitutionRemainder", decimal(modulo(a * base - b, m))},
        {"u", decimal(run.u)},
        {"v", decimal(run.v)}}},
      {"latex", "x\\equiv " + base_text + "\\pmod{" + period_text + "}"},
      {"modulus", decimal(m)},
      {"offset", decimal(listing.offset)},
      {"rows", std::move(rows)},
      {"solutions",
       {{"base", base_text}, {"count", decimal(g)}, {"kind", "residueProgression"}, {"modulus", decimal(m)},
        {"period", period_text}}},
  };
  return exact("linearCongruence", std::move(result));
}

namespace {

// The stated gcd of a and m is their gcd: it divides both and is the
// combination u·a + v·m.
core::Result<void> check_gcd(const mpz_class& a, const mpz_class& m, const mpz_class& g, const mpz_class& u,
                             const mpz_class& v) {
  // Both tests are needed: for a = 6 and m = 10, the combination 4·6 − 2·10 = 4 passes this one
  // though 4 does not divide 6, while 1 divides both but is no combination of them.
  if (u * a + v * m != g) return certificate::fault("The Bézout pair does not give the gcd.");
  // The sign is tested first so that a zero g never reaches the divisibility tests.
  if (sgn(g) <= 0 || !certificate::divides(g, a) || !certificate::divides(g, m))
    return certificate::fault("The gcd does not divide both a and the modulus.");
  return {};
}

}  // namespace

core::Result<void> verify_inverse(const json::Value& result) {
  const certificate::Reader read(result);
  LUMARO_CHECK(read.rule("bezout-inverse-v1"));
  const mpz_class a = LUMARO_TRY(read.integer("a"));
  const mpz_class m = LUMARO_TRY(read.integer("modulus"));
  const mpz_class g = LUMARO_TRY(read.integer("gcd"));
  const mpz_class u = LUMARO_TRY(read.integer("u"));
  const mpz_class v = LUMARO_TRY(read.integer("v"));
  if (m < 2) return certificate::fault("An inverse needs a modulus of at least two.");
  // From here g is known to be the true gcd, so it alone decides which of the two answers the
  // result must carry.
  LUMARO_CHECK(check_gcd(a, m, g, u, v));

  const json::Value* exists = certificate::member(result, "exists");
  const json::Value* value = certificate::member(result, "value");
  if (exists == nullptr || !exists->is_boolean() || value == nullptr)
    return certificate::fault("The inverse result is incomplete.");
  if (g != 1) {
    // A common divisor above 1 divides a·x − k·m for every x and k, never 1.
    if (*exists != false || !value->is_null()) return certificate::fault("An inverse is claimed though the gcd is not 1.");
    return {};
  }
  if (*exists != true) return certificate::fault("No inverse is claimed though the gcd is 1.");
  // Read only in this branch, since a result without an inverse holds null here.
  const mpz_class x = LUMARO_TRY(read.integer("value"));
  // The range makes the answer unique: 12 also inverts 3 modulo 7, but only 5 is accepted.
  if (sgn(x) < 0 || x >= m) return certificate::fault("The inverse is not a least residue.");
  if (modulo(a * x, m) != 1) return certificate::fault("The inverse times a is not 1 modulo m.");
  if (modulo(x - u, m) != 0) return certificate::fault("The inverse is not u reduced modulo m.");
  return {};
}

// Returns at the first fault. The unsolvable and solvable forms carry different certificate
// members, so each is read only in its own branch.
core::Result<void> verify_congruence(const json::Value& result) {
  const certificate::Reader read(result);
  LUMARO_CHECK(read.rule("linear-congruence-v1"));
  const mpz_class a = LUMARO_TRY(read.integer("a"));
  const mpz_class b = LUMARO_TRY(read.integer("b"));
  const mpz_class m = LUMARO_TRY(read.integer("modulus"));
  if (m < 1) return certificate::fault("The modulus is not positive.");
  const json::Value* proof = certificate::member(result, "certificate");
  const certificate::Reader cert(*proof);
  const mpz_class g = LUMARO_TRY(cert.integer("gcd"));
  const json::Value* solutions = certificate::member(result, "solutions");
  if (solutions == nullptr) return certificate::fault("The solutions are missing.");

  if (certificate::member(*proof, "obstructionRemainder") != nullptr) {
    // Any common divisor of a and m that does not divide b rules out every x.
    const mpz_class r = LUMARO_TRY(cert.integer("obstructionRemainder"));
    LUMARO_CHECK(certificate::Reader(*solutions).text("kind", "empty"));
    if (sgn(g) <= 0 || !certificate::divides(g, a) || !certificate::divides(g, m))
      return certificate::fault("The obstruction is no common divisor of a and the modulus.");
    // The remainder is computed afresh from b and g, and the positive sign of g established just
    // above is what allows that reduction.
    if (sgn(r) == 0 || r != modulo(b, g)) return certificate::fault("The obstruction remainder is wrong.");
    return {};
  }

  const mpz_class u = LUMARO_TRY(cert.integer("u"));
  const mpz_class v = LUMARO_TRY(cert.integer("v"));
  LUMARO_CHECK(check_gcd(a, m, g, u, v));
  if (!certificate::divides(g, b)) return certificate::fault("Solutions are claimed though the gcd does not divide b.");
  const certificate::Reader progression(*solutions);
  LUMARO_CHECK(progression.text("kind", "residueProgression"));
  const mpz_class base = LUMARO_TRY(progression.integer("base"));
  const mpz_class period = LUMARO_TRY(progression.integer("period"));
  const mpz_class count = LUMARO_TRY(progression.integer("count"));
  const mpz_class listed_modulus = LUMARO_TRY(progression.integer("modulus"));
  // Comparing products avoids a division. With m and g both positive, period · g = m also forces a
  // positive period, so the base range tested next is not empty.
  if (period * g != m || count != g || listed_modulus != m) return certificate::fault("The progression's shape is wrong.");
  if (sgn(base) < 0 || base >= period) return certificate::fault("The base is not a least residue of the period.");
  const mpz_class substitution = LUMARO_TRY(cert.integer("substitutionRemainder"));
  // The remainder is recomputed as well as read, so a stated zero does not pass by itself.
  if (modulo(a * base - b, m) != 0 || sgn(substitution) != 0)
    return certificate::fault("The base does not solve the congruence.");

  const mpz_class offset = LUMARO_TRY(read.integer("offset"));
  const json::Value* rows = certificate::member(result, "rows");
  if (rows == nullptr || !rows->is_array()) return certificate::fault("The rows are missing.");
  // Rows must run on from the offset without gaps or repeats. An empty list passes, as a window
  // past the last solution produces one.
  mpz_class k = offset;
  for (const json::Value& row : *rows) {
    const certificate::Reader cells(row);
    const mpz_class index = LUMARO_TRY(cells.integer("index"));
    const mpz_class value = LUMARO_TRY(cells.integer("value"));
    if (index != k || k >= g) return certificate::fault("A row is out of its place.");
    if (value != base + k * period || modulo(a * value - b, m) != 0) return certificate::fault("A row is no solution.");
    ++k;
  }
  return {};
}

}  // namespace lumaro::integers
