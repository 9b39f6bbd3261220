/*
 * Solves a linear system by reducing its augmented matrix over the rationals, logging each row
 * operation. row_of turns each form into a row of n coefficients followed by the right-hand side,
 * and system relies on that layout throughout. It reduces a working copy, returns early on a
 * contradictory row, reads a particular solution and a basis off the reduced rows, and checks both
 * against the untouched rows before reporting them.
 */
#include "core/algebra/solve/system.hpp"

#include <algorithm>

#include "core/json/record.hpp"
#include "core/workbench/math_result.hpp"
#include "core/support/result.hpp"

namespace lumaro::algebra::solve {
namespace {

using polynomial::Form;
using polynomial::Poly;
using Row = std::vector<Rational>;
using Matrix = std::vector<Row>;

std::unexpected<MathError> fail(std::string_view code, std::string_view message) {
  return std::unexpected(error(code, message));
}

json::Value row_json(const Row& row) {
  json::Value out = json::Value::array();
  for (const Rational& r : row) out.push_back(r.json_value());
  return out;
}

json::Value matrix_json(const Matrix& m) {
  json::Value out = json::Value::array();
  for (const Row& row : m) out.push_back(row_json(row));
  return out;
}

core::Result<Row> row_of(const Form& form, const std::vector<std::string>& unknowns, Budget& budget) {
  const std::size_t n = unknowns.size();
  // Solving would lose a denominator restriction, since a row has no place for it, so a form that
  // carries one is refused.
  if (!form.conditions.empty())
    return fail("system_domain_unavailable",
                "Supply values for denominator restrictions before solving this linear system.");
  const std::optional<Rational> d = Poly::scalar(form.denominator);
  if (!d) return fail("linear_system_required", "The system needs affine equations with rational coefficients.");
  // Unknowns absent from the equation keep the default Rational, which has to be zero. For
  // unknowns x, y the form (2x − 4y + 6)/2 gives the row 1, −2, −3: the constant changes sign as
  // it moves to the right-hand side.
  Row row(n + 1);
  for (const auto& [monomial, coefficient] : form.numerator.terms) {
    LUMARO_CHECK(budget.charge(1));
    Rational v = LUMARO_TRY(coefficient.div(*d));
    if (monomial.empty()) {
      row[n] = v.neg();
      continue;
    }
    // Rejects products such as xy, which have two factors, and powers such as x², whose exponent
    // is not 1.
    if (monomial.size() != 1 || monomial.front().second != 1)
      return fail("linear_system_required", "Every selected equation must be affine in the unknowns.");
    auto it = std::find(unknowns.begin(), unknowns.end(), monomial.front().first);
    if (it == unknowns.end())
      return fail("needs_context", "Give remaining coefficients exact values or include the symbol among the unknowns.");
    row[static_cast<std::size_t>(it - unknowns.begin())] = std::move(v);
  }
  return row;
}

}  // namespace

core::Result<json::Value> system(const std::vector<Form>& equations, const std::vector<std::string>& unknowns,
                                 bool complex, Budget& budget) {
  if (equations.empty() || unknowns.empty()) return fail("needs_context", "Select equations and their ordered unknowns.");
  if (equations.size() > kMaxSystemSize || unknowns.size() > kMaxSystemSize)
    return fail("computation_limit", "A linear system admits eight equations and eight unknowns.");
  // A repeated unknown would get a second column that row_of never fills, because its search stops
  // at the first match, and would then pass for a free unknown.
  for (std::size_t i = 0; i < unknowns.size(); ++i)
    for (std::size_t j = i + 1; j < unknowns.size(); ++j)
      if (unknowns[i] == unknowns[j]) return fail("invalid_unknowns", "Select each unknown once.");

  const std::size_t n = unknowns.size();
  const std::size_t rows = equations.size();
  Matrix m;
  m.reserve(rows);
  for (const Form& f : equations) m.push_back(LUMARO_TRY(row_of(f, unknowns, budget)));
  // Kept for the final check, because the elimination overwrites m.
  const Matrix initial = m;

  json::Value steps = json::Value::array();
  // pivots[k] is the column whose leading 1 stands in row k; the read-off below depends on this
  // pairing.
  std::vector<std::size_t> pivots;
  std::size_t r = 0;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t i = r;
    while (i < rows && m[i][c] == Rational::zero()) ++i;
    // No pivot in this column: its unknown is free, and r stays put for the next column.
    if (i == rows) continue;
    if (i != r) {
      std::swap(m[i], m[r]);
      json::Value step = json::Value::object();
      step["kind"] = "swap";
      step["rows"] = json::Value::array({i, r});
      steps.push_back(std::move(step));
    }
    // A copy, because the loop overwrites this entry with 1; through a reference, the entries
    // after it would be divided by 1.
    const Rational p = m[r][c];
    for (Rational& entry : m[r]) {
      LUMARO_CHECK(budget.charge(1));
      entry = LUMARO_TRY(entry.div(p));
    }
    json::Value scale = json::Value::object();
    scale["kind"] = "scale";
    scale["row"] = r;
    scale["value"] = LUMARO_TRY(Rational::one().div(p)).json_value();
    steps.push_back(std::move(scale));
    // Rows above the pivot are cleared as well as those below, so each pivot unknown ends up in
    // one row only and no back substitution is needed.
    for (std::size_t h = 0; h < rows; ++h) {
      if (h == r || m[h][c] == Rational::zero()) continue;
      // Also a copy, since m[h][c] becomes 0 at j = c while later entries still need the factor.
      // The logged factor is −f: row h gains −f times row r.
      const Rational f = m[h][c];
      for (std::size_t j = 0; j <= n; ++j) {
        LUMARO_CHECK(budget.charge(2));
        m[h][j] = LUMARO_TRY(m[h][j].sub(LUMARO_TRY(f.mul(m[r][j]))));
      }
      json::Value add = json::Value::object();
      add["kind"] = "add";
      add["row"] = h;
      add["from"] = r;
      add["factor"] = f.neg().json_value();
      steps.push_back(std::move(add));
    }
    pivots.push_back(c);
    // Every row now has a pivot, so the remaining columns are free; going on would take r past the
    // last row.
    if (r + 1 == rows) break;
    ++r;
  }

