#include "core/integers/euclid.hpp"

#include <string>
#include <utility>

#include "core/integers/bounds.hpp"
#include "core/integers/cells.hpp"
#include "core/integers/certificates.hpp"
#include "core/support/result.hpp"

namespace lumaro::integers {
namespace {

// u and v of one row, mapped from the coefficients of the ordered pair back
// to the signed operands.
std::pair<mpz_class, mpz_class> operand_coefficients(const mpz_class& s, const mpz_class& t, const mpz_class& a,
                                                     const mpz_class& b, bool swapped) {
  if (swapped) return {t * sgn(a), s * sgn(b)};
  return {s * sgn(a), t * sgn(b)};
}

// Built member by member with the texts moved in: rows are most of what a
// whole result costs.
json::Value trace_row(const mpz_class& dividend, const mpz_class& divisor, const mpz_class& quotient,
                      const mpz_class& remainder, const mpz_class& u, const mpz_class& v) {
  std::string a = decimal(dividend), b = decimal(divisor), q = decimal(quotient), r = decimal(remainder);
  std::string latex;
  latex.reserve(a.size() + b.size() + q.size() + r.size() + 8);
  latex.append(a).append("=").append(q).append("\\cdot ").append(b).append("+").append(r);
  json::Value row = json::Value::object();
  auto& members = row.get_ref<json::Value::object_t&>();
  members.emplace("a", std::move(a));
  members.emplace("b", std::move(b));
  members.emplace("latex", std::move(latex));
  members.emplace("q", std::move(q));
  members.emplace("r", std::move(r));
  members.emplace("u", decimal(u));
  members.emplace("v", decimal(v));
  return row;
}

// The bounds every step holds its numbers to, as `bounded` and `scratch`
// would report them, tested on bit lengths alone.
core::Result<void> within(const mpz_class& x, std::size_t bits) {
  if (bit_length(x) <= bits) return {};
  if (bits == kValueBits) return std::unexpected(MathError{"computation_limit", "The exact result exceeds 256 bits."});
  return std::unexpected(MathError{"computation_limit", "The intermediate exceeds 512 bits."});
}

// The algorithm itself; the rows are written only when `keep_rows`, but they
// are counted against the limit and their coefficients bounded either way, so
// that both forms succeed and fail alike. Every number lives in one of a few
// integers updated in place, so that a step allocates nothing once they have
// grown.
core::Result<Euclid> run(const mpz_class& a, const mpz_class& b, algebra::Budget& budget, std::size_t trace_limit,
                         bool keep_rows) {
  Euclid out;
  std::size_t rows = 0;
  out.swapped = abs(a) < abs(b);
  mpz_class r0 = out.swapped ? abs(b) : abs(a);
  mpz_class r1 = out.swapped ? abs(a) : abs(b);
  mpz_class s0 = 1, s1 = 0, t0 = 0, t1 = 1;
  mpz_class q, r;

  while (sgn(r1) != 0) {
    LUMARO_CHECK(budget.integer_visit(8));
    if (rows >= trace_limit)
      return std::unexpected(MathError{"computation_limit", "Euclid reached its trace limit."});
    // Both are nonnegative, so truncation is the Euclidean division.
    mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), r0.get_mpz_t(), r1.get_mpz_t());
    LUMARO_CHECK(within(q, kValueBits));
    LUMARO_CHECK(within(r, kValueBits));
    // s0 − q·s1 and t0 − q·t1, the coefficients of this remainder.
    mpz_submul(s0.get_mpz_t(), q.get_mpz_t(), s1.get_mpz_t());
    mpz_submul(t0.get_mpz_t(), q.get_mpz_t(), t1.get_mpz_t());
    LUMARO_CHECK(within(s0, kScratchBits));
    LUMARO_CHECK(within(t0, kScratchBits));
    // The reported coefficients are these with their operands' signs.
    LUMARO_CHECK(within(s0, kValueBits));
    LUMARO_CHECK(within(t0, kValueBits));
    if (keep_rows) {
      auto [u, v] = operand_coefficients(s0, t0, a, b, out.swapped);
      out.rows.push_back(trace_row(r0, r1, q, r, u, v));
    }
    ++rows;
    mpz_swap(r0.get_mpz_t(), r1.get_mpz_t());
    mpz_swap(r1.get_mpz_t(), r.get_mpz_t());
    mpz_swap(s0.get_mpz_t(), s1.get_mpz_t());
    mpz_swap(t0.get_mpz_t(), t1.get_mpz_t());
  }

  out.gcd = r0;
  auto [u, v] = operand_coefficients(s0, t0, a, b, out.swapped);
  out.u = LUMARO_TRY(bounded(std::move(u)));
  out.v = LUMARO_TRY(bounded(std::move(v)));
  if (out.u * a + out.v * b != out.gcd)
    return std::unexpected(MathError{"certificate_error", "The Bézout reconstruction failed."});
  return out;
}

}  // namespace

core::Result<Euclid> euclid(const mpz_class& a, const mpz_class& b, algebra::Budget& budget, std::size_t trace_limit) {
  return run(a, b, budget, trace_limit, true);
}

