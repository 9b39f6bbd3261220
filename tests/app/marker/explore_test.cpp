/*
 * Prints how sample lines are marked under Portuguese notation, to be read by eye, since nothing
 * here is asserted. Each case runs through mark_said on its own list of lines, over a channel that
 * also records the math questions asked. The marks are printed first, then those questions.
 */
#include <gtest/gtest.h>
#include <iostream>

#include "app/marker/said.hpp"
#include "core/json/record.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service::marker {
namespace {

using lumaro::testing::ServiceFixture;

struct Watch {
  std::vector<std::string> seen;
};

void show(ServiceFixture& fixture, std::vector<LineIn> lines, std::optional<std::string> problem = std::nullopt,
          std::vector<std::string> facts = {}, std::vector<std::pair<std::size_t, std::string>> sentences = {}) {
  auto service = fixture.service().shared_from_this();
  // Shared, so that copies of the channel add to the one list printed at the end.
  auto watch = std::make_shared<Watch>();
  Send inner = send_to(service);
  Send send = [inner, watch](std::string name, json::Value args) {
    // Recorded before forwarding, because the moves below may leave name and args empty.
    if (name == "run_math_operation") watch->seen.push_back(json::write(args["operation"]["id"]) + " " + json::write(args["arguments"]));
    return inner(std::move(name), std::move(args));
  };
  app::Result<Said> said = fixture.await(mark_said(send, lines, problem, facts, sentences, &notation::Notation::portuguese()));
  if (!said) { std::cout << "FAILED " << said.error().code << " " << said.error().message << "\n"; return; }
  std::cout << "=== problem " << problem.value_or("-") << "\n";
  for (std::size_t i = 0; i < lines.size(); ++i)
    std::cout << i << " [" << lines[i].text << "] " << json::write(json::to_value(said->marked.lines[i])) << "\n";
  for (auto& s : watch->seen) std::cout << "   Q " << s.substr(0, 300) << "\n";
}

LineIn j(std::string t) { return LineIn{std::move(t), std::nullopt, true, false}; }
LineIn d(std::string t) { return LineIn{std::move(t), std::nullopt, false, true}; }

TEST(Explore, All) {
  ServiceFixture f;
  // The discriminant is 25 − 24 = 1, so the third line is wrong while the fourth, which uses √1,
  // is right again.
  show(f, {LineIn{"x^2 - 5x + 6 = 0"}, LineIn{"Δ = (−5)^2 − 4·1·6"}, LineIn{"Δ = 25 + 24"}, LineIn{"x = (5 ± 1)/2"}, LineIn{"x = 3 ∨ x = 2"}});
  show(f, {LineIn{"x^2 - 5x + 6 = 0"}, j("x = (5 ± √((−5)^2 − 4·1·6))/2"), j("x = (5 ± √(25 + 24))/2"), j("x = (5 ± 1)/2"), j("x = 3 ∨ x = 2")});
  show(f, {LineIn{"x^2 - 5x + 6 = 0"}, j("x = (5 ± √1)/2"), j("x = 3 ∨ x = 2")}, std::string("x^2 - 5x + 6 = 0"));
  // 2·4 + 1 = 9 is true arithmetic, yet x = 4 does not solve 2x + 1 = 7.
  show(f, {LineIn{"2x + 1 = 7"}, j("2x = 6"), j("x = 3"), LineIn{"x = 3 : 2·3 + 1 = 7"}, LineIn{"x = 3 : 2·3 + 1 = 8"}, LineIn{"x = 4 : 2·4 + 1 = 9"}, LineIn{"y = 2 : 2 + 1 = 3"}});
  show(f, {LineIn{"y = x^2 - 4x + 3"}, d("curva (2;-1) (-1;8) (0;3) (1;0)")});
  // At x = 1 the curve gives 1 − 4 + 3 = 0, so only (1;1) lies off it.
  show(f, {LineIn{"y = x^2 - 4x + 3"}, d("curva (-2;15) (2;-1) (-1;8) (0;3) (1;1)")});
  show(f, {d("curva (0;3) (1;0)")}, std::string("y = x^2 - 4x + 3"));
  // The problem gives x = 3; 2x = 8 departs from it, and the later lines follow from that slip.
  show(f, {LineIn{"2x = 8"}, j("x = 4"), j("x + 1 = 5")}, std::string("2x + 1 = 7"));
  show(f, {LineIn{"2x = 6"}, j("x = 3")}, std::string("2x + 1 = 7"));
  show(f, {LineIn{"f(x) = x^3"}, LineIn{"f'(x) = 3x^3"}, LineIn{"f'(x) = 3x^2"}});
  show(f, {LineIn{"2x = 6"}, LineIn{"x = 4"}, LineIn{"x^2 + 2x"}, j("4^2 + 2·4")});
  // x^2 = 4 also allows −2, which the sentence x > 0 rules out.
  show(f, {LineIn{"x^2 = 4"}, LineIn{"x = 2"}}, std::nullopt, {}, {{0, "x > 0"}});
  show(f, {});
}

}  // namespace
}  // namespace lumaro::service::marker
