// Exact term evaluation: the visit meter, eval, power, the memoising
// evaluator and cells.
#include "core/sequences/evaluation.hpp"

#include <limits>
#include <string_view>

#include "core/support/result.hpp"

namespace lumaro::sequences {

namespace {

// Computes exact terms and sums by walking expression trees, with a charge to the shared Work at
// each node. Evaluation sits on top: term tests the domain and the memo, then direct or recurrent
// reserves an evaluation and calls eval, which hands integer powers to power. Prefix sums are
// built from term one at a time, and sum uses them when it starts at the first index. Failures
// travel as TermResult values until cell gives them a status word, so codes chosen deep in eval
// decide what is shown.
std::unexpected<MathError> eval_fail(std::string_view code, std::string message) {
  return std::unexpected(MathError{code, std::move(message)});
}

// Wraps arithmetic whose operands were already checked, so what can still fail is the size of the
// result. Division by zero is tested before its call, since its error would otherwise be
// relabelled as a limit.
TermResult bounded(TermResult result) {
  if (!result) return std::unexpected(exact_limit(result.error()));
  return result;
}

}  // namespace

// Replaces the code and keeps the message, which is what makes status_of answer "limitExceeded"
// for an oversized number.
MathError exact_limit(const MathError& error) { return MathError{"computation_limit", error.message}; }

// Counters grow before the test, so visit 1,000,000 passes and the next one fails. When this
// calculation's own limit is hit, the shared counter is left as it was. The zero charge adds no
// cost but lets the budget report cancellation or its deadline.
core::Result<void> Work::visit() {
  if (++visits > kMaxVisits) return eval_fail("computation_limit", "The calculation reached one million expression visits.");
  if (++sequence_visits(budget) > kMaxVisits)
    return eval_fail("computation_limit", "Sequence calculation reached one million expression visits.");
  return budget.charge(0);
}

// Squares and multiplies, reading the exponent from its lowest bit. For exponent 5, binary 101,
// the result takes base, skips base squared and takes the fourth power, in three visits. Exponent
// zero gives one for a zero base too, without a visit.
TermResult power(Rational base, std::int64_t exponent, Work& work) {
  std::uint64_t e = 0;
  if (exponent < 0) {
    // Tested before the negation below, which would overflow for the smallest 64-bit integer. It
    // also comes before the zero test, so a huge negative power of zero reports the limit.
    if (exponent < -kMaxExponent)
      return eval_fail("computation_limit", "The exponent exceeds the finite calculation budget.");
    if (base.is_zero()) return eval_fail("undefined_expression", "A negative power of zero is undefined.");
    // A negative power becomes a positive power of the inverse: 2 to the -3 runs as 1/2 to the 3
    // and gives 1/8.
    base = LUMARO_TRY(Rational::one().div(base));
    e = static_cast<std::uint64_t>(-exponent);
  } else {
    e = static_cast<std::uint64_t>(exponent);
  }
  if (e > static_cast<std::uint64_t>(kMaxExponent))
    return eval_fail("computation_limit", "The exponent exceeds the finite calculation budget.");
  Rational result = Rational::one();
  if (e == 0) return result;
  for (;;) {
    LUMARO_CHECK(work.visit());
    if (e & 1u) result = LUMARO_TRY(bounded(result.mul(base)));
    e >>= 1u;
    // Leaving before the next squaring matters: that square would go unused, yet it could exceed
    // the size bound and fail a power whose result fits.
    if (e == 0) return result;
    base = LUMARO_TRY(bounded(base.mul(base)));
  }
}

// Recurses left operand first, so when both sides fail the left error is the one reported. Each
// LUMARO_TRY leaves only its own lambda, and the error then climbs through the enclosing calls.
TermResult eval(const Expr& expression, std::int64_t n, const Values& parameters, const std::vector<Rational>& earlier,
                Work& work) {
  LUMARO_CHECK(work.visit());
  return std::visit(
      Overloaded{
          [&](const Expr::Rational& e) -> TermResult { return e.value; },
          [&](const Expr::Index&) -> TermResult { return Rational::from_integer(n); },
          [&](const Expr::Parameter& e) -> TermResult {
            auto at = parameters.find(e.id);
            if (at == parameters.end()) return eval_fail("missing_input", "Give an exact value for " + e.id + ".");
            return at->second;
          },
          [&](const Expr::Previous& e) -> TermResult {
            // Offsets count back from the newest term: with earlier terms 2, 3, 5, offset 1 reads
            // 5 and offset 2 reads 3. Zero would read past the end and a larger offset would wrap
            // the unsigned subtraction, so both are refused.
            if (e.offset == 0 || e.offset > earlier.size())
              return eval_fail("invalid_recurrence", "The required earlier term is missing.");
            return earlier[earlier.size() - e.offset];
          },
          [&](const Expr::Negate& e) -> TermResult {
            return LUMARO_TRY(eval(*e.value, n, parameters, earlier, work)).neg();
          },
          [&](const Expr::Add& e) -> TermResult {
            Rational left = LUMARO_TRY(eval(*e.left, n, parameters, earlier, work));
            Rational right = LUMARO_TRY(eval(*e.right, n, parameters, earlier, work));
            return bounded(left.add(right));
          },
          [&](const Expr::Multiply& e) -> TermResult {
            Rational left = LUMARO_TRY(eval(*e.left, n, parameters, earlier, work));
            Rational right = LUMARO_TRY(eval(*e.right, n, parameters, earlier, work));
            return bounded(left.mul(right));
          },
          [&](const Expr::Divide& e) -> TermResult {
            Rational left = LUMARO_TRY(eval(*e.left, n, parameters, earlier, work));
            Rational right = LUMARO_TRY(eval(*e.right, n, parameters, earlier, work));
            if (right.is_zero())
              return eval_fail("undefined_expression", "Division by zero at index " + std::to_string(n) + ".");
            return bounded(left.div(right));
          },
          [&](const Expr::IntegerPower& e) -> TermResult {
            Rational base = LUMARO_TRY(eval(*e.base, n, parameters, earlier, work));
            Rational exponent = LUMARO_TRY(eval(*e.exponent, n, parameters, earlier, work));
            // The exponent is an expression of its own and may come out fractional at some indices
            // only, so this is tested on the value at each evaluation.
            if (!exponent.is_integer())
              return eval_fail("undefined_expression", "A sequence power needs an integer exponent.");
            mpz_class whole = exponent.gmp_numerator();
            // get_si would silently truncate a number that does not fit a long, so the fit is
            // tested first; power then applies the much lower exponent limit.
            if (!mpz_fits_slong_p(whole.get_mpz_t())) return eval_fail("computation_limit", "The exponent is too large.");
            return power(std::move(base), whole.get_si(), work);
          }},
      static_cast<const ExprBase&>(expression));
}

Evaluation::Evaluation(const Specification& specification, const Values& parameters, Work& work)
    : specification_(specification), parameters_(parameters), work_(work) {
  // Entry k holds the sum of the first k terms, so entry 0 is the empty sum. The loop in
  // prefix_sum relies on it to find a predecessor for entry 1.
  prefix_sums_.emplace_back(Rational::zero());
}

// The calculation's own count rises only at the end, after each test has passed, so a refused
// reservation does not use it up. The shared count has already risen by then. Evaluation 4,096 is
// granted and the next one refused.
core::Result<void> Evaluation::reserve() {
  LUMARO_CHECK(work_.visit());
  if (work_.evaluations >= kMaxEvaluations)
    return eval_fail("computation_limit",
                     "Evaluate at most 4,096 terms, including required predecessors and prefix terms.");
  if (++sequence_evaluations(work_.budget) > kMaxEvaluations)
    return eval_fail("computation_limit", "Sequence calculation reached 4,096 term evaluations.");
  LUMARO_CHECK(work_.budget.charge(0));
  ++work_.evaluations;
  return {};
}

// A memo hit skips the reservation but still costs a visit. The domain test comes first, which
// lets direct and recurrent subtract the first index without a negative result.
TermResult Evaluation::term(std::int64_t n) {
  LUMARO_CHECK(work_.visit());
  const Specification& spec = specification_;
  if (n < spec.first || (spec.last && n > *spec.last))
    return eval_fail("outside_domain", "Index " + std::to_string(n) + " is outside the declared sequence domain.");
  if (auto at = memo_.find(n); at != memo_.end()) return at->second;
  if (std::holds_alternative<definition::Recurrence>(spec.definition)) return recurrent(n);
  return direct(n);
}

TermResult Evaluation::direct(std::int64_t n) {
  LUMARO_CHECK(reserve());
  static const std::vector<Rational> kNone;
  const Expr* expression = nullptr;
  // Listed terms are stored from position 0, so index 5 of a sequence starting at 3 reads position
  // 2. An explicit body is the same expression for each index.
  if (const auto* terms = std::get_if<definition::Terms>(&specification_.definition))
    expression = &terms->values.at(static_cast<std::size_t>(n - specification_.first));
  else
    expression = &std::get<definition::Explicit>(specification_.definition).body;
  TermResult result = eval(*expression, n, parameters_, kNone, work_);
  memo_.emplace(n, result);
  return result;
}

// Terms are computed in order from the first one not yet stored, since the rule needs its
// predecessors. Position j of recurrence_terms_ belongs to index first + j, so nothing may be
// skipped. If a reservation is refused midway, the finished terms stay and a later call resumes
// after them.
TermResult Evaluation::recurrent(std::int64_t n) {
  // Terms before the failure, and the failing term itself, are answered from the memo in term and
  // do not get here. Later ones keep the original code, so their status word is that of the cause.
  if (blocked_)
    return eval_fail(blocked_->second.code, "Term " + std::to_string(n) + " is blocked by term " +
                                                std::to_string(blocked_->first) + ": " + blocked_->second.message);
  const auto& rec = std::get<definition::Recurrence>(specification_.definition);
  const std::int64_t first = specification_.first;
  if (n - first >= static_cast<std::int64_t>(kMaxEvaluations))
    return eval_fail("computation_limit", "This recurrence needs more than 4,096 predecessor terms.");
  for (std::int64_t i = first + static_cast<std::int64_t>(recurrence_terms_.size()); i <= n; ++i) {
    LUMARO_CHECK(reserve());
    const auto j = static_cast<std::size_t>(i - first);
    // The seeds cover the first positions: with two seeds and first index 1, indices 1 and 2 use
    // them and index 3 is the first to use the body.
    const Expr& rule = j < rec.seeds.size() ? rec.seeds[j] : rec.body;
    TermResult result = eval(rule, i, parameters_, recurrence_terms_, work_);
    memo_.emplace(i, result);
    if (!result) {
      blocked_.emplace(i, result.error());
      return result;
    }
    recurrence_terms_.push_back(std::move(*result));
  }
  return recurrence_terms_[static_cast<std::size_t>(n - first)];
}

// Extends the stored sums up to the requested count, so asking for 10 and then 12 adds only two
// entries. Count zero returns the stored zero at once.
TermResult Evaluation::prefix_sum(std::uint64_t count) {
  if (count > kMaxEvaluations) return eval_fail("computation_limit", "A prefix sum evaluates at most 4,096 terms.");
  const Specification& spec = specification_;
  // A domain from 3 to 7 admits five terms, since 3 + 5 equals 7 + 1; a sixth is refused.
  if (spec.last && spec.first + static_cast<std::int64_t>(count) > *spec.last + 1)
    return eval_fail("outside_domain", "The prefix exceeds the sequence domain.");
  while (prefix_sums_.size() <= count) {
    LUMARO_CHECK(work_.visit());
    const std::size_t k = prefix_sums_.size();
    const TermResult& before = prefix_sums_[k - 1];
    // A failed sum is copied into each longer one, which keeps entry k in place k and evaluates no
    // further terms.
    if (!before) {
      prefix_sums_.push_back(before);
      continue;
    }
    TermResult t = term(spec.first + static_cast<std::int64_t>(k) - 1);
    if (!t) {
      prefix_sums_.push_back(std::unexpected(t.error()));
      continue;
    }
    // `before` may dangle once the vector grows: read it before pushing.
    TermResult next = bounded(prefix_sums_[k - 1]->add(*t));
    prefix_sums_.push_back(std::move(next));
  }
  return prefix_sums_[count];
}

// Checks the half-open range from..end, computed in 128 bits so the addition cannot overflow. With
// a domain ending at 7, from 5 allows three terms, as end 8 is one past the last index. A sum
// starting elsewhere than at the first index is added afresh, though its terms still come from the
// memo, and the first failing term ends it with that term's error.
TermResult Evaluation::sum(std::int64_t from, std::uint64_t count) {
  const __int128 end = static_cast<__int128>(from) + static_cast<__int128>(count);
  if (end > std::numeric_limits<std::int64_t>::max())
    return eval_fail("outside_domain", "The sum range is too large.");
  const Specification& spec = specification_;
  // An excessive count is reported as a computation limit even when the range also leaves the
  // domain.
  if (from < spec.first || count > kMaxEvaluations || (spec.last && end > static_cast<__int128>(*spec.last) + 1))
    return eval_fail(count > kMaxEvaluations ? "computation_limit" : "outside_domain",
                     "Choose a sum of at most 4,096 terms inside the sequence domain.");
  if (from == spec.first) return prefix_sum(count);
  Rational total;
  for (std::uint64_t i = 0; i < count; ++i) {
    Rational t = LUMARO_TRY(term(from + static_cast<std::int64_t>(i)));
    total = LUMARO_TRY(bounded(total.add(t)));
  }
  return total;
}

// Codes not listed, such as "invalid_recurrence", fall through to "unavailable", so a new failure
// code needs a line here only if it deserves its own word.
std::string_view status_of(std::string_view code) {
  if (code == "canceled") return "canceled";
  if (code == "missing_input") return "missingInput";
  if (code == "outside_domain") return "outsideDomain";
  if (code == "expression_limit" || code == "computation_limit") return "limitExceeded";
  if (code == "undefined_expression") return "undefined";
  return "unavailable";
}

json::Value cell(const TermResult& result) {
  json::Value out = json::Value::object();
  if (result) {
    out["approximation"] = result->approximate();
    out["latex"] = result->latex();
    out["status"] = "exact";
    out["value"] = result->json_value();
  } else {
    out["diagnostic"] = json::Value{{"code", std::string(result.error().code)}, {"message", result.error().message}};
    out["status"] = std::string(status_of(result.error().code));
  }
  return out;
}

}  // namespace lumaro::sequences