  json::Value out = json::Value::object();
  out["kind"] = "systemSolutions";
  // `complex` only sets this label: with rational coefficients the elimination is the same over
  // either domain.
  out["domain"] = json::to_value(complex ? Domain::Complex : Domain::Real);
  out["unknowns"] = unknowns;

  for (const Row& row : m) {
    const bool zero_left = std::all_of(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(n),
                                       [](const Rational& v) { return v == Rational::zero(); });
    // The row reads 0 = c with c nonzero, which no values satisfy.
    if (zero_left && row[n] != Rational::zero()) {
      out["set"] = "empty";
      out["origin"] = json::Value::array();
      out["basis"] = json::Value::array();
      out["parameters"] = json::Value::array();
      out["contradiction"] = row_json(row);
      out["rowOperations"] = std::move(steps);
      out["reducedMatrix"] = matrix_json(m);
      return out;
    }
  }

  // Free unknowns are set to 0 for the origin, and each one yields a basis vector with 1 in its
  // own place. For x + 2y = 3 the origin is (3, 0) and the basis vector (−2, 1). With no free
  // unknown the basis is empty and the origin is the only solution.
  Row origin(n);
  for (std::size_t k = 0; k < pivots.size(); ++k) origin[pivots[k]] = m[k][n];
  std::vector<Row> basis;
  for (std::size_t g = 0; g < n; ++g) {
    if (std::find(pivots.begin(), pivots.end(), g) != pivots.end()) continue;
    Row v(n);
    v[g] = Rational::one();
    for (std::size_t k = 0; k < pivots.size(); ++k) v[pivots[k]] = m[k][g].neg();
    basis.push_back(std::move(v));
  }

  for (const Row& a : initial) {
    auto dot = [&](const Row& x) -> core::Result<Rational> {
      Rational sum;
      for (std::size_t j = 0; j < n; ++j) {
        LUMARO_CHECK(budget.charge(2));
        sum = LUMARO_TRY(sum.add(LUMARO_TRY(a[j].mul(x[j]))));
      }
      return sum;
    };
    // The origin must reproduce the right-hand side and each basis vector must give 0; by
    // linearity, every choice of parameters then solves the system.
    if (LUMARO_TRY(dot(origin)) != a[n]) return fail("verification_failed", "Original-system verification failed.");
    for (const Row& v : basis)
      if (LUMARO_TRY(dot(v)) != Rational::zero()) return fail("verification_failed", "Original-system verification failed.");
  }

  json::Value basis_json = json::Value::array();
  json::Value parameters = json::Value::array();
  for (std::size_t k = 0; k < basis.size(); ++k) {
    basis_json.push_back(row_json(basis[k]));
    json::Value parameter = json::Value::object();
    // Ids count from 0 and names from 1: the first basis vector has id "result:parameter:0" and
    // name "s_1".
    parameter["id"] = "result:parameter:" + std::to_string(k);
    parameter["name"] = "s_" + std::to_string(k + 1);
    parameters.push_back(std::move(parameter));
  }
  out["set"] = "affine";
  out["origin"] = row_json(origin);
  out["basis"] = std::move(basis_json);
  out["parameters"] = std::move(parameters);
  out["rowOperations"] = std::move(steps);
  out["reducedMatrix"] = matrix_json(m);
  out["verification"] = "Every original equation holds identically under this exact parametrisation.";
  return out;
}

}  // namespace lumaro::algebra::solve
