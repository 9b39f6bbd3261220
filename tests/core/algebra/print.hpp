// Readable test output for polynomials and forms.
#pragma once

#include <ostream>

#include "core/algebra/form.hpp"

namespace lumaro::algebra::polynomial {

// Test output: terms in map order, "c*name^e".
inline void PrintTo(const Poly& p, std::ostream* out) {
  *out << "{";
  for (const auto& [m, c] : p.terms) {
    *out << " " << c.display();
    for (const auto& [name, e] : m) *out << "*" << name << "^" << e;
  }
  *out << " }";
}

inline void PrintTo(const Form& f, std::ostream* out) {
  PrintTo(f.numerator, out);
  *out << " / ";
  PrintTo(f.denominator, out);
  *out << " if";
  for (const Poly& c : f.conditions) PrintTo(c, out);
}

}  // namespace lumaro::algebra::polynomial
