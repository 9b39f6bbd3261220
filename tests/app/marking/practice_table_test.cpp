// Every exercise of the practice table written on a page, the way the
// writing screen sends it with the exercise's practice reference: the
// exercise's own answer under its statement marks clean, and a typical wrong
// answer is marked with the slip the exercise trains. The wrong rows are kept
// here, one entry for each exercise of the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/practice/texts.hpp"
#include "app/service/runner.hpp"
#include "app/service/service.hpp"
#include "app/store/store.hpp"
#include "core/slip_kinds/kinds.hpp"
#include "tests/app/fake_page_photos.hpp"
#include "tests/app/page_extraction_fixture.hpp"
#include "tests/app/provided_service_fixture.hpp"

namespace lumaro::service::marking {
namespace practice_table_test {
namespace {

using store::testing_support::envelope;
using testing_support::FakePagePhotos;
using testing_support::page_readers;

// The rows a learner who makes the exercise's slip writes, statement included
// where the learner copies it (a point or a line to draw is answered alone).
const std::map<std::string_view, std::vector<std::string_view>>& wrong_rows() {
  static const std::map<std::string_view, std::vector<std::string_view>> rows = {
      {"minus-sq-1", {"x = −2^2 + 7", "x = 4 + 7"}},
      {"minus-sq-2", {"x = −3^2 + 10", "x = 9 + 10"}},
      {"minus-sq-3", {"x = −4^2 + 20", "x = 16 + 20"}},
      {"add-first-1", {"x = 2 + 3·4", "x = 5·4"}},
      {"add-first-2", {"x = 5 + 2·3", "x = 7·3"}},
      {"add-first-3", {"x = 10 − 4·2", "x = 6·2"}},
      {"fractions-1", {"x = 1/2 + 1/3", "x = 2/5"}},
      {"fractions-2", {"x = 1/4 + 1/2", "x = 2/6"}},
      {"fractions-3", {"x = 2/3 − 1/4", "x = 1/(−1)"}},
      {"exp-mult-1", {"x = 2^3·2^2", "x = 2^6"}},
      {"exp-mult-2", {"x = 3^2·3^3", "x = 3^6"}},
      {"exp-mult-3", {"x = 2^4·2^2", "x = 2^8"}},
      {"minus-first-1", {"5 − (x + 2) = 1", "5 − x + 2 = 1"}},
      {"minus-first-2", {"10 − (x − 3) = 6", "10 − x − 3 = 6"}},
      {"minus-first-3", {"4 − (2x + 1) = −5", "4 − 2x + 1 = −5"}},
      {"moved-1", {"2x + 3 = 7", "2x = 7 + 3"}},
      {"moved-2", {"3x − 5 = 10", "3x = 10 − 5"}},
      {"moved-3", {"x + 8 = 2x + 1", "x + 2x = 1 − 8"}},
      {"one-member-1", {"x/2 + 1 = 5", "x + 2 = 5"}},
      {"one-member-2", {"x/3 − 2 = 1", "x − 6 = 1"}},
      {"one-member-3", {"x/4 + 2 = 3", "x + 8 = 3"}},
      {"proportion-1", {"x/3 = 4/6", "4x = 18"}},
      {"proportion-2", {"x/4 = 6/8", "6x = 32"}},
      {"proportion-3", {"x/5 = 6/10", "6x = 50"}},
      {"sq-sum-1", {"(x + 3)^2 = x^2 + 15", "x^2 + 9 = x^2 + 15"}},
      {"sq-sum-2", {"(x + 2)^2 = x^2 + 8", "x^2 + 4 = x^2 + 8"}},
      {"sq-sum-3", {"(x + 1)^2 = x^2 + 7", "x^2 + 1 = x^2 + 7"}},
      {"sq-diff-1", {"(x − 2)^2 = x^2 − 8", "x^2 − 4 = x^2 − 8"}},
      {"sq-diff-2", {"(x − 3)^2 = x^2 − 3", "x^2 − 9 = x^2 − 3"}},
      {"sq-diff-3", {"(x − 1)^2 = x^2 − 5", "x^2 − 1 = x^2 − 5"}},
      {"diff-sq-1", {"x^2 − 9 = 0", "(x − 3)^2 = 0"}},
      {"diff-sq-2", {"x^2 − 4 = 0", "(x − 2)^2 = 0"}},
      {"diff-sq-3", {"x^2 − 25 = 0", "(x − 5)^2 = 0"}},
      {"sq-offset-1", {"x^2 − 2x − 3 = 0", "(x − 1)^2 − 3 = 0"}},
      {"sq-offset-2", {"x^2 + 6x + 5 = 0", "(x + 3)^2 + 5 = 0"}},
      {"sq-offset-3", {"x^2 − 4x − 5 = 0", "(x − 2)^2 − 5 = 0"}},
      {"root-lost-1", {"x^2 = 25", "x = 5"}},
      {"root-lost-2", {"x^2 = 16", "x = 4"}},
      {"root-lost-3", {"x^2 − 36 = 0", "x^2 = 36", "x = 6"}},
      {"factor-signs-1", {"(x − 2)(x + 3) = 0", "x = −2 ∨ x = 3"}},
      {"factor-signs-2", {"(x − 1)(x + 4) = 0", "x = −1 ∨ x = 4"}},
      {"factor-signs-3", {"(x + 2)(x − 5) = 0", "x = 2 ∨ x = −5"}},
      {"distribute-1", {"3(x + 2) = 18", "3x + 2 = 18"}},
      {"distribute-2", {"2(x − 3) = 8", "2x − 3 = 8"}},
      {"distribute-3", {"4(x + 1) = 2x + 10", "4x + 1 = 2x + 10"}},
      {"in-fraction-1", {"(x + 4)/2 = 5", "x/2 = 5 − 4"}},
      {"in-fraction-2", {"(x + 6)/3 = 4", "x/3 = 4 − 6"}},
      {"in-fraction-3", {"(x − 2)/4 = 3", "x/4 = 3 + 2"}},
      {"one-divided-1", {"(2x + 6)/2 = 7", "x + 6 = 7"}},
      {"one-divided-2", {"(3x + 9)/3 = 5", "x + 9 = 5"}},
      {"one-divided-3", {"(4x + 8)/4 = 6", "x + 8 = 6"}},
      {"cancelled-1", {"(x + 5)/(2x + 5) = 2/3", "x/(2x) = 2/3"}},
      {"cancelled-2", {"(x + 2)/(3x + 2) = 1/2", "x/(3x) = 1/2"}},
      {"cancelled-3", {"(x + 3)/(2x + 3) = 1/3", "x/(2x) = 1/3"}},
      {"minus-neg-1", {"x − (−3) = 8", "x − 3 = 8"}},
      {"minus-neg-2", {"x − (−5) = 2", "x − 5 = 2"}},
      {"minus-neg-3", {"x = 7 − (−2)", "x = 7 − 2"}},
      {"minus-minus-1", {"x = (−2)·(−5)", "x = −10"}},
      {"minus-minus-2", {"(x − 2)(x − 3) = x^2 + 1", "x^2 − 5x − 6 = x^2 + 1"}},
      {"minus-minus-3", {"x = (−3)·(−4) + 2", "x = −12 + 2"}},
      {"diff-rev-1", {"x = 3 − 8", "x = 5"}},
      {"diff-rev-2", {"x = 2 − 9", "x = 7"}},
      {"diff-rev-3", {"x = 5 − 12 + 3", "x = 7 + 3"}},
      {"coef-sign-1", {"−3x = 12", "x = 4"}},
      {"coef-sign-2", {"−5x = −20", "x = −4"}},
      {"coef-sign-3", {"−2x = 9", "x = 9/2"}},
      {"quot-rev-1", {"4x = 3", "x = 4/3"}},
      {"quot-rev-2", {"6x = 3", "x = 6/3"}},
      {"quot-rev-3", {"8x = 2", "x = 8/2"}},
      {"coef-power-1", {"2x^2 = 18", "4x^2 = 18"}},
      {"coef-power-2", {"3x^2 = 12", "9x^2 = 12"}},
      {"coef-power-3", {"x = 3·2^2", "x = 6^2"}},
      {"not-raised-1", {"x = (2·5)^2", "x = 2·5^2"}},
      {"not-raised-2", {"x = (3·2)^2", "x = 3·2^2"}},
      {"not-raised-3", {"x = (2·4)^2", "x = 2·4^2"}},
      {"neg-power-1", {"x = (−2)^3", "x = 8"}},
      {"neg-power-2", {"x = (−3)^3", "x = 27"}},
      {"neg-power-3", {"x = (−1)^5", "x = 1"}},
      {"unlike-1", {"3x + x^2 = x^2 + 12", "4x^2 = x^2 + 12"}},
      {"unlike-2", {"2x + x^2 = x^2 + 6", "3x^2 = x^2 + 6"}},
      {"unlike-3", {"x^2 + 5x = x^2 + 10", "6x^2 = x^2 + 10"}},
      {"ends-1", {"(x + 1)(x + 2) = x^2 + 8", "x^2 + 2 = x^2 + 8"}},
      {"ends-2", {"(x + 2)(x + 3) = x^2 + 16", "x^2 + 6 = x^2 + 16"}},
      {"ends-3", {"(x + 3)(x + 1) = x^2 + 15", "x^2 + 3 = x^2 + 15"}},
      {"decimal-1", {"x = 0,3·0,2", "x = 0,6"}},
      {"decimal-2", {"x = 0,4·0,2", "x = 0,8"}},
      {"decimal-3", {"x = 0,5·0,3", "x = 1,5"}},
      {"sq-ends-1", {"x^2 + 5x + 4 = 0", "(x + 2)^2 = 0"}},
      {"sq-ends-2", {"x^2 + 10x + 9 = 0", "(x + 3)^2 = 0"}},
      {"sq-ends-3", {"x^2 − 5x + 4 = 0", "(x − 2)^2 = 0"}},
      {"div-unknown-1", {"x^2 = 3x", "x = 3"}},
      {"div-unknown-2", {"x^2 = 5x", "x = 5"}},
      {"div-unknown-3", {"2x^2 = 4x", "x = 2"}},
      {"not-zero-1", {"(x − 1)(x − 2) = 6", "x − 1 = 6 ∨ x − 2 = 6"}},
      {"not-zero-2", {"(x − 2)(x − 3) = 2", "x − 2 = 2 ∨ x − 3 = 2"}},
      {"not-zero-3", {"(x + 1)(x − 3) = 5", "x + 1 = 5 ∨ x − 3 = 5"}},
      {"minus-lost-1", {"x − (2x − 5) = 1", "x + 2x − 5 = 1"}},
      {"minus-lost-2", {"2x − (x − 3) = 5", "2x + x − 3 = 5"}},
      {"minus-lost-3", {"3x − (x + 4) = 6", "3x + x + 4 = 6"}},
      {"exp-div-1", {"x = 2^6/2^2", "x = 2^3"}},
      {"exp-div-2", {"x = 3^6/3^3", "x = 3^2"}},
      {"exp-div-3", {"x = 2^8/2^4", "x = 2^2"}},
      {"exp-added-1", {"x = (2^2)^3", "x = 2^5"}},
      {"exp-added-2", {"x = (2^3)^2", "x = 2^5"}},
      {"exp-added-3", {"x = (2^4)^2", "x = 2^6"}},
      {"zero-power-1", {"x = 5^0 + 2", "x = 0 + 2"}},
      {"zero-power-2", {"x = 7^0 + 4", "x = 0 + 4"}},
      {"zero-power-3", {"x = 3^0·6", "x = 0·6"}},
      {"neg-exp-1", {"x = 2^(−2)", "x = −4"}},
      {"neg-exp-2", {"x = 3^(−2)", "x = −9"}},
      {"neg-exp-3", {"x = 2^(−3)", "x = −8"}},
      {"not-rooted-1", {"x = √12", "x = 4√3"}},
      {"not-rooted-2", {"x = √18", "x = 9√2"}},
      {"not-rooted-3", {"x = √20", "x = 4√5"}},
      {"root-sum-1", {"x = √(9 + 16)", "x = 3 + 4"}},
      {"root-sum-2", {"x = √(36 + 64)", "x = 6 + 8"}},
      {"root-sum-3", {"x = √(25 + 144)", "x = 5 + 12"}},
      {"one-part-1", {"x = 12/20", "x = 3/20"}},
      {"one-part-2", {"x = 14/18", "x = 7/18"}},
      {"one-part-3", {"x = 10/15", "x = 2/15"}},
      {"denominator-1", {"x = (2/3)·(1/3) + 1/9", "x = 2/3 + 1/9"}},
      {"denominator-2", {"x = (3/5)·(2/5) + 4/25", "x = 6/5 + 4/25"}},
      {"denominator-3", {"x = (1/4)·(3/4) + 1/16", "x = 3/4 + 1/16"}},
      {"divisor-inv-1", {"x = (2/3)/(4/5)", "x = 2/3·4/5"}},
      {"divisor-inv-2", {"x = (1/2)/(3/4)", "x = 1/2·3/4"}},
      {"divisor-inv-3", {"x = (3/5)/(2/3)", "x = 3/5·2/3"}},
      {"ineq-sign-1", {"2x + 1 > 7", "2x = 6"}},
      {"ineq-sign-2", {"3x − 2 > 7", "3x = 9"}},
      {"ineq-sign-3", {"2x + 3 < 11", "2x = 8"}},
      {"ineq-turn-1", {"−2x < 6", "x < −3"}},
      {"ineq-turn-2", {"−3x > 9", "x > −3"}},
      {"ineq-turn-3", {"−5x > 10", "x > −2"}},
      {"lcm-1", {"x = mmc(4, 6)", "x = 24"}},
      {"lcm-2", {"x = mmc(6, 8)", "x = 48"}},
      {"lcm-3", {"x = mmc(4, 10)", "x = 40"}},
      {"gcd-1", {"x = mdc(12, 18)", "x = 36"}},
      {"gcd-2", {"x = mdc(8, 12)", "x = 24"}},
      {"gcd-3", {"x = mdc(10, 15)", "x = 30"}},
      {"division-1", {"x = 6/0,5", "x = 3"}},
      {"division-2", {"x = 8/0,25", "x = 2"}},
      {"division-3", {"x = 3/0,5", "x = 1,5"}},
      {"percent-1", {"x = 20%·50 + 5", "x = 1000 + 5"}},
      {"percent-2", {"x = 10%·80 + 2", "x = 800 + 2"}},
      {"percent-3", {"x = 25%·40 − 4", "x = 1000 − 4"}},
      {"common-1", {"2x^2 + 6x = 0", "2x(x + 6) = 0"}},
      {"common-2", {"3x^2 + 9x = 0", "3x(x + 9) = 0"}},
      {"common-3", {"2x^2 − 8x = 0", "2x(x − 8) = 0"}},
      {"neg-factor-1", {"−2x^2 + 6x = 0", "−2(x^2 + 3x) = 0"}},
      {"neg-factor-2", {"−3x^2 + 6x = 0", "−3(x^2 + 2x) = 0"}},
      {"neg-factor-3", {"−2x^2 + 8x = 0", "−2(x^2 + 4x) = 0"}},
      {"cube-ends-1", {"(x + 1)^3 = x^3 + 7", "x^3 + 1 = x^3 + 7"}},
      {"cube-ends-2", {"(x + 2)^3 = x^3 + 6x^2 − 4", "x^3 + 8 = x^3 + 6x^2 − 4"}},
      {"cube-ends-3", {"(x − 1)^3 = x^3 − 3x^2 + 5", "x^3 − 1 = x^3 − 3x^2 + 5"}},
      {"power-ends-1", {"(x + 1)^4 = x^4 + 4x^3 + 6x^2 + 5", "x^4 + 1 = x^4 + 4x^3 + 6x^2 + 5"}},
      {"power-ends-2", {"(x − 1)^4 = x^4 − 4x^3 + 6x^2 + 5", "x^4 + 1 = x^4 − 4x^3 + 6x^2 + 5"}},
      {"power-ends-3", {"(x + 2)^4 = x^4 + 8x^3 + 24x^2 + 48", "x^4 + 16 = x^4 + 8x^3 + 24x^2 + 48"}},
      {"remainder-1", {"x = 17/5", "x = 3"}},
      {"remainder-2", {"x = 23/4", "x = 5"}},
      {"remainder-3", {"x = 20/3", "x = 6"}},
      {"formula-1", {"x^2 − 5x + 6 = 0", "x = (−5 ± √(25 − 24))/2"}},
      {"formula-2", {"x^2 − 7x + 10 = 0", "x = (−7 ± √(49 − 40))/2"}},
      {"formula-3", {"x^2 − 6x + 8 = 0", "x = (−6 ± √(36 − 32))/2"}},
      {"discriminant-1", {"x^2 + 5x + 6 = 0", "x = (−5 ± √(25 + 24))/2"}},
      {"discriminant-2", {"x^2 − 8x + 15 = 0", "x = (8 ± √(64 + 60))/2"}},
      {"discriminant-3", {"x^2 + 7x + 12 = 0", "x = (−7 ± √(49 + 48))/2"}},
      {"outside-1", {"x^2 − 4 > 0", "x > −2 ∧ x < 2"}},
      {"outside-2", {"x^2 − 9 > 0", "x > −3 ∧ x < 3"}},
      {"outside-3", {"x^2 − 1 > 0", "x > −1 ∧ x < 1"}},
      {"one-end-1", {"x^2 < 9", "x < 3"}},
      {"one-end-2", {"x^2 < 16", "x < 4"}},
      {"one-end-3", {"x^2 < 25", "x < 5"}},
      {"excluded-1", {"(x^2 − 1)/(x − 1) = 0", "x = 1 ∨ x = −1"}},
      {"excluded-2", {"(x^2 − 4)/(x − 2) = 0", "x = 2 ∨ x = −2"}},
      {"excluded-3", {"(x^2 − 9)/(x + 3) = 0", "x = 3 ∨ x = −3"}},
      {"abs-case-1", {"|x − 2| = 3", "x − 2 = 3"}},
      {"abs-case-2", {"|x − 1| = 5", "x − 1 = 5"}},
      {"abs-case-3", {"|x + 3| = 2", "x + 3 = 2"}},
      {"abs-side-1", {"|x + 1| < 4", "x + 1 < 4"}},
      {"abs-side-2", {"|x − 2| < 3", "x − 2 < 3"}},
      {"abs-side-3", {"|x| > 4", "x > 4"}},
      {"substitute-1", {"y = 2x − 1", "3x − y = 4", "3x − 2x − 1 = 4"}},
      {"substitute-2", {"y = 3x − 2", "5x − y = 6", "5x − 3x − 2 = 6"}},
      {"substitute-3", {"y = x + 3", "4x − y = 6", "4x − x + 3 = 6"}},
      {"add-members-1", {"2x + y = 7", "x − y = 2", "3x = 7"}},
      {"add-members-2", {"x + y = 8", "x − y = 2", "2x = 8"}},
      {"add-members-3", {"3x + y = 11", "2x − y = 4", "5x = 11"}},
      {"coords-1", {"A = (−3; 2)"}},
      {"coords-2", {"C = (4; −1)"}},
      {"coords-3", {"D = (2; 3)"}},
      {"coord-sign-1", {"B = (4; 1)"}},
      {"coord-sign-2", {"E = (3; 2)"}},
      {"coord-sign-3", {"F = (2; −5)"}},
      {"intercept-1", {"y = 2x + 8"}},
      {"intercept-2", {"y = 3x + 18"}},
      {"intercept-3", {"y = 2x − 12"}},
      {"slope-ratio-1", {"m = 1/3"}},
      {"slope-ratio-2", {"m = 1/3"}},
      {"slope-ratio-3", {"m = 1/2"}},
      {"slope-sign-1", {"m = 2"}},
      {"slope-sign-2", {"m = 3"}},
      {"slope-sign-3", {"m = 2"}},
      {"parabola-1", {"y = −x^2 + 4x", "y = x^2 − 4x + 8"}},
      {"parabola-2", {"y = −x^2 + 2x + 3", "y = x^2 − 2x + 5"}},
      {"parabola-3", {"y = −x^2 − 4x", "y = x^2 + 4x + 8"}},
      {"vertex-1", {"y = x^2 − 6x + 5", "V = (−3; −4)"}},
      {"vertex-2", {"y = x^2 − 4x + 1", "V = (−2; −3)"}},
      {"vertex-3", {"y = x^2 + 2x − 3", "V = (1; −4)"}},
      {"trig-1", {"x = 2·sen 30°", "x = 2·cos 30°"}},
      {"trig-2", {"x = 6·sen 30°", "x = 6·cos 30°"}},
      {"trig-3", {"x = 10·sen 30°", "x = 10·cos 30°"}},
      {"trig-value-1", {"x = 4·cos 60°", "x = 4·√3/2"}},
      {"trig-value-2", {"x = 6·cos 60°", "x = 6·√3/2"}},
      {"trig-value-3", {"x = 10·sen 30°", "x = 10·√3/2"}},
      {"ratio-1", {"sen α = 3/5", "sen α = 5/3"}},
      {"ratio-2", {"cos α = 4/5", "cos α = 5/4"}},
      {"ratio-3", {"tg α = 3/4", "tg α = 4/3"}},
      {"times-div-1", {"cos 60° = 4/x", "x = 4/cos 60°", "x = 4·cos 60°"}},
      {"times-div-2", {"sen 30° = 3/x", "x = 3/sen 30°", "x = 3·sen 30°"}},
      {"times-div-3", {"cos 60° = 5/x", "x = 5/cos 60°", "x = 5·cos 60°"}},
      {"angles-1", {"α + 30 = 90", "α = 180 − 30"}},
      {"angles-2", {"β + 40 = 90", "β = 180 − 40"}},
      {"angles-3", {"α + 55 = 90", "α = 180 − 55"}},
      {"quot-zero-1", {"x = 2045/5", "x = 49"}},
      {"quot-zero-2", {"x = 1545/5", "x = 39"}},
      {"quot-zero-3", {"x = 2436/6", "x = 46"}},
      {"lost-1", {"sen x = 1/2", "x = π/6 + 2kπ"}},
      {"lost-2", {"cos x = 1/2", "x = π/3 + 2kπ"}},
      {"lost-3", {"sen x = √2/2", "x = π/4 + 2kπ"}},
      {"period-1", {"sen(2x) = 1/2", "x = π/12 + 2kπ ∨ x = 5π/12 + 2kπ"}},
      {"period-2", {"cos(2x) = 1/2", "x = π/6 + 2kπ ∨ x = −π/6 + 2kπ"}},
      {"period-3", {"tg(3x) = √3", "x = π/9 + kπ"}},
      {"angle-1", {"cos x = 1/2", "x = π/6 + 2kπ ∨ x = −π/6 + 2kπ"}},
      {"angle-2", {"sen x = 1/2", "x = π/3 + 2kπ ∨ x = 2π/3 + 2kπ"}},
      {"angle-3", {"tg x = √3", "x = π/6 + kπ"}},
  };
  return rows;
}

class PracticeTablePages : public testing_support::ProvidedServiceTest {
 protected:
  void SetUp() override {
    open(page_readers(photos_.url()));
    const std::optional<std::string> out = run_line(
        *service_, json::write(json::Value{{"command", "create_notebook"},
                                           {"args", {{"commandId", "create-1"}, {"title", "Praticar"}, {"notation", "pt"}}}}));
    ASSERT_TRUE(out.has_value());
    notebook_ = json::Value::parse(*out)["ok"]["notebook"]["id"].get<std::string>();
  }

