/*
 * Checks the embedded notation table, the strict reader of its JSON form and the lookups on the
 * rows. Expected rows are built by hand and compared whole with ROWS(), so a value changed in the
 * table has to change here too. The reader tests splice edits into one valid row, kRow, through
 * row_with and wrap the outcome with document before reading it. The lookup tests work on the
 * shared table, and some compare addresses to show that the table's own row is handed out, not a
 * copy.
 */
#include "core/notation/notation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"

namespace lumaro::notation {
namespace {

constexpr std::string_view kNarrowSpace = "\xE2\x80\xAF";  // U+202F

// ---- the embedded rows ---------------------------------------------------------

Notation expected_row(std::string id) {
  // The two English rows differ in one value, the cosecant name. An id other than en, en-GB, fr or
  // es ends up with the Portuguese values, so a new row needs its own branch unless it shares
  // them.
  const bool english = id == "en" || id == "en-GB";
  Notation n;
  n.id = id;
  if (english) {
    n.decimal = ".";
    n.thousands = ",";
    n.pointSeparator = ", ";
    n.interval = {"(", ")", ", "};
    // Filled by position, in the order the members of "functions" have in kRow. The entries are
    // plain texts, so two swapped names would still compile.
    n.functions = {"sin",    "cos",    "tan",    "cot", "sec", id == "en" ? "csc" : "cosec",
                   "arcsin", "arccos", "arctan", "lcm", "gcd"};
    n.truth = {"T", "F"};
    n.greek = {"alpha", "beta"};
    n.words = {"of", "remainder"};
    n.counting = {"C", "P"};
    return n;
  }
  n.decimal = ",";
  n.keys.of = "d";
  n.truth = {"V", "F"};
  if (id == "fr") {
    n.thousands = kNarrowSpace;
    n.pointSeparator = " ; ";
    // With "]" to open and "[" to close, an interval from 1 to 2 reads ]1 ; 2[ where the English
    // rows give (1, 2).
    n.interval = {"]", "[", " ; "};
    n.functions = {"sin", "cos", "tan", "cotan", "sec", "cosec", "arcsin", "arccos", "arctan", "ppcm", "pgcd"};
    n.greek = {"alpha", "beta"};
    n.words = {"de", "reste"};
    n.counting = {"C", "A"};
    return n;
  }
  // Spanish and Portuguese share all but three values.
  n.thousands = id == "es" ? std::string(".") : std::string(kNarrowSpace);
  n.pointSeparator = "; ";
  n.interval = {"]", "[", ", "};
  n.functions = {"sen",
                 "cos",
                 "tg",
                 "cotg",
                 "sec",
                 "cosec",
                 "arcsen",
                 "arccos",
                 "arctg",
                 id == "es" ? "mcm" : "mmc",
                 id == "es" ? "mcd" : "mdc"};
  n.greek = {"alfa", "beta"};
  n.words = {"de", "resto"};
  // Combinations first, then arrangements. The expected COUNT_LETTERS further down follow from
  // these letters, so the two have to change together.
  n.counting = {"C", id == "es" ? "V" : "A"};
  return n;
}

TEST(NotationTable, HoldsTheFiveRowsInIdOrder) {
  std::vector<std::string> ids;
  // The row's own id takes part in the comparison, so a row stored under the wrong key fails even
  // if its texts are right. The keys are collected in iteration order, where "en" precedes "en-GB"
  // because a prefix sorts first.
  for (const auto& [id, row] : ROWS()) {
    ids.push_back(id);
    EXPECT_EQ(row, expected_row(id)) << id;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"en", "en-GB", "es", "fr", "pt"}));
  EXPECT_EQ(FILE().source, "pt");
  EXPECT_FALSE(FILE().about.empty());
  // FILE keeps its rows without ids.
  EXPECT_EQ(FILE().rows.at("fr").id, "");
}

