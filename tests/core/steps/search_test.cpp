// Chains of school steps, whole: which strategy explains a right step, every
// link with its values, parts and line, and where a wrong step leaves it.
#include "core/steps/search.hpp"

#include <gtest/gtest.h>

#include "core/steps/factorised.hpp"
#include "core/steps/failed.hpp"
#include "tests/core/steps/support.hpp"

namespace lumaro::steps {
namespace {

using namespace testing;

struct Step {
  const char* from;
  const char* to;
  const char* chain;  // the JSON text, or "none"
};

// With an empty letter chain_in finds the letter from the two lines. The whole JSON text is
// compared, so a change in one part or in key order fails the row, and the rows after it still
// run.
void expect_chains(const std::vector<Step>& steps, std::string_view letter = "") {
  for (const Step& s : steps)
    EXPECT_EQ(text(chain_in(line(s.from), line(s.to), letter, pt())), s.chain) << s.from << " to " << s.to;
}

// A square goes through four links: (x+2)^2 is written as (x+2)(x+2), then x(x+2)+2(x+2), then the
// products x^2+2x+2x+4, and last 2x+2x is collected to 4x. In (x-1)^2 the minus travels with its
// term, so (-1)·(-1) gives 1. Links that just rewrite the line have empty parts.
TEST(StepChainSearch, Expansion) {
  // A number before one bracket needs a single distribute link, and terms outside, such as -4, are
  // carried over. Two brackets give two links, and the first link's line still shows 3(x-1)
  // closed. A bare minus is first written as (-1), so that (-1)·(-4) = 4 is an ordinary product.
  // Dividing a sum is a share link: 6x/2 and 4/2.
  expect_chains({
      {"2(x+3)-4", "2x+6-4",
       R"j({"way":"expanded","rule":"distribute","links":[{"does":"distribute","values":{"by":"2"},"parts":[{"from":"2·x","to":"2x"},{"from":"2·3","to":"6"}],"line":"2x+6-4"}]})j"},
      {"(x+2)^2", "x^2+4x+4",
       R"j({"way":"expanded","rule":"square-sum","links":[{"does":"square","values":{},"parts":[],"line":"(x+2)(x+2)"},{"does":"each-term","values":{},"parts":[],"line":"x(x+2)+2(x+2)"},{"does":"products","values":{},"parts":[{"from":"x·x","to":"x^2"},{"from":"x·2","to":"2x"},{"from":"2·x","to":"2x"},{"from":"2·2","to":"4"}],"line":"x^2+2x+2x+4"},{"does":"collect","values":{},"parts":[{"from":"2x+2x","to":"4x"}],"line":"x^2+4x+4"}]})j"},
      {"(x-1)^2", "x^2-2x+1",
       R"j({"way":"expanded","rule":"square-difference","links":[{"does":"square","values":{},"parts":[],"line":"(x-1)(x-1)"},{"does":"each-term","values":{},"parts":[],"line":"x(x-1)-1(x-1)"},{"does":"products","values":{},"parts":[{"from":"x·x","to":"x^2"},{"from":"x·(-1)","to":"-x"},{"from":"(-1)·x","to":"-x"},{"from":"(-1)·(-1)","to":"1"}],"line":"x^2-x-x+1"},{"does":"collect","values":{},"parts":[{"from":"-x-x","to":"-2x"}],"line":"x^2-2x+1"}]})j"},
      {"-(x-4)", "-x+4",
       R"j({"way":"expanded","rule":"minus-bracket","links":[{"does":"minus-one","values":{},"parts":[],"line":"(-1)·(x-4)"},{"does":"distribute","values":{"by":"-1"},"parts":[{"from":"(-1)·x","to":"-x"},{"from":"(-1)·(-4)","to":"4"}],"line":"-x+4"}]})j"},
      {"(6x+4)/2", "3x+2",
       R"j({"way":"expanded","rule":"distribute","links":[{"does":"share","values":{"by":"2"},"parts":[{"from":"6x/2","to":"3x"},{"from":"4/2","to":"2"}],"line":"3x+2"}]})j"},
      {"2(x+1)+3(x-1)", "2x+2+3x-3",
       R"j({"way":"expanded","rule":"distribute","links":[{"does":"distribute","values":{"by":"2"},"parts":[{"from":"2·x","to":"2x"},{"from":"2·1","to":"2"}],"line":"2x+2+3(x-1)"},{"does":"distribute","values":{"by":"3"},"parts":[{"from":"3·x","to":"3x"},{"from":"3·(-1)","to":"-3"}],"line":"2x+2+3x-3"}]})j"},
      {"(x+2)(x+3)", "x^2+5x+6",
       R"j({"way":"expanded","rule":"distribute","links":[{"does":"each-term","values":{},"parts":[],"line":"x(x+3)+2(x+3)"},{"does":"products","values":{},"parts":[{"from":"x·x","to":"x^2"},{"from":"x·3","to":"3x"},{"from":"2·x","to":"2x"},{"from":"2·3","to":"6"}],"line":"x^2+3x+2x+6"},{"does":"collect","values":{},"parts":[{"from":"3x+2x","to":"5x"}],"line":"x^2+5x+6"}]})j"},
      // Brackets opened and terms collected in one line: the step is not
      // named "expanded" (no more addends than before), so no chain.
      {"2(x+3)-4", "2x+2", "none"},
  });
}

// The last line keeps the target's own order, so 4x^2-1 ends in (2x-1)(2x+1) while x^2-9 ends in
// (x+3)(x-3). Parts leave out what tells nothing: x^2 is already a square and is not listed, but
// 4x^2 is shown as (2x)^2.
TEST(StepChainSearch, Factorisation) {
  // For x^2+5x+6 the two numbers must multiply to 6 and add to 5: 1 and 6 give 7, 2 and 3 give 5.
  // Then 5x is parted into 2x+3x, the terms are grouped into x(x+2)+3(x+2), and the common bracket
  // is taken out. The refused (x+1)(x+6) opens to x^2+7x+6.
  expect_chains({
      {"x^2-9", "(x+3)(x-3)",
       R"j({"way":"factorised","rule":"difference-of-squares","links":[{"does":"squares","values":{},"parts":[{"from":"9","to":"3^2"}],"line":"x^2-3^2"},{"does":"difference","values":{"first":"x","second":"3"},"parts":[],"line":"(x+3)(x-3)"}]})j"},
      {"4x^2-1", "(2x-1)(2x+1)",
       R"j({"way":"factorised","rule":"difference-of-squares","links":[{"does":"squares","values":{},"parts":[{"from":"4x^2","to":"(2x)^2"},{"from":"1","to":"1^2"}],"line":"(2x)^2-1^2"},{"does":"difference","values":{"first":"2x","second":"1"},"parts":[],"line":"(2x-1)(2x+1)"}]})j"},
      {"x^2+5x+6", "(x+2)(x+3)",
       R"j({"way":"factorised","rule":"two-numbers","links":[{"does":"wanted","values":{"member":"x^2+5x+6","product":"6","sum":"5"},"parts":[],"line":null},{"does":"pairs","values":{},"parts":[],"tried":[["1","6",false],["2","3",true]],"line":null},{"does":"part-with","values":{"term":"5x"},"parts":[{"from":"5x","to":"2x+3x"}],"line":"x^2+2x+3x+6"},{"does":"group","values":{},"parts":[{"from":"x^2+2x","to":"x(x+2)"},{"from":"3x+6","to":"3(x+2)"}],"line":"x(x+2)+3(x+2)"},{"does":"common-bracket","values":{"factor":"(x+2)"},"parts":[],"line":"(x+2)(x+3)"}]})j"},
      {"6x+9", "3(2x+3)",
       R"j({"way":"factorised","rule":"common-factor","links":[{"does":"common","values":{"factor":"3"},"parts":[{"from":"6x","to":"3·2x"},{"from":"9","to":"3·3"}],"line":"3(2x+3)"}]})j"},
      {"x^2+6x+9", "(x+3)^2",
       R"j({"way":"factorised","rule":"square-of-sum","links":[{"does":"square-parts","values":{},"parts":[{"from":"6x","to":"2·3·x"},{"from":"9","to":"3^2"}],"line":"x^2+2·3·x+3^2"},{"does":"square-back","values":{"first":"x","second":"3"},"parts":[],"line":"(x+3)^2"}]})j"},
      {"x^2-6x+9", "(x-3)^2",
       R"j({"way":"factorised","rule":"square-of-difference","links":[{"does":"square-parts","values":{},"parts":[{"from":"6x","to":"2·3·x"},{"from":"9","to":"3^2"}],"line":"x^2-2·3·x+3^2"},{"does":"square-back","values":{"first":"x","second":"3"},"parts":[],"line":"(x-3)^2"}]})j"},
      // The bracket's terms are matched to the addends in order.
      {"x^2+3x", "x(3+x)", "none"},
      // Not the same polynomial.
      {"x^2+5x+6", "(x+1)(x+6)", "none"},
  });
}

// factorised is called directly here, with a frame that has no relation, so the lines it writes
// are bare expressions.
TEST(StepChainSearch, FactorisationInSeveralLetters) {
  Frame frame;
  frame.notation = &pt();
  // First half of a factorisation by grouping: neighbouring terms are paired and a and b are taken
  // out, which leaves a sum.
  EXPECT_EQ(text(factorised(expr("a*x+a*y+b*x+b*y"), expr("a*(x+y)+b*(x+y)"), frame, "s:x")),
            R"j({"way":"factorised","rule":"common-factor","links":[{"does":"group","values":{},"parts":[{"from":"a·x+a·y","to":"a(x+y)"},{"from":"b·x+b·y","to":"b(x+y)"}],"line":"a(x+y)+b(x+y)"}]})j");
  // Second half: both products share (x+1), so it is taken out and the multipliers are gathered as
  // (a+b).
  EXPECT_EQ(text(factorised(expr("a*(x+1)+b*(x+1)"), expr("(a+b)*(x+1)"), frame, "s:x")),
            R"j({"way":"factorised","rule":"common-factor","links":[{"does":"common-bracket","values":{"factor":"(x+1)"},"parts":[],"line":"(a+b)(x+1)"}]})j");
}

// Parting 5x has two explanations. 2x+3x also fits the constant, 2·3 = 6, so the search for the
// two numbers is shown. x+4x adds up to 5x but 1·4 is 4, so it gets a plain part link. 2x+2x makes
// 4x, which changes the polynomial, and gets none.
TEST(StepChainSearch, CollectingSplittingAndArithmetic) {
  // In arithmetic a link is one operation with the whole line after it. The step from 2·3+4=10 to
  // 6+4=10 gets a chain of one link, because the starting member holds two operations. In 2·3-(-3)
  // the double minus is folded as the product is written, giving 6+3, so the next link is an add.
  // The operations of 2·3+4 end at 10, so the target 11 is refused.
  expect_chains({
      {"2x+6-4", "2x+2",
       R"j({"way":"collected","rule":"like-terms","links":[{"does":"collect","values":{},"parts":[{"from":"6-4","to":"2"}],"line":"2x+2"}]})j"},
      {"3x+2+5x+4", "8x+6",
       R"j({"way":"collected","rule":"like-terms","links":[{"does":"collect","values":{},"parts":[{"from":"3x+5x","to":"8x"},{"from":"2+4","to":"6"}],"line":"8x+6"}]})j"},
      {"x^2+5x+6", "x^2+2x+3x+6",
       R"j({"way":"split","rule":"two-numbers","links":[{"does":"wanted","values":{"member":"x^2+5x+6","product":"6","sum":"5"},"parts":[],"line":null},{"does":"pairs","values":{},"parts":[],"tried":[["1","6",false],["2","3",true]],"line":null},{"does":"part-with","values":{"term":"5x"},"parts":[{"from":"5x","to":"2x+3x"}],"line":"x^2+2x+3x+6"}]})j"},
      {"x^2+5x+6", "x^2+x+4x+6",
       R"j({"way":"split","rule":"part","links":[{"does":"part","values":{"term":"5x"},"parts":[{"from":"5x","to":"x+4x"}],"line":"x^2+x+4x+6"}]})j"},
      {"x^2+5x+6", "x^2+2x+2x+6", "none"},
      {"2·3+4=10", "6+4=10",
       R"j({"way":"priority","rule":"priority","links":[{"does":"times","values":{},"parts":[{"from":"2·3","to":"6"}],"line":"6+4=10"}]})j"},
      {"2·3+4", "10",
       R"j({"way":"priority","rule":"priority","links":[{"does":"times","values":{},"parts":[{"from":"2·3","to":"6"}],"line":"6+4"},{"does":"add","values":{},"parts":[{"from":"6+4","to":"10"}],"line":"10"}]})j"},
      {"2·3-(-3)", "9",
       R"j({"way":"priority","rule":"priority","links":[{"does":"times","values":{},"parts":[{"from":"2·3","to":"6"}],"line":"6+3"},{"does":"add","values":{},"parts":[{"from":"6+3","to":"9"}],"line":"9"}]})j"},
      {"3-(-3)", "6", "none"},  // one operation
      {"2+3", "5", "none"},
      {"2·3+4", "11", "none"},
      {"1+1+1+1+1+1+1+1", "8", "none"},  // seven moves
      // Quotients that cancel a letter are no step any strategy names.
      {"6x/(3x)", "2", "none"},
  });
}

// The operation is first written out on both members, then a tidy link works them out. A negative
// factor must turn an inequality: x<3 times -1 gives -x>-3 with turns set to yes, and -x<-3 is
// refused. Equations carry no turns entry.
TEST(StepChainSearch, BothMembers) {
  // Moving a term is a subtraction on both members. 2x+3=7 to 2x=4 ends in tidy because 7-3 is
  // worked out; to 2x=7-3 it ends in cancel, as just 3-3 goes. Denominators are cleared before a
  // term moves: x/2+1=3 becomes x+2=6, then 2 is subtracted. 3x+1=2x+5 loses 2x, then 1, and is
  // tidied once. 3x=6 to 2x=4 gets none although both have the solution 2.
  expect_chains({
      {"2x=6", "x=3",
       R"j({"way":"members","rule":"both-members","links":[{"does":"divide","values":{"by":"2"},"parts":[],"line":"2x/2=6/2"},{"does":"tidy","values":{},"parts":[{"from":"2x/2","to":"x"},{"from":"6/2","to":"3"}],"line":"x=3"}]})j"},
      {"x<3", "-x>-3",
       R"j({"way":"members","rule":"both-members","links":[{"does":"multiply","values":{"by":"-1","turns":"yes"},"parts":[],"line":"(-1)·x>(-1)·3"},{"does":"tidy","values":{},"parts":[{"from":"(-1)·x","to":"-x"},{"from":"(-1)·3","to":"-3"}],"line":"-x>-3"}]})j"},
      {"x<3", "-x<-3", "none"},
      {"-2x<6", "x>-3",
       R"j({"way":"members","rule":"both-members","links":[{"does":"divide","values":{"by":"-2","turns":"yes"},"parts":[],"line":"-2x/(-2)>6/(-2)"},{"does":"tidy","values":{},"parts":[{"from":"-2x/(-2)","to":"x"},{"from":"6/(-2)","to":"-3"}],"line":"x>-3"}]})j"},
      {"2x+3=7", "2x=4",
       R"j({"way":"members","rule":"moved","links":[{"does":"subtract","values":{"term":"3"},"parts":[],"line":"2x+3-3=7-3"},{"does":"tidy","values":{},"parts":[{"from":"2x+3-3","to":"2x"},{"from":"7-3","to":"4"}],"line":"2x=4"}]})j"},
      {"2x+3=7", "2x=7-3",
       R"j({"way":"members","rule":"moved","links":[{"does":"subtract","values":{"term":"3"},"parts":[],"line":"2x+3-3=7-3"},{"does":"cancel","values":{},"parts":[{"from":"3-3","to":"0"}],"line":"2x=7-3"}]})j"},
      {"x/2+1=3", "x=4",
       R"j({"way":"members","rule":"moved","links":[{"does":"multiply","values":{"by":"2"},"parts":[],"line":"2·(x/2+1)=2·3"},{"does":"tidy","values":{},"parts":[{"from":"2·(x/2)","to":"x"},{"from":"2·1","to":"2"},{"from":"2·3","to":"6"}],"line":"x+2=6"},{"does":"subtract","values":{"term":"2"},"parts":[],"line":"x+2-2=6-2"},{"does":"tidy","values":{},"parts":[{"from":"x+2-2","to":"x"},{"from":"6-2","to":"4"}],"line":"x=4"}]})j"},
      {"x/2+1=3", "x+2=6",
       R"j({"way":"members","rule":"both-members","links":[{"does":"multiply","values":{"by":"2"},"parts":[],"line":"2·(x/2+1)=2·3"},{"does":"tidy","values":{},"parts":[{"from":"2·(x/2)","to":"x"},{"from":"2·1","to":"2"},{"from":"2·3","to":"6"}],"line":"x+2=6"}]})j"},
      {"x=3", "3x=9",
       R"j({"way":"members","rule":"both-members","links":[{"does":"multiply","values":{"by":"3"},"parts":[],"line":"3·x=3·3"},{"does":"tidy","values":{},"parts":[{"from":"3·x","to":"3x"},{"from":"3·3","to":"9"}],"line":"3x=9"}]})j"},
      {"2(x+1)=4+2", "2x+2=6",
       R"j({"way":"members","rule":"each-member","links":[{"does":"left","values":{},"parts":[{"from":"2(x+1)","to":"2x+2"}],"line":"2x+2=4+2"},{"does":"right","values":{},"parts":[{"from":"4+2","to":"6"}],"line":"2x+2=6"}]})j"},
      {"3x+1=2x+5", "x=4",
       R"j({"way":"members","rule":"moved","links":[{"does":"subtract","values":{"term":"2x"},"parts":[],"line":"3x+1-2x=2x+5-2x"},{"does":"subtract","values":{"term":"1"},"parts":[],"line":"3x+1-2x-1=2x+5-2x-1"},{"does":"tidy","values":{},"parts":[{"from":"3x+1-2x-1","to":"x"},{"from":"2x+5-2x-1","to":"4"}],"line":"x=4"}]})j"},
      {"3x=6", "2x=4", "none"},
      {"2x=6", "x=4", "none"},
      {"x+x^3+x^2+x^4=1", "0=1-x-x^2-x^3-x^4", "none"},  // four terms moved
  });
}

// A half that is right must not bring a chain for the whole: in x+3x=8 to 4x=9 the left member is
// collected correctly, but 8 has become 9.
TEST(StepChainSearch, LinesThatGetNoChain) {
  expect_chains({
      {"x+(2+3)=7", "x+2+3=7", "none"},    // alike once flattened
      {"x+2+3≠7", "x+5≠7", "none"},        // "ne" is never a member line
      {"x+3x<8", "4x≤8", "none"},          // the operator changed on one member
      {"x+3x=8", "4x=9", "none"},          // both members, not one operation
      {"2·(x+1)<4", "2x+2<4", "none"},     // an inequality gets no step name
  });
}

TEST(StepChainSearch, TheLetter) {
  // With no target, the single letter of both lines is used; y here.
  EXPECT_NE(text(chain_in(line("3y+2y"), line("5y"), "", pt())), "none");
  // Two letters and no target: the strategies get an empty letter, so the
  // step cannot be named.
  EXPECT_EQ(text(chain_in(line("3x+2x+y"), line("5x+y"), "", pt())), "none");
  // Naming x settles it: y is then a term carried along and 3x+2x can be collected. The check is
  // that a chain exists, not what it says.
  EXPECT_NE(text(chain_in(line("3x+2x+y"), line("5x+y"), "s:x", pt())), "none");
  // A decimal mark from the notation row.
  EXPECT_EQ(text(chain_in(line("3/2+1"), line("2.5"), "", *notation::Notation::row("en"))),
            R"j({"way":"priority","rule":"priority","links":[{"does":"divide","values":{},"parts":[{"from":"3/2","to":"1.5"}],"line":"1.5+1"},{"does":"add","values":{},"parts":[{"from":"1.5+1","to":"2.5"}],"line":"2.5"}]})j");
}

// Decimal steps are explained alike in every notation row, each written with
// its row's decimal mark. One operation alone is never a chain, whatever its
// numbers: 1.5+2 to 3.5 gets none exactly as 2+3 to 5 does.
TEST(StepChainSearch, DecimalStepsInEachNotationRow) {
  struct Case {
    const char* from;
    const char* to;
    // Written with a point here; the loop below puts in the mark of the row being checked.
    std::vector<std::string> lines;  // in the English row; empty: no chain
  };
  const Case cases[] = {
      {"2+3", "5", {}},
      {"1.5+2", "3.5", {}},
      {"1.5+2.25", "3.75", {}},
      {"1.5+2+0.25", "3.75", {"3.5+0.25", "3.75"}},
      {"2·1.5+1", "4", {"3+1", "4"}},
      {"0.5·3+2.25", "3.75", {"1.5+2.25", "3.75"}},
      {"1.5+2=x", "3.5=x", {}},
  };
  for (const Case& c : cases) {
    for (const char* row : {"en", "pt", "en-GB"}) {
      const notation::Notation& notation = *notation::Notation::row(row);
      const std::optional<Chain> chain = chain_in(line(c.from), line(c.to), "", notation);
      // A link without a line is recorded as a dash, so it shows as a mismatch instead of
      // shortening the list. With no chain the list stays empty, which is what the rows without
      // lines expect.
      std::vector<std::string> lines;
      if (chain)
        for (const Link& link : chain->links) lines.push_back(link.line.value_or("-"));
      std::vector<std::string> expected = c.lines;
      // The copy is edited in place, hence the references. The first byte of the mark is used, so
      // the mark must be one byte long: in pt, 3.5+0.25 becomes 3,5+0,25.
      for (std::string& l : expected)
        for (char& ch : l)
          if (ch == '.') ch = notation.decimal[0];
      EXPECT_EQ(lines, expected) << c.from << " to " << c.to << " in " << row;
    }
  }
}

struct Wrong {
  const char* from;
  const char* to;
  // The line written instead of to; the chain itself is built from the right step.
  const char* wrote;
  const char* marked;  // the marked chain, or "none" when failed answers no
};

// The link blamed is the one that made the term missing from the wrong line. In 2(x+3)-4 the
// target has 6 where 3 was written, so the part 2·3 gets kept false and wrote 3. The index counts
// from 0: in -(x-4) the distribute link is number 1, after minus-one.
TEST(StepChainSearch, TheFailingMoveOfAWrongStep) {
  // For (x+3)^2 with x^2+9 written, the missing 6x was collected from 3x+3x, so the blame goes
  // back to link 2, the products, and the collect link after it is cut off. Its two parts get no
  // wrote, as the line holds no term in their place.
  const Wrong cases[] = {
      // The square of a sum without its middle term: the products that the
      // collected middle term came from are where it went wrong.
      {"(x+3)^2", "x^2+6x+9", "x^2+9",
       R"j({"way":"expanded","rule":"square-sum","links":[{"does":"square","values":{},"parts":[],"line":"(x+3)(x+3)"},{"does":"each-term","values":{},"parts":[],"line":"x(x+3)+3(x+3)"},{"does":"products","values":{},"parts":[{"from":"x·x","to":"x^2","kept":true},{"from":"x·3","to":"3x","kept":false},{"from":"3·x","to":"3x","kept":false},{"from":"3·3","to":"9","kept":true}],"line":"x^2+3x+3x+9"}],"failed":2})j"},
      {"2(x+3)-4", "2x+6-4", "2x+3-4",
       R"j({"way":"expanded","rule":"distribute","links":[{"does":"distribute","values":{"by":"2"},"parts":[{"from":"2·x","to":"2x","kept":true},{"from":"2·3","to":"6","kept":false,"wrote":"3"}],"line":"2x+6-4"}],"failed":0})j"},
      {"-(x-4)", "-x+4", "-x-4",
       R"j({"way":"expanded","rule":"minus-bracket","links":[{"does":"minus-one","values":{},"parts":[],"line":"(-1)·(x-4)"},{"does":"distribute","values":{"by":"-1"},"parts":[{"from":"(-1)·x","to":"-x","kept":true},{"from":"(-1)·(-4)","to":"4","kept":false,"wrote":"-4"}],"line":"-x+4"}],"failed":1})j"},
      {"3x+2+5x+4", "8x+6", "8x+2",
       R"j({"way":"collected","rule":"like-terms","links":[{"does":"collect","values":{},"parts":[{"from":"3x+5x","to":"8x","kept":true},{"from":"2+4","to":"6","kept":false,"wrote":"2"}],"line":"8x+6"}],"failed":0})j"},
      {"2x+3=7", "2x=4", "2x=10",
       R"j({"way":"members","rule":"moved","links":[{"does":"subtract","values":{"term":"3"},"parts":[],"line":"2x+3-3=7-3"},{"does":"tidy","values":{},"parts":[{"from":"2x+3-3","to":"2x","kept":true},{"from":"7-3","to":"4","kept":false,"wrote":"10"}],"line":"2x=4"}],"failed":1})j"},
      {"5x+3-2", "5x+1", "-5x+1", "none"},  // 5x came from no move
      {"2x+3=7", "2x=4", "2x=4", "none"},   // nothing is missing
      {"2x+3=7", "2x=4", "2x<4", "none"},   // only the operator differs
      {"2x+3=7", "2x=4", "2x", "none"},     // one member against two
  };
  for (const Wrong& c : cases) {
    std::optional<Chain> chain = chain_in(line(c.from), line(c.to), "", pt());
    ASSERT_TRUE(chain) << c.from;
    // Taken before the call, because failed marks the chain in place.
    const std::string before = chain->json_text();
    const bool placed = failed(*chain, line(c.to), line(c.wrote));
    EXPECT_EQ(placed ? chain->json_text() : "none", c.marked) << c.from << " wrote " << c.wrote;
    if (!placed) {
      // An answer of no must leave no half-made marks behind, neither in the parts nor in the
      // index.
      EXPECT_EQ(chain->json_text(), before) << "unchanged: " << c.from;
    }
  }
}

}  // namespace
}  // namespace lumaro::steps
