// A peer's answer read as untrusted input. A peer script is another program:
// it may answer fewer cases than it was given, more, or a number written as
// a text, and reading such an answer with json::Value's operator[] and get()
// reads past a list's end or throws. Each side-by-side part therefore states
// once the shape of the answer it reads (the keys it looks up, a list of
// exactly one answer per case, the kind of each value) and checks the
// peer's answer against it before reading any of it: an answer out of that
// shape fails the program with the peer's "could not measure" line naming
// the case and where in the answer it went wrong.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::bench {

// Where an answer leaves its shape, and how.
struct ShapeFault {
  std::string case_name;  // the case whose answer it is; "" outside the case lists
  std::string at;         // the place in the answer, as a JSON pointer ("/polynomials/3/2"; "" for the whole)
  std::string what;       // "the text \"0.5\" where a number belongs"
};

// What a value of a peer's answer must be.
class Shape {
 public:
  using Test = std::function<std::optional<ShapeFault>(const json::Value&)>;
  // `wanted` names what the shape takes ("a number"), for the faults of the
  // shapes around it.
  Shape(std::string wanted, Test test);

  // Where and how `value` leaves this shape; nothing when it keeps to it.
  std::optional<ShapeFault> fault(const json::Value& value) const { return (*test_)(value); }
  const std::string& wanted() const { return *wanted_; }

 private:
  std::shared_ptr<const std::string> wanted_;
  std::shared_ptr<const Test> test_;
};

namespace shape {

Shape integer();  // a JSON integer
Shape number();   // an integer or a float
Shape text();
Shape boolean();
Shape null();
Shape any();
// A text `read` takes (a fraction "p/q", a decimal), `wanted` naming it.
Shape text_that(std::string wanted, std::function<bool(std::string_view)> read);
// Either of two shapes; or_null(s) is either(s, null()).
Shape either(Shape first, Shape second);
Shape or_null(Shape each);
// A list of any length, each of its members of one shape.
Shape list(Shape each);
// A list of exactly these members, in order.
Shape tuple(std::vector<Shape> members);
// An object with at least these keys (others are let be), each of its shape.
Shape object(std::vector<std::pair<std::string, Shape>> keys);
// An object of any keys, every value of one shape, each the answer of the
// case its key names.
Shape map(Shape each);
// One answer per case, in the cases' order, each of one shape: a list of
// exactly as many answers as there are names, a fault in one of them named
// by its case (the case of a list around it first: "sin(x) at x = 1/2").
Shape cases(std::vector<std::string> names, Shape each);
// cases() named `noun 0`, `noun 1`, ... up to count - 1.
Shape cases(std::size_t count, std::string_view noun, Shape each);

}  // namespace shape

// Whether `answer` keeps to `shape`. When it does not, prints the peer's
// "could not measure" line (peer_failed()) saying where and naming the case
// (`for_case` when the whole answer is one case's, as in a session asked
// case by case) and answers false.
bool answer_fits(std::string_view peer, const json::Value& answer, const Shape& shape, std::string_view for_case = {});

// The sentence answer_fits() prints for `fault`.
std::string fault_text(const ShapeFault& fault);

}  // namespace lumaro::bench