TEST(NotationTable, ThousandsOfPortugueseAndFrenchIsTheNarrowNoBreakSpace) {
  for (const char* id : {"pt", "fr"}) {
    const std::string& thousands = ROWS().at(id).thousands;
    EXPECT_EQ(thousands, "\u202F") << id;
    EXPECT_NE(thousands, " ") << id;
  }
}

TEST(NotationTable, ACopyIsEqualAndIndependent) {
  const Notation& row = Notation::portuguese();
  Notation copy = row;
  EXPECT_EQ(copy, row);
  // Different data pointers show that the copy owns its characters. If the fields were views or
  // shared buffers, the equality above would still hold, but the pointers would match.
  EXPECT_NE(copy.functions.arcsine.data(), row.functions.arcsine.data());
  copy.functions.arcsine = "asin";
  EXPECT_EQ(row.functions.arcsine, "arcsen");
}

// ---- the reader ----------------------------------------------------------------

// A document with one row, "xx", whose text is `row`.
std::string document(std::string_view row, std::string_view head = R"("source": "xx", "about": "a", )") {
  // The head has to end in a comma because "rows" follows it directly. With {} as the row, the
  // default head gives {"source": "xx", "about": "a", "rows": {"xx": {}}}.
  return "{" + std::string(head) + R"("rows": {"xx": )" + std::string(row) + "}}";
}

// The delimiter j is needed because the value ")" puts a quote right after a parenthesis, which
// would end a plain raw string. row_with searches for exact substrings, so a change of spacing
// here breaks the edits made by the tests.
constexpr std::string_view kRow = R"j({"decimal": ".", "thousands": ",", "pointSeparator": ", ",
    "interval": {"open": "(", "close": ")", "separator": ", "},
    "functions": {"sine": "sin", "cosine": "cos", "tangent": "tan", "cotangent": "cot", "secant": "sec",
      "cosecant": "csc", "arcsine": "arcsin", "arccosine": "arccos", "arctangent": "arctan",
      "lcm": "lcm", "gcd": "gcd"},
    "truth": {"true": "T", "false": "F"}, "greek": {"alpha": "alpha", "beta": "beta"},
    "words": {"of": "of", "remainder": "remainder"}, "keys": {},
    "counting": {"combinations": "C", "arrangements": "P"}})j";

// The valid row kRow with `replace` substituted for `find` (which must occur).
std::string row_with(std::string_view find, std::string_view replace) {
  std::string row(kRow);
  const std::size_t at = row.find(find);
  // This check records the failure without stopping, so the guard below is needed:
  // std::string::replace throws when given npos as position. The row then comes back unedited.
  EXPECT_NE(at, std::string::npos) << find;
  if (at != std::string::npos) row.replace(at, find.size(), replace);
  return row;
}

TEST(NotationReader, AcceptsRowsInAnyMemberOrderAndTrailingWhitespace) {
  const std::string text =
      document(row_with(R"("truth": {"true": "T", "false": "F"})", R"("truth": {"false": "F", "true": "T"})"),
               R"("about": "a", "source": "xx", )") +
      " \t\r\n";
  const auto file = File::read(text);
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_EQ(file->rows.at("xx").truth.true_, "T");
  EXPECT_EQ(file->rows.at("xx").id, "");
}

TEST(NotationReader, KeysOfAbsentNullOrText) {
  struct Case {
    std::string_view keys;
    std::optional<std::string> of;
  };
  // An absent "of" and an explicit null give the same empty optional, so they can't be told apart
  // after reading. Null is not accepted for "keys" itself, as the refusals below show.
  for (const Case& c :
       std::vector<Case>{{"{}", std::nullopt}, {R"({"of": null})", std::nullopt}, {R"({"of": "d"})", "d"}}) {
    const auto file = File::read(document(row_with(R"("keys": {})", R"("keys": )" + std::string(c.keys))));
    ASSERT_TRUE(file) << c.keys << ": " << file.error().message;
    EXPECT_EQ(file->rows.at("xx").keys.of, c.of) << c.keys;
  }
}