core::Result<Euclid> euclid_pair(const mpz_class& a, const mpz_class& b, algebra::Budget& budget) {
  return run(a, b, budget, kMaxTraceRows, false);
}

core::Result<json::Value> euclid_result(const mpz_class& a, const mpz_class& b, algebra::Budget& budget) {
  Euclid run = LUMARO_TRY(euclid(a, b, budget));

  // Two 256-bit operands can have an lcm beyond the bound: that shows in the
  // lcm's cell and leaves the gcd and its certificate standing.
  core::Result<mpz_class> lcm = mpz_class(0);
  if (sgn(run.gcd) != 0) {
    mpz_class quotient;
    mpz_divexact(quotient.get_mpz_t(), a.get_mpz_t(), run.gcd.get_mpz_t());
    lcm = bounded(abs(quotient * b));
  }

  const std::string a_text = decimal(a), b_text = decimal(b), gcd_text = decimal(run.gcd);
  json::Value rows = json::Value::array();
  for (json::Value& row : run.rows) rows.push_back(std::move(row));
  json::Value result = {
      {"a", a_text},
      {"b", b_text},
      {"certificate",
       {{"rule", "euclidean-bezout-v1"}, {"version", 1}, {"zeroPairConvention", sgn(a) == 0 && sgn(b) == 0}}},
      {"gcd", gcd_text},
      {"latex", "\\gcd(" + a_text + "," + b_text + ")=" + gcd_text},
      {"lcm", cell(std::move(lcm))},
      {"normalization", {{"absolute", true}, {"swapped", run.swapped}}},
      {"rows", std::move(rows)},
      {"u", decimal(run.u)},
      {"v", decimal(run.v)},
  };
  return exact("euclid", std::move(result));
}

core::Result<void> verify_euclid(const json::Value& result) {
  const certificate::Reader read(result);
  const mpz_class a = LUMARO_TRY(read.integer("a"));
  const mpz_class b = LUMARO_TRY(read.integer("b"));
  const mpz_class g = LUMARO_TRY(read.integer("gcd"));
  const mpz_class u = LUMARO_TRY(read.integer("u"));
  const mpz_class v = LUMARO_TRY(read.integer("v"));
  LUMARO_CHECK(read.rule("euclidean-bezout-v1"));

  if (sgn(g) < 0) return certificate::fault("The gcd is negative.");
  if (u * a + v * b != g) return certificate::fault("The Bézout pair does not give the gcd.");
  if (!certificate::divides(g, a) || !certificate::divides(g, b))
    return certificate::fault("The gcd does not divide both operands.");
  const json::Value* zero_pair = certificate::member(*certificate::member(result, "certificate"), "zeroPairConvention");
  if (zero_pair == nullptr || *zero_pair != (sgn(a) == 0 && sgn(b) == 0))
    return certificate::fault("The zero-pair flag is wrong.");

  // The trace: a chain of true divisions from (max, min) down to remainder 0.
  const json::Value* rows = certificate::member(result, "rows");
  if (rows == nullptr || !rows->is_array()) return certificate::fault("The trace is missing.");
  const mpz_class abs_a = abs(a), abs_b = abs(b);
  mpz_class dividend = abs_a < abs_b ? abs_b : abs_a;
  mpz_class divisor = abs_a < abs_b ? abs_a : abs_b;
  for (const json::Value& row : *rows) {
    const certificate::Reader cells(row);
    const mpz_class ra = LUMARO_TRY(cells.integer("a"));
    const mpz_class rb = LUMARO_TRY(cells.integer("b"));
    const mpz_class q = LUMARO_TRY(cells.integer("q"));
    const mpz_class r = LUMARO_TRY(cells.integer("r"));
    const mpz_class ru = LUMARO_TRY(cells.integer("u"));
    const mpz_class rv = LUMARO_TRY(cells.integer("v"));
    if (ra != dividend || rb != divisor) return certificate::fault("A trace row does not follow the one before.");
    if (sgn(r) < 0 || r >= rb || ra != q * rb + r) return certificate::fault("A trace row is no Euclidean division.");
    if (ru * a + rv * b != r) return certificate::fault("A trace row's coefficients do not give its remainder.");
    dividend = rb;
    divisor = r;
  }
  if (sgn(divisor) != 0 || dividend != g) return certificate::fault("The trace does not end at the gcd.");

  const json::Value* lcm = certificate::member(result, "lcm");
  const json::Value* lcm_status = lcm != nullptr ? certificate::member(*lcm, "status") : nullptr;
  if (lcm_status == nullptr) return certificate::fault("The lcm cell is missing.");
  if (*lcm_status == "exact") {
    const mpz_class l = LUMARO_TRY(certificate::Reader(*lcm).integer("value"));
    if (l * g != abs(a * b)) return certificate::fault("The lcm times the gcd is not |a·b|.");
  } else if (sgn(g) == 0 || bit_length(abs(a * b) / g) <= kValueBits) {
    return certificate::fault("The lcm is withheld though it fits.");
  }
  return {};
}

}  // namespace lumaro::integers
