// The slip messages in English: for each slip the native side names, its
// title, what the learner did (`fact`), the rule with this line's expressions
// (`rule`) and, for many, the rule in general form (`remind`).
import { expr, exprList, isMinus, say, tex } from "./parts.js";

const pick = (d, name) => (d && d[name] !== undefined ? d[name] : "");

export default {
  "minus-square": {
    title: "The sign before a power",
    fact: (d) => say`You calculated ${expr(`-${pick(d, "a")}^2`)} as if it were ${expr(`(-${pick(d, "a")})^2`)}.`,
    rule: (d) =>
      say`${expr(pick(d, "a") === "" ? "" : `-${d.a}^2`)} is ${expr(
        pick(d, "a") === "" ? "" : pick(d, "square") === "" ? `-(${d.a}^2)` : `-(${d.a}^2) = -${d.square}`,
      )}: the square applies only to ${expr(pick(d, "a"))}.`,
    remind: () => say`${tex("-a^2")} is ${tex("-(a^2)")}: the square applies only to ${tex("a")}, and the sign stays outside.`,
  },
  "add-first": {
    title: "Multiplication comes first",
    fact: (d) => say`You added ${expr(pick(d, "first"))} before multiplying by ${expr(pick(d, "by"))}.`,
    rule: (d) => say`Multiplication and division come before addition and subtraction: multiply by ${expr(pick(d, "by"))} first, then add.`,
    remind: () => say`${tex("a+b\\cdot c=a+(b\\cdot c)")}: multiplication and division come before addition and subtraction.`,
  },
  "fractions-across": {
    title: "Adding fractions",
    fact: (d) =>
      say`You ${isMinus(pick(d, "op")) ? "subtracted" : "added"} the numerators ${expr(pick(d, "numerators"))} and the denominators ${expr(pick(d, "denominators"))} straight across.`,
    rule: (d) =>
      say`Fractions are ${isMinus(pick(d, "op")) ? "subtracted" : "added"} over a common denominator: write both with the same denominator first, then ${isMinus(pick(d, "op")) ? "subtract" : "add"} only the numerators.`,
    remind: () => say`${tex("\\frac{a}{b}+\\frac{c}{d}=\\frac{ad+bc}{bd}")}: only numerators over a common denominator are added.`,
  },
  "exponents-multiplied": {
    title: "Multiplying powers",
    fact: (d) => say`You multiplied the exponents ${expr(pick(d, "m"))} and ${expr(pick(d, "n"))}.`,
    rule: (d) =>
      say`When powers of the same base are multiplied, the exponents are added: ${expr(pick(d, "m") === "" ? "" : `a^${d.m}·a^${d.n} = a^(${d.m}+${d.n})`)}.`,
    remind: () => say`${tex("a^m\\cdot a^n=a^{m+n}")}: with the same base, the exponents are added.`,
  },
  "minus-first-term": {
    title: "A minus before parentheses",
    fact: (d) => say`You changed the sign of ${expr(pick(d, "first"))} only, the first term inside the parentheses.`,
    rule: (d) => say`A minus before parentheses changes the sign of every term inside them, not only of ${expr(pick(d, "first"))}.`,
    remind: () => say`${tex("-(a+b)=-a-b")}: the minus changes the sign of every term inside the parentheses.`,
  },
  "moved-keeps-sign": {
    title: "Moving a term across",
    fact: (d) => say`You moved ${expr(pick(d, "term"))} to the other side and kept its sign.`,
    rule: (d) => say`A term that moves to the other side of the equals sign changes its sign: ${expr(pick(d, "term"))} arrives as its opposite.`,
    remind: () => say`${tex("a+b=c")} gives ${tex("a=c-b")}: a term that changes side changes its sign.`,
  },
  "one-member": {
    title: "Both sides",
    fact: (d) => say`You ${pick(d, "op") === "divide" ? "divided" : "multiplied"} only one side by ${expr(pick(d, "k"))}.`,
    rule: (d) => say`What you do to one side of an equation you do to the other: ${pick(d, "op") === "divide" ? "divide" : "multiply"} both sides by ${expr(pick(d, "k"))}.`,
    remind: () => say`${tex("\\frac{x}{2}=5")} gives ${tex("x=2\\cdot 5")}: what you do to one side of an equation you do to the other.`,
  },
  "proportion-in-line": {
    title: "Cross-multiplying",
    fact: (d) =>
      say`You multiplied straight across: ${expr(pick(d, "a") === "" ? "" : `(${d.a})·(${d.c}) = (${d.b})·(${d.d})`)}.`,
    rule: (d) =>
      say`In a proportion you multiply crosswise: ${expr(pick(d, "a") === "" ? "" : `(${d.a})·(${d.d}) = (${d.b})·(${d.c})`)}.`,
    remind: () => say`${tex("\\frac{a}{b}=\\frac{c}{d}")} gives ${tex("a\\cdot d=b\\cdot c")}: multiply crosswise.`,
  },
  "square-of-sum": {
    title: "The square of a sum",
    fact: (d) => say`You wrote ${expr(pick(d, "square"))} as ${expr(pick(d, "parts"))} and left out the middle term.`,
    rule: (d) => say`The square of a sum has a middle term: ${expr(pick(d, "square"))} is not ${expr(pick(d, "parts"))}.`,
    remind: () => say`${tex("(a+b)^2=a^2+2ab+b^2")}: do not forget the middle term.`,
  },
  "square-of-difference": {
    title: "The square of a difference",
    fact: (d) => say`You wrote ${expr(pick(d, "square"))} as ${expr(pick(d, "parts"))} and left out the middle term.`,
    rule: (d) => say`The square of a difference has a middle term, with a minus sign: ${expr(pick(d, "square"))} is not ${expr(pick(d, "parts"))}.`,
    remind: () => say`${tex("(a-b)^2=a^2-2ab+b^2")}: the middle term has a minus sign.`,
  },
  "difference-as-square": {
    title: "A difference of squares",
    fact: (d) => say`You wrote ${expr(pick(d, "difference"))} as ${expr(pick(d, "wrong"))}.`,
    rule: (d) => say`A difference of two squares is a product of a sum and a difference: ${expr(pick(d, "difference"))} is not a square.`,
    remind: () => say`${tex("a^2-b^2=(a+b)(a-b)")}.`,
  },
  "square-not-offset": {
    title: "Completing the square",
    fact: (d) => say`You completed the square without taking away ${expr(pick(d, "added"))}.`,
    rule: (d) => say`What you add to complete the square you also take away: ${expr(pick(d, "added"))} is added and subtracted.`,
  },
  "root-lost": {
    title: "Two square roots",
    fact: (d) => say`From ${expr(pick(d, "equation"))} you kept ${expr(pick(d, "kept"))} and lost ${expr(pick(d, "lost"))}.`,
    rule: (d) => say`A positive number has two square roots, one positive and one negative: ${expr(pick(d, "equation"))} has ${expr(pick(d, "kept"))} and ${expr(pick(d, "lost"))} as solutions.`,
    remind: () => say`${tex("x^2=k")}, with ${tex("k>0")}, gives ${tex("x=\\sqrt{k}\\lor x=-\\sqrt{k}")}.`,
  },
  "factor-signs": {
    title: "Signs in the factors",
    fact: (d) => say`Your factors have the wrong signs: the roots are ${expr(pick(d, "r1"))} and ${expr(pick(d, "r2"))}.`,
    rule: (d) => say`A root ${tex("r")} gives the factor ${tex("(x-r)")}: with the roots ${expr(pick(d, "r1"))} and ${expr(pick(d, "r2"))} the factors are ${expr(pick(d, "factors"))}.`,
  },
  "term-not-multiplied": {
    title: "Every term is multiplied",
    fact: (d) => say`You did not multiply ${expr(pick(d, "left"))} by ${expr(pick(d, "k"))}.`,
    rule: (d) =>
      pick(d, "form") === "bracket"
        ? say`The factor outside the parentheses multiplies every term inside: ${expr(pick(d, "left"))} is multiplied by ${expr(pick(d, "k"))} too.`
        : say`When you multiply both sides by ${expr(pick(d, "k"))}, every term is multiplied, ${expr(pick(d, "left"))} too.`,
    remind: () => say`${tex("k(a+b)=ka+kb")}: every term is multiplied.`,
  },
  "term-inside-fraction": {
    title: "Clearing a denominator",
    fact: (d) => say`You moved ${expr(pick(d, "term"))} out of the fraction without multiplying it by ${expr(pick(d, "d"))}.`,
    rule: (d) => say`To clear the denominator ${expr(pick(d, "d"))}, multiply both sides by it: the other side is multiplied by ${expr(pick(d, "d"))} before anything moves.`,
  },
  "one-term-divided": {
    title: "Dividing a sum",
    fact: (d) => say`You divided only ${expr(pick(d, "done"))} by ${expr(pick(d, "d"))}.`,
    rule: (d) => say`Dividing a sum divides every term: each term of the numerator is divided by ${expr(pick(d, "d"))}.`,
    remind: () => say`${tex("\\frac{a+b}{d}=\\frac{a}{d}+\\frac{b}{d}")}.`,
  },
  "term-cancelled": {
    title: "Canceling terms",
    fact: (d) => say`You canceled ${expr(pick(d, "term"))} above and below the fraction.`,
    rule: (d) => say`Only common factors cancel, never terms of a sum: ${expr(pick(d, "term"))} is a term, not a factor.`,
    remind: () => say`${tex("\\frac{a+b}{a+c}")} is not ${tex("\\frac{b}{c}")}: only factors cancel.`,
  },
  "minus-a-negative": {
    title: "Subtracting a negative",
    fact: (d) => say`You wrote ${expr(pick(d, "written"))} as ${expr(pick(d, "as"))}.`,
    rule: (d) => say`Subtracting a negative number is adding its opposite: the term becomes ${expr(pick(d, "b"))}.`,
    remind: () => say`${tex("a-(-b)=a+b")}.`,
  },
  "minus-times-minus": {
    title: "Minus times minus",
    fact: (d) =>
      say`You ${pick(d, "op") === "divide" ? "divided" : "multiplied"} ${expr(pick(d, "a"))} and ${expr(pick(d, "b"))} and gave the result a minus sign.`,
    rule: (d) =>
      say`Two negative numbers give a positive ${pick(d, "op") === "divide" ? "quotient" : "product"}: the result is ${expr(pick(d, "product"))}.`,
    remind: () => say`${tex("(-a)\\cdot(-b)=ab")} and ${tex("\\frac{-a}{-b}=\\frac{a}{b}")}.`,
  },
  "difference-reversed": {
    title: "Taking away a larger number",
    fact: (d) => say`You worked out ${expr(pick(d, "difference"))} as ${expr(pick(d, "reversed"))}.`,
    rule: (d) => say`Taking a larger number from a smaller one gives a negative result: ${expr(pick(d, "difference"))} is ${expr(pick(d, "value"))}.`,
    remind: () => say`When ${tex("a<b")}, ${tex("a-b")} is negative: ${tex("a-b=-(b-a)")}.`,
  },
  "coefficient-sign": {
    title: "The sign of the coefficient",
    fact: (d) => say`You divided by ${expr(pick(d, "coefficient"))} and left out its sign.`,
    rule: (d) => say`To find ${expr(pick(d, "unknown"))}, divide by the whole coefficient, sign included: ${expr(pick(d, "coefficient"))}.`,
    remind: () => say`${tex("-2x=8")} gives ${tex("x=\\frac{8}{-2}=-4")}: divide by the whole coefficient, sign included.`,
  },
  "quotient-reversed": {
    title: "Which number is divided",
    fact: (d) => say`In ${expr(pick(d, "equation"))} you divided the other way round and got ${expr(pick(d, "given"))}.`,
    rule: (d) => say`The number alone is divided by the coefficient of ${expr(pick(d, "unknown"))}: ${expr(pick(d, "unknown") === "" ? "" : `${d.unknown} = ${pick(d, "value")}`)}.`,
    remind: () => say`${tex("ax=b")} gives ${tex("x=\\frac{b}{a}")}, not ${tex("\\frac{a}{b}")}.`,
  },
  "coefficient-in-power": {
    title: "What the exponent applies to",
    fact: (d) => say`You raised ${expr(pick(d, "product"))} to the power, as if it were in parentheses.`,
    rule: (d) => say`The exponent applies only to ${expr(pick(d, "base"))}: in ${expr(pick(d, "power"))} the coefficient stays outside.`,
    remind: () => say`${tex("ax^n")} is ${tex("a\\cdot(x^n)")}, not ${tex("(ax)^n")}.`,
  },
  "part-not-raised": {
    title: "Raising every part",
    fact: (d) => say`You raised ${expr(pick(d, "raised"))} to the power and left ${expr(pick(d, "left"))} as it was.`,
    rule: (d) =>
      pick(d, "form") === "fraction"
        ? say`A power of a fraction raises numerator and denominator: ${expr(pick(d, "left"))} is raised too.`
        : say`A power of a product raises every factor: ${expr(pick(d, "left"))} is raised too.`,
    remind: () => say`${tex("(ab)^n=a^nb^n")} and ${tex("\\left(\\frac{a}{b}\\right)^n=\\frac{a^n}{b^n}")}.`,
  },
  "power-of-negative": {
    title: "A power of a negative number",
    fact: (d) => say`You gave ${expr(pick(d, "power"))} the wrong sign.`,
    rule: (d) =>
      pick(d, "parity") === "odd"
        ? say`An odd power of a negative number is negative: ${expr(pick(d, "power"))} keeps the minus sign.`
        : say`An even power of a negative number is positive: ${expr(pick(d, "power"))} has no minus sign.`,
    remind: () => say`${tex("(-a)^n")} is positive when ${tex("n")} is even and negative when ${tex("n")} is odd.`,
  },
  "unlike-terms": {
    title: "Unlike terms",
    fact: (d) => say`You added ${expr(pick(d, "first"))} and ${expr(pick(d, "second"))} into one term.`,
    rule: (d) => say`Only like terms are added: ${expr(pick(d, "first"))} and ${expr(pick(d, "second"))} have different powers of ${expr(pick(d, "unknown"))}, so they stay apart.`,
    remind: () => say`${tex("2x+x=3x")}, but ${tex("2x+3")} stays as it is: only terms with the same letters and the same powers are added.`,
  },
  "product-of-ends": {
    title: "Multiplying two binomials",
    fact: (d) => say`You multiplied only the first terms, ${expr(pick(d, "firsts"))}, and the last terms, ${expr(pick(d, "lasts"))}.`,
    rule: (d) => say`Each term of the first binomial multiplies each term of the second: four products, not only ${expr(pick(d, "firsts"))} and ${expr(pick(d, "lasts"))}.`,
    remind: () => say`${tex("(a+b)(c+d)=ac+ad+bc+bd")}.`,
  },
  "decimal-point": {
    title: "The decimal point in a product",
    fact: (d) => say`You put the decimal point of ${expr(pick(d, "factors"))} in the wrong place.`,
    rule: (d) => say`The product has as many decimal places as the factors together: ${pick(d, "places")}, so ${expr(pick(d, "factors"))} is ${expr(pick(d, "product"))}.`,
  },
  "square-by-its-ends": {
    title: "A perfect square",
    fact: (d) => say`You took ${expr(pick(d, "trinomial"))} for ${expr(pick(d, "square"))} from its first and last terms only.`,
    rule: (d) => say`${expr(pick(d, "square"))} is ${expr(pick(d, "expanded"))}: the middle term must be ${expr(pick(d, "middle"))}.`,
    remind: () => say`A trinomial is a perfect square only when its middle term is ${tex("2ab")}: ${tex("a^2+2ab+b^2=(a+b)^2")}.`,
  },
  "divided-by-unknown": {
    title: "Dividing by the unknown",
    fact: (d) => say`You left out the solution ${expr(pick(d, "lost"))}.`,
    rule: (d) => say`You don't divide by ${expr(pick(d, "unknown"))}, which may be 0. Factor ${expr(pick(d, "unknown"))} out: ${expr(pick(d, "factored"))}.`,
    remind: () => say`You don't divide by the unknown, which may be 0: that solution would be lost. Factor the unknown out.`,
  },
  "product-not-zero": {
    title: "A product equal to zero",
    fact: (d) => say`You set each factor to zero, but the product equals ${expr(pick(d, "k"))}.`,
    rule: (d) => say`Only a product equal to 0 gives one factor equal to 0. With ${expr(pick(d, "k"))}, expand, bring everything to one side and solve.`,
    remind: () => say`${tex("ab=0")} gives ${tex("a=0\\lor b=0")}; ${tex("ab=k")} with ${tex("k\\neq 0")} does not.`,
  },
  "minus-lost": {
    title: "A lost minus sign",
    fact: (d) => say`You dropped the minus sign of ${expr(pick(d, "term"))}.`,
    rule: (d) => say`The sign belongs to the term: ${expr(pick(d, "term"))} keeps its minus on the next line.`,
  },
  "exponents-divided": {
    title: "Dividing powers",
    fact: (d) => say`You divided the exponents ${expr(pick(d, "m"))} and ${expr(pick(d, "n"))}.`,
    rule: (d) => say`When powers of the same base are divided, the exponents are subtracted: ${expr(pick(d, "m") === "" ? "" : `a^${d.m} : a^${d.n} = a^(${d.m}-${d.n})`)}.`,
    remind: () => say`${tex("a^m:a^n=a^{m-n}")}.`,
  },
  "exponents-added": {
    title: "A power of a power",
    fact: (d) => say`You added the exponents ${expr(pick(d, "m"))} and ${expr(pick(d, "n"))}.`,
    rule: (d) => say`A power of a power multiplies the exponents: ${expr(pick(d, "m") === "" ? "" : `(a^${d.m})^${d.n} = a^(${d.m}·${d.n})`)}.`,
    remind: () => say`${tex("(a^m)^n=a^{m\\cdot n}")}.`,
  },
  "zero-power-zero": {
    title: "The zero exponent",
    fact: (d) => say`You wrote ${expr(pick(d, "power"))} as 0.`,
    rule: (d) => say`Any number other than 0 raised to 0 is 1: ${expr(pick(d, "power") === "" ? "" : `${d.power} = 1`)}.`,
    remind: () => say`${tex("a^0=1")} for ${tex("a\\neq 0")}.`,
  },
  "negative-power-negative": {
    title: "A negative exponent",
    fact: (d) => say`You made ${expr(pick(d, "power"))} a negative number.`,
    rule: (d) => say`A negative exponent gives the inverse, not a negative number: ${expr(pick(d, "power") === "" ? "" : `${d.power} = 1/${pick(d, "raised")}`)}.`,
    remind: () => say`${tex("a^{-n}=\\frac{1}{a^n}")}.`,
  },
  "square-not-rooted": {
    title: "Taking a factor out of a root",
    fact: (d) => say`You took ${expr(pick(d, "square"))} out of the root without taking its square root.`,
    rule: (d) => say`A square factor leaves the root as its square root: ${expr(pick(d, "square"))} comes out as ${expr(pick(d, "k"))}.`,
    remind: () => say`${tex("\\sqrt{k^2a}=k\\sqrt{a}")}.`,
  },
  "root-of-sum": {
    title: "The root of a sum",
    fact: (d) => say`You took the root of each term: ${expr(pick(d, "parts"))}.`,
    rule: () => say`The square root of a sum is not the sum of the roots: work out the sum first.`,
    remind: () => say`${tex("\\sqrt{a+b}")} is not ${tex("\\sqrt{a}+\\sqrt{b}")}.`,
  },
  "simplified-one-part": {
    title: "Simplifying a fraction",
    fact: (d) =>
      say`You divided only the ${pick(d, "part") === "denominator" ? "denominator" : "numerator"} of ${expr(pick(d, "fraction"))} by ${expr(pick(d, "g"))}.`,
    rule: (d) => say`Numerator and denominator are divided by the same number: ${expr(pick(d, "fraction"))} is ${expr(pick(d, "simplest"))}.`,
    remind: () => say`${tex("\\frac{a}{b}=\\frac{a:k}{b:k}")}: both parts by the same number.`,
  },
  "denominator-kept": {
    title: "Multiplying fractions",
    fact: (d) => say`You kept the denominator ${expr(pick(d, "b"))} instead of multiplying the denominators.`,
    rule: (d) => say`In a product of fractions the denominators are multiplied too: the denominator is ${expr(pick(d, "bb"))}.`,
    remind: () => say`${tex("\\frac{a}{b}\\cdot\\frac{c}{d}=\\frac{ac}{bd}")}.`,
  },
  "divisor-not-inverted": {
    title: "Dividing by a fraction",
    fact: (d) => say`You multiplied by ${expr(pick(d, "divisor"))} instead of by its inverse.`,
    rule: (d) => say`Dividing by a fraction is multiplying by its inverse: multiply by ${expr(pick(d, "inverse"))}.`,
    remind: () => say`${tex("\\frac{a}{b}:\\frac{c}{d}=\\frac{a}{b}\\cdot\\frac{d}{c}")}.`,
  },
  "sign-became-equals": {
    title: "Keeping the inequality sign",
    fact: (d) => say`You solved the inequality as an equation and wrote the sign ${expr(pick(d, "sign"))} as "=".`,
    rule: (d) => say`An inequality keeps its sign from line to line: the solution is ${expr(pick(d, "solved"))}.`,
    remind: () => say`An inequality is solved like an equation, but its sign stays on every line.`,
  },
  "sign-not-turned": {
    title: "Reversing the inequality",
    fact: (d) =>
      say`To isolate ${expr(pick(d, "letter"))}, you divided by ${expr(pick(d, "k"))}, a negative number, and the sign stayed ${expr(pick(d, "sign"))}.`,
    rule: (d) => say`When you multiply or divide both sides by a negative number, the sign reverses: ${expr(pick(d, "sign"))} becomes ${expr(pick(d, "turned"))}.`,
    remind: () => say`Multiplying or dividing both sides by a negative number reverses the sign: ${tex("<")} becomes ${tex(">")}.`,
  },
  "lcm-as-product": {
    title: "The least common multiple",
    fact: (d) => say`You took the product ${expr(pick(d, "product"))} of ${expr(pick(d, "a"))} and ${expr(pick(d, "b"))} as their least common multiple.`,
    rule: (d) => say`The product is a common multiple, but not always the least: the least common multiple of ${expr(pick(d, "a"))} and ${expr(pick(d, "b"))} is ${expr(pick(d, "lcm"))}.`,
  },
  "lcm-gcd-swapped": {
    title: "Divisor or multiple",
    fact: (d) =>
      pick(d, "asked") === "mdc"
        ? say`You were asked for the greatest common divisor of ${exprList(pick(d, "numbers"), " and ")} and gave the least common multiple, ${expr(pick(d, "given"))}.`
        : say`You were asked for the least common multiple of ${exprList(pick(d, "numbers"), " and ")} and gave the greatest common divisor, ${expr(pick(d, "given"))}.`,
    rule: (d) =>
      pick(d, "asked") === "mdc"
        ? say`The greatest common divisor divides every number, so it is at most the smallest: here it is ${expr(pick(d, "right"))}.`
        : say`The least common multiple is a multiple of every number, so it is at least the largest: here it is ${expr(pick(d, "right"))}.`,
  },
  "division-as-product": {
    title: "Dividing by a decimal",
    fact: (d) => say`You multiplied ${expr(pick(d, "dividend"))} by ${expr(pick(d, "divisor"))} instead of dividing.`,
    rule: (d) => say`Dividing by a number between 0 and 1 makes the result larger: ${expr(pick(d, "dividend") === "" ? "" : `${d.dividend} : ${pick(d, "divisor")}`)} is more than ${expr(pick(d, "dividend"))}.`,
  },
  "percent-as-whole": {
    title: "A percentage of a number",
    fact: (d) => say`You multiplied ${expr(pick(d, "percent"))} by ${expr(pick(d, "of"))} and did not divide by 100.`,
    rule: (d) => say`${expr(pick(d, "percent") === "" ? "" : `${d.percent}%`)} of ${expr(pick(d, "of"))} is ${expr(pick(d, "percent") === "" ? "" : `${d.percent}/100·${pick(d, "of")}`)}: percent means out of 100.`,
    remind: () => say`${tex("p\\%")} of ${tex("w")} is ${tex("\\frac{p}{100}\\cdot w")}.`,
  },
  "common-factor-left": {
    title: "Taking out a common factor",
    fact: (d) => say`You took ${expr(pick(d, "factor"))} out, but left ${expr(pick(d, "term"))} as it was inside the parentheses.`,
    rule: (d) => say`Every term inside the parentheses is divided by the factor taken out: ${expr(pick(d, "term"))} is divided by ${expr(pick(d, "factor"))} too.`,
    remind: () => say`${tex("ka+kb=k(a+b)")}: every term is divided by ${tex("k")}.`,
  },
  "negative-factor-signs": {
    title: "Taking out a negative factor",
    fact: (d) => say`You took ${expr(pick(d, "factor"))} out of ${expr(pick(d, "term"))} and kept the signs inside: ${expr(pick(d, "inside"))}.`,
    rule: (d) => say`Taking out a negative factor changes the sign of every term inside the parentheses.`,
  },
  "cube-by-its-ends": {
    title: "The cube of a sum",
    fact: (d) => say`You wrote ${expr(pick(d, "cube"))} as ${expr(pick(d, "ends"))}, the cubes of its terms only.`,
    rule: (d) => say`The cube of a sum has four terms: ${expr(pick(d, "cube"))} is not ${expr(pick(d, "ends"))}.`,
    remind: () => say`${tex("(a+b)^3=a^3+3a^2b+3ab^2+b^3")}.`,
  },
  "power-by-its-ends": {
    title: "A power of a sum",
    fact: (d) => say`You wrote ${expr(pick(d, "power"))} as ${expr(pick(d, "ends"))}, the powers of its terms only.`,
    rule: (d) => say`A power of a sum is not the sum of the powers: ${expr(pick(d, "power"))} has more terms than ${expr(pick(d, "ends"))}.`,
  },
  "power-exponent-kept": {
    title: "The derivative of a power",
    fact: (d) => say`In the derivative of ${expr(pick(d, "function"))} you kept the exponent: ${expr(pick(d, "wrong"))}.`,
    rule: () => say`The exponent comes down as a factor and goes down by one.`,
    remind: () => say`${tex("(x^n)'=n\\,x^{n-1}")}.`,
  },
  "power-coefficient-lost": {
    title: "The exponent as a factor",
    fact: (d) => say`In the derivative of ${expr(pick(d, "function"))} you lowered the exponent but did not bring it down: ${expr(pick(d, "wrong"))}.`,
    rule: () => say`The old exponent multiplies the power: it comes down as a factor.`,
    remind: () => say`${tex("(x^n)'=n\\,x^{n-1}")}.`,
  },
  "product-of-derivatives": {
    title: "The derivative of a product",
    fact: (d) => say`You derived ${expr(pick(d, "function"))} as the product of the derivatives: ${expr(pick(d, "wrong"))}.`,
    rule: () => say`The derivative of a product has two terms: each factor derived, times the other.`,
    remind: () => say`${tex("(uv)'=u'v+uv'")}.`,
  },
  "quotient-rule-order": {
    title: "The derivative of a quotient",
    fact: (d) => say`In the derivative of ${expr(pick(d, "function"))} you subtracted the terms in the wrong order: ${expr(pick(d, "wrong"))}.`,
    rule: () => say`The numerator's derivative comes first: the order of the subtraction matters.`,
    remind: () => say`${tex("\\left(\\frac{u}{v}\\right)'=\\frac{u'v-uv'}{v^2}")}.`,
  },
  "chain-factor-lost": {
    title: "The chain rule",
    fact: (d) => say`In the derivative of ${expr(pick(d, "function"))} you left out the derivative of the inside: ${expr(pick(d, "wrong"))}.`,
    rule: () => say`A function of a function is derived from outside in, times the derivative of the inside.`,
    remind: () => say`${tex("(f(g(x)))'=f'(g(x))\\cdot g'(x)")}.`,
  },
  "constant-kept": {
    title: "The derivative of a constant",
    fact: (d) => say`In the derivative of ${expr(pick(d, "function"))} you kept a constant: ${expr(pick(d, "wrong"))}.`,
    rule: () => say`A constant does not change, so its derivative is 0.`,
    remind: () => say`${tex("(k)'=0")}.`,
  },
  "remainder-dropped": {
    title: "Dividing with a remainder",
    fact: (d) => say`You wrote the quotient ${expr(pick(d, "quotient"))} and left out the remainder ${expr(pick(d, "remainder"))}.`,
    rule: (d) =>
      pick(d, "dividend") !== ""
        ? say`When the division is not exact, the remainder is written beside the quotient: ${expr(`${d.dividend} ÷ ${pick(d, "divisor")}`)} gives ${expr(pick(d, "quotient"))}, remainder ${expr(pick(d, "remainder"))}.`
        : say`When the division is not exact, the remainder is written over the divisor and added to the quotient: ${expr(pick(d, "quotient") === "" ? "" : `${d.quotient} + (${pick(d, "remainder")})/(${pick(d, "divisor")})`)}.`,
  },
  "quotient-zero": {
    title: "A zero in the quotient",
    fact: (d) => say`You wrote the quotient ${expr(pick(d, "written"))}, with a zero missing.`,
    rule: (d) =>
      pick(d, "small") !== ""
        ? say`When ${expr(pick(d, "small"))} is smaller than ${expr(pick(d, "divisor"))}, it goes 0 times: write 0 in the quotient. ${expr(pick(d, "dividend") === "" ? "" : `${d.dividend} ÷ ${pick(d, "divisor")}`)} gives ${expr(pick(d, "quotient"))}.`
        : say`Each figure brought down gives one figure of the quotient, 0 when it goes 0 times: ${expr(pick(d, "dividend") === "" ? "" : `${d.dividend} ÷ ${pick(d, "divisor")}`)} gives ${expr(pick(d, "quotient"))}.`,
  },
  "formula-minus-b": {
    title: "The −b of the formula",
    fact: (d) => say`You used ${expr(pick(d, "b"))} where the formula has ${tex("-b")}.`,
    rule: (d) => say`The formula begins with the opposite of ${tex("b")}: here ${expr(pick(d, "minus_b"))}.`,
    remind: () => say`${tex("x=\\frac{-b\\pm\\sqrt{b^2-4ac}}{2a}")}.`,
  },
  "discriminant-sign": {
    title: "The discriminant",
    fact: (d) => say`In ${tex("b^2-4ac")} you used the wrong sign of ${expr(pick(d, "product"))}.`,
    rule: (d) => say`Work out ${tex("4ac")} with the signs of ${tex("a")} and ${tex("c")}: the discriminant is ${expr(pick(d, "square"))} minus ${expr(pick(d, "product"))}.`,
  },
  "inside-for-outside": {
    title: "Inside or outside the roots",
    fact: (d) => say`You wrote ${expr(pick(d, "wrote"))}: the values ${pick(d, "written") === "outside" ? "outside" : "between"} the roots ${expr(pick(d, "r1"))} and ${expr(pick(d, "r2"))}.`,
    rule: (d) => say`Look at the sign of the parabola between and outside the roots: the solution is ${expr(pick(d, "solution"))}.`,
    remind: () => say`With ${tex("a>0")}, ${tex("ax^2+bx+c<0")} between the roots and ${tex(">0")} outside them.`,
  },
  "one-end-lost": {
    title: "Both parts of the solution",
    fact: (d) => say`You kept ${expr(pick(d, "kept"))} and lost ${expr(pick(d, "lost"))}.`,
    rule: (d) => say`The solution outside the roots has two parts: ${expr(pick(d, "solution"))}.`,
  },
  "excluded-kept": {
    title: "A value that is not allowed",
    fact: (d) => say`You kept ${expr(pick(d, "excluded"))} as a solution, but it makes ${expr(pick(d, "denominator"))} zero.`,
    rule: (d) => say`A value of ${expr(pick(d, "letter"))} that makes a denominator zero is not allowed: the solution is ${expr(pick(d, "solution"))}.`,
  },
  "absolute-one-case": {
    title: "Two cases of an absolute value",
    fact: (d) => say`You solved only the case ${expr(pick(d, "case"))} and left out ${expr(pick(d, "other"))}.`,
    rule: (d) => say`${tex("|A|=k")}, with ${expr(pick(d, "k") === "" ? "" : `${d.k} > 0`)}, gives two cases: the solution is ${expr(pick(d, "solution"))}.`,
    remind: () => say`${tex("|A|=k")}, with ${tex("k>0")}, gives ${tex("A=k\\lor A=-k")}.`,
  },
  "absolute-one-side": {
    title: "Both sides of an absolute value",
    fact: (d) => say`You kept ${expr(pick(d, "kept"))} and left out ${expr(pick(d, "other"))}.`,
    rule: (d) => say`An absolute value greater than a number gives two sides: the solution is ${expr(pick(d, "solution"))}.`,
  },
  "coordinates-swapped": {
    title: "The order of the coordinates",
    fact: (d) => say`You marked ${expr(pick(d, "marked"))}, with the coordinates swapped.`,
    rule: () => say`The first coordinate is ${tex("x")}, along the horizontal axis; the second is ${tex("y")}, along the vertical one.`,
  },
  "coordinate-sign": {
    title: "The sign of a coordinate",
    fact: (d) => say`You marked ${expr(pick(d, "asked"))} with the sign of ${expr(pick(d, "coordinate"))} changed.`,
    rule: () => say`Negative ${tex("x")} is to the left of the origin, negative ${tex("y")} below it.`,
  },
  "intercept-on-x": {
    title: "Where the line crosses",
    fact: (d) => say`You drew the line through ${expr(pick(d, "b"))} on the ${tex("x")} axis.`,
    rule: (d) => say`In ${tex("y=mx+b")}, ${tex("b")} is where the line crosses the ${tex("y")} axis: the point ${expr(pick(d, "b") === "" ? "" : `(0; ${d.b})`)}.`,
    remind: () => say`In ${tex("y=mx+b")}, the line crosses the ${tex("y")} axis at ${tex("(0, b)")}.`,
  },
  "slope-upside-down": {
    title: "Rise over run",
    fact: (d) => say`You took the slope as run over rise: ${expr(pick(d, "run"))} over ${expr(pick(d, "rise"))}.`,
    rule: (d) => say`The slope is the rise divided by the run: ${expr(pick(d, "m"))}.`,
    remind: () => say`${tex("m=\\frac{\\Delta y}{\\Delta x}")}.`,
  },
  "slope-sign": {
    title: "The sign of the slope",
    fact: (d) => say`You gave the slope of ${expr(pick(d, "line"))} the wrong sign: ${expr(pick(d, "wrong"))}.`,
    rule: (d) => say`A line that goes down from left to right has a negative slope, one that goes up a positive slope: here ${expr(pick(d, "m"))}.`,
  },
  "parabola-upside-down": {
    title: "Which way the parabola opens",
    fact: () => say`You drew the parabola opening the wrong way.`,
    rule: (d) => say`The sign of ${tex("a")} tells which way it opens: with ${expr(pick(d, "a") === "" ? "" : `a = ${d.a}`)} it opens ${String(pick(d, "a")).trim().match(/^[-−]/) ? "downwards" : "upwards"}.`,
    remind: () => say`With ${tex("a>0")} the parabola opens upwards; with ${tex("a<0")}, downwards.`,
  },
  "vertex-sign": {
    title: "The vertex",
    fact: (d) => say`You marked the vertex at ${expr(pick(d, "marked") || pick(d, "drawn"))}, with the sign of ${expr(pick(d, "axis"))} turned.`,
    rule: (d) => say`In ${tex("a(x-h)^2+k")} the vertex is ${tex("(h, k)")}: here ${expr(pick(d, "vertex"))}, not ${expr(pick(d, "wrong"))}.`,
  },
  "trig-swapped": {
    title: "Which ratio",
    fact: (d) => say`For the angle ${expr(pick(d, "angle"))} you used ${expr(pick(d, "other"))} where ${expr(pick(d, "function"))} was needed.`,
    rule: () => say`Sine is opposite over hypotenuse, cosine adjacent over hypotenuse, tangent opposite over adjacent.`,
    remind: () => say`${tex("\\sin\\alpha=\\frac{o}{h}")}, ${tex("\\cos\\alpha=\\frac{a}{h}")}, ${tex("\\tan\\alpha=\\frac{o}{a}")}.`,
  },
  "trig-value-swapped": {
    title: "A value from the table",
    fact: (d) => say`You gave ${expr(pick(d, "function"))} the value ${expr(pick(d, "wrong"))}, which belongs to ${expr(pick(d, "other"))}.`,
    rule: (d) => say`${expr(pick(d, "function") === "" ? "" : `${d.function} = ${pick(d, "value")}`)}.`,
  },
  "ratio-inverted": {
    title: "The ratio upside down",
    fact: (d) => say`You wrote the ratio as ${expr(pick(d, "wrong"))} instead of ${expr(pick(d, "ratio"))}.`,
    rule: (d) => say`${expr(pick(d, "function"))} is the ratio ${expr(pick(d, "ratio"))}: keep which side is on top.`,
  },
  "times-for-divide": {
    title: "Dividing by a ratio",
    fact: (d) => say`You multiplied ${expr(pick(d, "side"))} by ${expr(pick(d, "function"))} where you had to divide.`,
    rule: (d) => say`The unknown side is ${expr(pick(d, "side") === "" ? "" : `${d.side}/${pick(d, "function")}`)}: the side is divided by the ratio.`,
  },
  "angles-to-half-turn": {
    title: "The angles of a right triangle",
    fact: (d) => say`You took ${expr(pick(d, "angle"))} and the other acute angle to add up to ${tex("180^\\circ")}.`,
    rule: () => say`In a right triangle the two acute angles add up to ${tex("90^\\circ")}.`,
    remind: () => say`${tex("\\alpha+\\beta=90^\\circ")} in a right triangle.`,
  },
  "solution-lost": {
    title: "Two families of solutions",
    fact: (d) => say`You kept ${expr(pick(d, "kept"))} and lost ${expr(pick(d, "lost"))}.`,
    rule: (d) => say`${expr(pick(d, "function"))} takes each value twice in a turn: both families are solutions.`,
    remind: () => say`${tex("\\sin x=\\sin a")} gives ${tex("x=a+2k\\pi\\lor x=\\pi-a+2k\\pi")}.`,
  },
  "period-not-divided": {
    title: "Dividing the period",
    fact: (d) => say`You kept the period ${expr(pick(d, "period"))} without dividing it by ${expr(pick(d, "a"))}.`,
    rule: (d) => say`Isolating the unknown divides everything, the period too: ${expr(pick(d, "divided"))}.`,
    remind: () => say`${tex("ax=b+2k\\pi")} gives ${tex("x=\\frac{b}{a}+\\frac{2k\\pi}{a}")}.`,
  },
  "angle-swapped": {
    title: "Which angle",
    fact: (d) => say`You took ${expr(pick(d, "wrong"))} as the angle whose ${expr(pick(d, "function"))} is ${expr(pick(d, "value"))}.`,
    rule: (d) => say`${expr(pick(d, "wrong"))} is the angle of ${expr(pick(d, "other"))}; the angle you need is ${expr(pick(d, "angle"))}.`,
  },
  "substitution-sign": {
    title: "Substituting after a minus",
    fact: (d) => say`You put ${expr(pick(d, "value"))} in place of ${expr(pick(d, "letter"))} after a minus and changed the sign of its first term only: ${expr(pick(d, "wrong"))}.`,
    rule: (d) => say`Substitute in parentheses: the minus changes every sign, ${expr(pick(d, "right"))}.`,
    remind: () => say`Put a substituted expression in parentheses: ${tex("-(a+b)=-a-b")}.`,
  },
  "members-not-alike": {
    title: "Adding the equations",
    fact: (d) => say`You ${pick(d, "op") === "subtract" ? "subtracted" : "added"} ${expr(pick(d, "first"))} but kept ${expr(pick(d, "kept"))} on the other side.`,
    rule: (d) => say`${pick(d, "op") === "subtract" ? "Subtracting" : "Adding"} two equations works on both sides: the other side is ${expr(pick(d, "sum"))}.`,
    remind: () => say`${tex("a=b")} and ${tex("c=d")} give ${tex("a+c=b+d")}.`,
  },
};
