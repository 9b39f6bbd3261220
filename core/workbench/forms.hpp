// Forms and identity checks of a quadratic in the workbench's result record.
//
// quadratic completes a MathResult for a polynomial of degree two: the
// discriminant, the vertex, the completed square, the roots in the requested
// domain (exact where √|D| is rational, surds with floating approximations
// where it is not, complex ones when D < 0 in the complex domain), the factored
// form and the identity checks showing that each form is the same polynomial.
// The small writers below build the pieces of those texts; the linear case of
// the result builder uses coefficient_prefix and factor too.
//
// Every text is LaTeX with the variable written as the single letter x; a
// caller that shows another letter replaces it itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/failures/math_error.hpp"
#include "core/workbench/math_result.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro {

// What stands before a factor with coefficient k: "" for 1, "-" for −1,
// otherwise the LaTeX of k.
std::string coefficient_prefix(const Rational& k);

// The factor (x − root) for a root written in LaTeX: "x" for the root "0",
// \left(x + r\right) for a real root written "-r" with r a single number, and
// \left(x - \left(root\right)\right) otherwise (surds and complex roots).
std::string factor(std::string_view root, double imaginary);

// Appends " + |k|" or " - |k|" in LaTeX; nothing for zero.
void append_constant(std::string& out, const Rational& k);

// One root written as centre ± part: the part is the exact value q when there
// is one (with "i" when imaginary, "i" alone for q = 1), otherwise
// \sqrt{radicand}, over the denominator when it is not 1, then "i" when
// imaginary. A zero centre writes the part alone, signed when minus.
std::string radical_root(const Rational& centre, const Rational& radicand, const Rational& denominator,
                         const std::optional<Rational>& exact, bool imaginary, bool plus);

// Whether `text`, read as polynomial-v1 under `work`, has exactly these
// coefficients (taken at c = 1: the texts checked this way hold no c). A text
// that does not read fails with the reader's error.
core::Result<bool> reads_back_as(std::string_view text, const Coefficients& expected, std::uint64_t& work);

// reads_back_as for the texts the result builder writes, without the text: the
// reader's charges are made unit for unit and in its order, and the arithmetic
// the reader could refuse is done as it would do it, so the counter and any
// failure are exactly those of reading the text. The texts are the expanded
// form of k (expanded_text's "a x^{2} + b x + constant"), the linear factored
// form coefficient_prefix(b) + factor(root) and the double root's
// coefficient_prefix(a) + factor(root) + "^{2}".
core::Result<bool> expanded_reads_back(const Coefficients& k, std::uint64_t& work);
core::Result<bool> linear_factored_reads_back(const Rational& b, const Rational& root, const Coefficients& expected,
                                              std::uint64_t& work);
core::Result<bool> double_root_reads_back(const Rational& a, const Rational& root, const Coefficients& expected,
                                          std::uint64_t& work);

// Completes `result` for a ≠ 0: discriminant, vertex, completed square, roots,
// root set, factored form and the checks after the expanded one. Charges 64
// units, plus the reading back of a double root's factored form.
core::Result<void> quadratic(const Rational& a, const Rational& b, const Rational& constant, Domain domain,
                             MathResult& result, std::uint64_t& work);

}  // namespace lumaro
