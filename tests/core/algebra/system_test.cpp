/*
 * Builds small linear systems from hand-written expression trees, solves them exactly with
 * system(), and compares the answer's JSON fields or the refusal text. An equation goes through
 * eq() into a polynomial form; run() then expects a solved result and refused() expects an error.
 * Each helper call starts its own budget, so no case uses up the work of another. The order of the
 * unknowns fixes the columns of the matrix, with the right-hand side as one more column at the
 * end, and every expected row and vector follows that order.
 */
#include "core/algebra/solve/system.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"
#include "tests/core/algebra/trees.hpp"

namespace lumaro::algebra::solve {
namespace system_test {
namespace {

// Declared one by one: in a unity batch a using-directive would set these
// beside other tests' helpers of the same names.
using trees::add;
using trees::div;
using trees::mul;
using trees::neg;
using trees::num;
using trees::pow;
using trees::q;
using trees::var;
using trees::x;
using trees::y;
using polynomial::Form;

// The form of left − right.
Form eq(const scalar::Expr& left, const scalar::Expr& right) {
  Budget b = Budget::default_();
  return Form::from_expr(add(left, neg(right)), b).value();
}

// On an error the failure is recorded and a default value comes back, so the test goes on to its
// other expectations instead of reading a missing result.
json::Value run(const std::vector<Form>& equations, std::vector<std::string> unknowns = {"s:x", "s:y"}) {
  Budget b = Budget::default_();
  auto r = system(equations, unknowns, false, b);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().debug());
  return r ? *r : json::Value();
}

// If the system is solved after all, the failure is recorded and the returned text is empty, which
// matches none of the expected messages.
std::string refused(const std::vector<Form>& equations, std::vector<std::string> unknowns = {"s:x", "s:y"}) {
  Budget b = Budget::default_();
  auto r = system(equations, unknowns, false, b);
  EXPECT_FALSE(r.has_value());
  return r ? std::string() : r.error().message;
}

json::Value rat(long n, long d = 1) { return q(n, d).json_value(); }

TEST(System, UniqueSolutionRecordsEveryRowOperation) {
  // Rows [1 1 | 3] and [1 -1 | 1]: subtracting the first gives [0 -2 | -2], scaling by -1/2 gives
  // [0 1 | 1], and clearing above leaves x = 2, y = 1.
  const json::Value out = run({eq(add(x(), y()), num(3)), eq(add(x(), neg(y())), num(1))});
  EXPECT_EQ(out["set"], "affine");
  EXPECT_EQ(out["origin"], json::Value::array({rat(2), rat(1)}));
  EXPECT_EQ(out["basis"], json::Value::array());
  EXPECT_EQ(out["parameters"], json::Value::array());
  EXPECT_EQ(out["domain"], "real");
  // Compared as written text, so the order of the steps and of the keys counts too. Scaling a
  // pivot that is already 1 is still recorded.
  EXPECT_EQ(json::write(out["rowOperations"]),
            R"([{"kind":"scale","row":0,"value":{"denominator":"1","numerator":"1"}},)"
            R"({"factor":{"denominator":"1","numerator":"-1"},"from":0,"kind":"add","row":1},)"
            R"({"kind":"scale","row":1,"value":{"denominator":"2","numerator":"-1"}},)"
            R"({"factor":{"denominator":"1","numerator":"-1"},"from":1,"kind":"add","row":0}])");
  EXPECT_EQ(out["verification"], "Every original equation holds identically under this exact parametrisation.");
  EXPECT_FALSE(out.contains("contradiction"));
}

TEST(System, PivotBelowIsSwappedUp) {
  // The first equation has 0 in the x column, so the pivot comes from row 1 and the swap must
  // precede every other step.
  const json::Value out = run({eq(y(), num(1)), eq(add(x(), y()), num(2))});
  EXPECT_EQ(json::write(out["rowOperations"][0]), R"({"kind":"swap","rows":[1,0]})");
  EXPECT_EQ(out["origin"], json::Value::array({rat(1), rat(1)}));
}

TEST(System, ContradictionAndParametrisedSets) {
  // Twice the first equation is 2x + 2y = 2; taking it from the second leaves 0 = 1, the row
  // reported as the contradiction.
  const json::Value none = run({eq(add(x(), y()), num(1)), eq(add(mul(num(2), x()), mul(num(2), y())), num(3))});
  EXPECT_EQ(none["set"], "empty");
  EXPECT_EQ(none["contradiction"], json::Value::array({rat(0), rat(0), rat(1)}));
  EXPECT_FALSE(none.contains("verification"));
  EXPECT_EQ(none["origin"], json::Value::array());

  // The second equation is twice the first, so y stays free: x = 1 - s_1, y = s_1. The origin is
  // the point at s_1 = 0 and the basis holds the direction (-1, 1).
  const json::Value line = run({eq(add(x(), y()), num(1)), eq(add(mul(num(2), x()), mul(num(2), y())), num(2))});
  EXPECT_EQ(line["set"], "affine");
  EXPECT_EQ(line["origin"], json::Value::array({rat(1), rat(0)}));
  EXPECT_EQ(line["basis"], json::Value::array({json::Value::array({rat(-1), rat(1)})}));
  EXPECT_EQ(json::write(line["parameters"]), R"([{"id":"result:parameter:0","name":"s_1"}])");

  // Three agreeing equations in two unknowns keep their zero row.
  const json::Value three = run({eq(add(x(), y()), num(3)), eq(add(x(), neg(y())), num(1)),
                                 eq(add(mul(num(2), x()), y()), num(5))});
  EXPECT_EQ(three["set"], "affine");
  EXPECT_EQ(three["reducedMatrix"][2], json::Value::array({rat(0), rat(0), rat(0)}));
  EXPECT_EQ(three["origin"], json::Value::array({rat(2), rat(1)}));
}

TEST(System, Refusals) {
  EXPECT_EQ(refused({eq(mul(x(), y()), num(1))}), "Every selected equation must be affine in the unknowns.");
  EXPECT_EQ(refused({eq(pow(x(), 2), num(1))}), "Every selected equation must be affine in the unknowns.");
  // The symbol a is not listed as an unknown, so it would stay in the answer as an unvalued
  // constant.
  EXPECT_EQ(refused({eq(add(x(), var("s:a")), num(1))}, {"s:x"}),
            "Give remaining coefficients exact values or include the symbol among the unknowns.");
  // The term 1/x also fails to be affine, but the restriction on its denominator is what gets
  // reported.
  EXPECT_EQ(refused({eq(add(div(num(1), x()), y()), num(1))}),
            "Supply values for denominator restrictions before solving this linear system.");
  EXPECT_EQ(refused({}), "Select equations and their ordered unknowns.");
  EXPECT_EQ(refused({eq(x(), num(1))}, {}), "Select equations and their ordered unknowns.");
  // Nine copies of one equation are refused by their number, although they say no more than one.
  EXPECT_EQ(refused(std::vector<Form>(9, eq(x(), num(1)))), "A linear system admits eight equations and eight unknowns.");
  EXPECT_EQ(refused({eq(x(), num(1))}, {"s:x", "s:x"}), "Select each unknown once.");
}

TEST(System, EightByEightWithinTheBudget) {
  // x_k + x_{k+1} = k + 1 around a cycle of eight unknowns.
  std::vector<std::string> unknowns;
  for (char v = 'a'; v < 'a' + 8; ++v) unknowns.push_back(std::string("s:") + v);
  std::vector<Form> equations;
  // The index wraps at k = 7, where h + a = 8 closes the cycle.
  for (std::size_t k = 0; k < 8; ++k)
    equations.push_back(eq(add(var(unknowns[k]), var(unknowns[(k + 1) % 8])), num(static_cast<long>(k) + 1)));
  // An even cycle has rank seven; its alternating sum 1-2+3-...-8 = -4 is not zero, so no solution.
  const json::Value out = run(equations, unknowns);
  EXPECT_EQ(out["set"], "empty");
  // Eight coefficients and the right-hand side.
  EXPECT_EQ(out["contradiction"].size(), 9u);
  // With the last right-hand side 4 the alternating sum vanishes: one free parameter.
  equations.back() = eq(add(var(unknowns[7]), var(unknowns[0])), num(4));
  const json::Value line = run(equations, unknowns);
  EXPECT_EQ(line["set"], "affine");
  EXPECT_EQ(line["basis"].size(), 1u);
}

}  // namespace
}  // namespace system_test
}  // namespace lumaro::algebra::solve