TEST(NotationReader, ARepeatedRowIdKeepsTheLaterRow) {
  // The rows differ in their decimal mark, so the result shows which one was kept. Row ids are map
  // keys, where a repeat replaces the earlier entry; a repeated member name inside a row is
  // refused instead.
  const std::string first = row_with(R"("decimal": ".")", R"("decimal": ",")");
  const std::string text =
      R"({"source": "xx", "about": "a", "rows": {"xx": )" + first + R"(, "xx": )" + std::string(kRow) + "}}";
  const auto file = File::read(text);
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_EQ(file->rows.size(), 1U);
  EXPECT_EQ(file->rows.at("xx").decimal, ".");
}

TEST(NotationReader, RefusesAnythingButTheDocument) {
  const std::string row = std::string(kRow);
  // The edited rows and heads depart from a readable document in one place, so an unexpected
  // acceptance points to the rule that failed. A repeated key is refused even when its values
  // agree, as with "decimal" given twice as ".".
  const std::vector<std::string> texts = {
      document(row, R"("source": "xx", )"),                                            // no "about"
      document(row, R"("source": "xx", "about": "a", "extra": 1, )"),                  // unknown top-level key
      document(row, R"("source": "xx", "about": "a", "about": "b", )"),                // repeated top-level key
      document(row, R"("source": 1, "about": "a", )"),                                 // a number for a text
      document(row_with(R"("pointSeparator")", R"("pointseparator")")),                // key in another letter case
      document(row_with(R"("decimal": ".",)", R"("decimal": ".", "comma": ",",)")),    // unknown row key
      document(row_with(R"("decimal": ".",)", R"("decimal": ".", "decimal": ".",)")),  // repeated row key
      document(row_with(R"("decimal": ".",)", "")),                                    // missing row key
      document(row_with(R"(, "gcd": "gcd")", "")),                                     // Functions without gcd
      document(row_with(R"("beta": "beta")", R"("beta": "beta", "beta": "beta")")),    // repeated nested key
      document(row_with(R"("true": "T")", R"("true": true)")),                         // a boolean leaf
      document(row_with(R"("keys": {})", R"("keys": {"of": 1})")),                     // a number for "of"
      document(row_with(R"("keys": {})", R"("keys": {"on": "d"})")),                   // unknown key in Keys
      document(row_with(R"("keys": {})", R"("keys": null)")),                          // null for a record
      document(row_with(R"j({"open": "(", "close": ")", "separator": ", "})j",
                        R"j(["(", ")", ", "])j")),  // an array for a record
      R"({"source": "xx", "about": "a", "rows": []})",
      document(row) + " x",  // text after the document
      "[]",
      "",
  };
  for (const std::string& text : texts) EXPECT_FALSE(File::read(text)) << text;
}

TEST(NotationReader, ABuildFaultNamesTheFileAndTheFault) {
  // load throws where read returns the error in its result. Getting past the call means nothing
  // was thrown, hence the explicit failure after it.
  try {
    File::load(document(row_with(R"("pointSeparator")", R"("pointseparator")")));
    ADD_FAILURE() << "a faulty table loaded";
  } catch (const std::logic_error& e) {
    const std::string_view message = e.what();
    EXPECT_TRUE(message.starts_with("src/shared/notation.json holds the notation's rows: ")) << message;
    EXPECT_NE(message.find("pointseparator"), std::string_view::npos) << message;
  }
}

// ---- lookups -------------------------------------------------------------------