  // The one exercise of a page written as `rows` for the practice.
  json::Value write(const std::vector<std::string>& rows, const json::Value& practice) {
    std::uint64_t revision = 0;
    {
      auto guard = service_->store();
      revision = store::testing_support::notebook_revision(**guard, notebook_);
    }
    json::Value lines = json::Value::array();
    for (const std::string& row : rows) lines.push_back(row);
    const json::Value sent{{"command", "write_page"},
                           {"args", envelope("write-" + std::to_string(++written_), notebook_, revision,
                                             {{"lines", lines}, {"practice", practice}})}};
    const std::optional<std::string> out = run_line(*service_, json::write(sent));
    if (!out) return json::Value();
    const json::Value answer = json::Value::parse(*out);
    if (!answer.contains("ok") || answer["ok"]["exercises"].size() != 1) return answer;
    return answer["ok"]["exercises"][0];
  }

  FakePagePhotos photos_;
  std::string notebook_;
  int written_ = 0;
};

// The lines a learner copies as the statement of an exercise.
std::vector<std::string> statement_rows(const PracticeExercise& exercise) {
  const json::Value& practice = exercise.practice;
  if (exercise.problem) return {*exercise.problem};
  if (practice.contains("system")) return {practice["system"][0].get<std::string>(), practice["system"][1].get<std::string>()};
  if (practice.contains("point")) return {practice["point"].get<std::string>()};
  if (practice.contains("equation")) return {practice["equation"].get<std::string>()};
  return {};
}

std::vector<std::string> slips_of(const json::Value& exercise) {
  std::vector<std::string> found;
  for (const json::Value& line : exercise.value("lines", json::Value::array()))
    if (line["mark"]["slip"].is_object()) found.push_back(line["mark"]["slip"]["kind"].get<std::string>());
  return found;
}

TEST_F(PracticeTablePages, EachAnswerMarksCleanAndEachWrongAnswerShowsTheExercisesSlip) {
  const std::set<std::string> done = {"clean", "answer_holds", "result_holds", "clean_in_part"};
  std::set<std::string_view> named;
  for (const PracticeExercise& exercise : practice_exercises()) {
    SCOPED_TRACE(exercise.name);
    named.insert(exercise.name);
    std::vector<std::string> rows = statement_rows(exercise);
    rows.push_back(exercise.answer);
    const json::Value right = write(rows, exercise.practice);
    ASSERT_TRUE(right.contains("verdict")) << right.dump();
    EXPECT_TRUE(done.contains(right["verdict"]["code"].get<std::string>())) << right.dump();

    const auto wrong = wrong_rows().find(exercise.name);
    ASSERT_NE(wrong, wrong_rows().end()) << "no wrong answer for the exercise";
    const json::Value marked = write({wrong->second.begin(), wrong->second.end()}, exercise.practice);
    const std::vector<std::string> found = slips_of(marked);
    EXPECT_TRUE(std::ranges::find(found, slips::id(exercise.slip)) != found.end()) << marked.dump();
  }
  for (const auto& [name, rows] : wrong_rows()) EXPECT_TRUE(named.contains(name)) << name << " is not in the table";
}

}  // namespace
}  // namespace practice_table_test
}  // namespace lumaro::service::marking
