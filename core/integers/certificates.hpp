// What the certificate verifiers share.
//
// A verifier re-checks a finished result from its JSON text alone, trusting
// nothing the computation kept to itself: it reads each integer back from its
// decimal text (which must be canonical), and tests the relations the
// certificate claims with plain arithmetic. A fault is "certificate_error"
// with a sentence naming the relation that does not hold; it is a developer's
// finding, never shown to a learner.
#pragma once

#include <expected>
#include <string_view>

#include <gmpxx.h>

#include "core/failures/math_error.hpp"
#include "core/json/json.hpp"

namespace lumaro::integers::certificate {

std::unexpected<MathError> fault(std::string_view what);

// object[key], or nothing when it is no object or lacks the key.
const json::Value* member(const json::Value& object, std::string_view key);

// d divides n (0 divides only 0).
bool divides(const mpz_class& d, const mpz_class& n);

// Reads the integers of one result object.
class Reader {
 public:
  explicit Reader(const json::Value& object) : object_(object) {}
  // object[key] as canonical decimal text.
  core::Result<mpz_class> integer(std::string_view key) const;
  // object["certificate"]["rule"] is `rule`.
  core::Result<void> rule(std::string_view rule) const;
  // object[key] is the text `text`.
  core::Result<void> text(std::string_view key, std::string_view text) const;

 private:
  const json::Value& object_;
};

}  // namespace lumaro::integers::certificate