TEST(NotationLookup, OfFallsBackToPortuguese) {
  EXPECT_EQ(&Notation::of(), &ROWS().at("pt"));
  // Codes have to match exactly, in letter case and region: "en-US" gives the Portuguese row, not
  // "en", and "en-gb" is not taken for "en-GB".
  for (const char* code : {"", "EN", "en-US", "de", "pt-BR", "en-gb"})
    EXPECT_EQ(&Notation::of(code), &ROWS().at("pt")) << code;
  for (const char* code : {"en", "en-GB", "es", "fr", "pt"}) {
    EXPECT_EQ(&Notation::of(code), &ROWS().at(code)) << code;
    EXPECT_EQ(Notation::of(std::optional<std::string>(code)).id, code);
    EXPECT_EQ(Notation::row(code), &ROWS().at(code)) << code;
  }
  // Unlike of, row has no fallback: an unknown code yields a null pointer, which a caller has to
  // check before using it.
  EXPECT_EQ(Notation::row("en-US"), nullptr);
  EXPECT_EQ(Notation::row(""), nullptr);
  EXPECT_EQ(&Notation::portuguese(), &ROWS().at("pt"));
  EXPECT_EQ(&Notation::source(), &ROWS().at("pt"));
}

TEST(NotationLookup, FunctionNamedInAnyRow) {
  using enum FunctionKind;
  // Names are found whatever row they come from: "mcm" from the Spanish row and "mmc" from the
  // Portuguese one both give Lcm. The whole name has to match, so "sinh" is not read as "sin" with
  // a rest.
  const std::vector<std::pair<std::string_view, std::optional<FunctionKind>>> cases = {
      {"sen", Sine},          {"sin", Sine},          {"cos", Cosine},
      {"tg", Tangent},        {"tan", Tangent},       {"cot", Cotangent},
      {"cotan", Cotangent},   {"cotg", Cotangent},    {"sec", Secant},
      {"csc", Cosecant},      {"cosec", Cosecant},    {"arcsen", Arcsine},
      {"arcsin", Arcsine},    {"arccos", Arccosine},  {"arctg", Arctangent},
      {"arctan", Arctangent}, {"lcm", Lcm},           {"ppcm", Lcm},
      {"mcm", Lcm},           {"mmc", Lcm},           {"gcd", Gcd},
      {"pgcd", Gcd},          {"mcd", Gcd},           {"mdc", Gcd},
      {"Sen", std::nullopt},  {"sinh", std::nullopt}, {"cossec", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(Notation::function_named(name), kind) << name;
}

TEST(NotationLookup, CountLettersAndKinds) {
  using enum CountKind;
  // Five rows supply ten letters, which collapse to four: C is common to the rows, A comes from fr
  // and pt, P from the English rows and V from es. The list is in letter order.
  EXPECT_EQ(COUNT_LETTERS(),
            (std::vector<std::pair<char32_t, CountKind>>{
                {U'A', Arrangements}, {U'C', Combinations}, {U'P', Arrangements}, {U'V', Arrangements}}));
  const std::vector<std::pair<char32_t, std::optional<CountKind>>> cases = {
      {U'C', Combinations}, {U'A', Arrangements}, {U'P', Arrangements},  {U'V', Arrangements},
      {U'c', std::nullopt}, {U'N', std::nullopt}, {U'\0', std::nullopt},
  };
  // Printed as a number because C++20 deletes the output of char32_t to a narrow stream.
  for (const auto& [letter, kind] : cases) EXPECT_EQ(Notation::count_kind(letter), kind) << static_cast<int>(letter);
}

TEST(NotationLookup, WordsOfAllRows) {
  EXPECT_EQ(OF_WORDS(), (std::vector<std::string>{"de", "of"}));
  EXPECT_EQ(REMAINDER_WORDS(), (std::vector<std::string>{"remainder", "reste", "resto"}));
}

TEST(NotationLookup, TruthOfInTheGivenRow) {
  struct Case {
    const char* row;
    std::string_view word;
    std::optional<bool> truth;
  };
  // The chosen row alone decides: "T" is true in en and unknown in pt. An optional holding false
  // still has a value, so "false" and "not a truth word" are separate answers that callers have to
  // keep apart.
  const std::vector<Case> cases = {
      {"pt", "V", true},         {"pt", "F", false},       {"pt", "T", std::nullopt}, {"pt", "v", std::nullopt},
      {"en", "T", true},         {"en", "F", false},       {"en", "V", std::nullopt}, {"en", "t", std::nullopt},
      {"fr", "v", std::nullopt}, {"es", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Notation::of(c.row).truth_of(c.word), c.truth) << c.row << " " << c.word;
}

TEST(NotationLookup, NumberReplacesTheFirstPoint) {
  struct Case {
    const char* row;
    std::string_view text;
    std::string_view written;
  };
  // The text is edited, not parsed as a number: "x.y" becomes "x,y", and in "1.2.3" the second
  // point stays. The English mark is itself a point, so that text comes out as it went in.
  const std::vector<Case> cases = {
      {"pt", "3.25", "3,25"}, {"pt", "1.2.3", "1,2.3"}, {"pt", "7", "7"},         {"pt", "-.5", "-,5"},
      {"pt", "x.y", "x,y"},   {"en", "3.25", "3.25"},   {"es", "0.125", "0,125"}, {"pt", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Notation::of(c.row).number(c.text), c.written) << c.row << " " << c.text;
}

TEST(NotationLookup, LatexRewritesContentNotation) {
  struct Case {
    const char* row;
    std::string_view text;
    std::string_view written;
  };
  // The input uses Portuguese names and {,} as decimal mark. A translated name becomes a LaTeX
  // command where one exists, such as \sin or \gcd, and otherwise stays in \operatorname, as lcm
  // and cotan do. Names match whole, so senh is left alone. A bare comma is no decimal mark:
  // (1{,}5, 2{,}25) becomes (1.5, 2.25).
  const std::vector<Case> cases = {
      {"pt", R"(\operatorname{cos})", R"(\operatorname{cos})"},
      {"pt", "2{,}5", "2{,}5"},
      {"pt", R"(\operatorname{sen}\left(x\right))", R"(\operatorname{sen}\left(x\right))"},
      {"en", R"(\operatorname{sen}\left(x\right)+2{,}5)", R"(\sin\left(x\right)+2.5)"},
      {"en", R"(\operatorname{mmc})", R"(\operatorname{lcm})"},
      {"en", R"(\operatorname{mdc})", R"(\gcd)"},
      {"en", R"(\operatorname{cosec})", R"(\csc)"},
      {"en", R"(\operatorname{tg})", R"(\tan)"},
      {"en", R"(\operatorname{cotg}+\operatorname{arcsen}+\operatorname{arctg})", R"(\cot+\arcsin+\arctan)"},
      {"en", R"(\operatorname{sen}^2 x+\operatorname{sen} y)", R"(\sin^2 x+\sin y)"},
      {"en", R"(\cos x; (1{,}5, 2{,}25))", R"(\cos x; (1.5, 2.25))"},
      {"en", R"(\operatorname{senh})", R"(\operatorname{senh})"},
      {"en-GB", R"(\operatorname{cosec})", R"(\operatorname{cosec})"},
      {"en-GB", "2{,}5", "2.5"},
      {"es", R"(\operatorname{cos}\left(x\right))", R"(\cos\left(x\right))"},
      {"es", R"(\operatorname{sen})", R"(\operatorname{sen})"},
      {"es", R"(\operatorname{mmc})", R"(\operatorname{mcm})"},
      {"es", "2{,}5", "2{,}5"},
      {"fr", R"(\operatorname{cotg})", R"(\operatorname{cotan})"},
      {"fr", R"(\operatorname{mdc})", R"(\operatorname{pgcd})"},
      {"fr", R"(\operatorname{sec})", R"(\sec)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Notation::of(c.row).latex(c.text), c.written) << c.row << " " << c.text;
}

}  // namespace
}  // namespace lumaro::notation
