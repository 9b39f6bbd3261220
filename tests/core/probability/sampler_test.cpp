// The trial sampler against vectors computed with Python's hashlib and
// fractions (tests/core/probability/python_sampler.py), and its edge cases.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include <string>
#include <vector>

#include "core/probability/engine.hpp"
#include "core/probability/trials.hpp"
#include "tests/core/probability/support.hpp"
#include "tests/support/cases.hpp"

namespace lumaro::probability::sampler_tests {
namespace {

using testing::expect_failure;
using testing::J;
using trials::BigUint;

// Checks the sampler from the bottom up against a table of stored vectors: seed digits, hash
// blocks, integers read from a byte stream, ticket tables and finally whole draws. The table is
// loaded on first use and then shared as a constant. Tests of draws follow one path: build an
// engine, take the mass of the condition, prepare a plan, then draw by seed and trial index. One
// budget goes through those steps, and several tests read its counter to check the cost as well as
// the result.
const json::Value& vectors() {
  static const json::Value table = test::case_table("probability_sampler_python.json");
  return table;
}

std::string hex(const trials::Block& block) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : block) {
    // High half first, so the byte 0x9a becomes "9a" and 0x0f keeps its leading zero. The digests
    // in the table are compared as text.
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Number of bytes needed to hold any value below the bound: 1 for 256, since the largest value is
// 255, and 2 for 257.
std::size_t width(const BigUint& bound) {
  // Needed on its own because mpz_sizeinbase gives 1 for zero, which would claim a byte for a
  // bound of 1.
  if (bound <= 1) return 0;
  const BigUint top = bound - 1;
  return (mpz_sizeinbase(top.get_mpz_t(), 2) + 7) / 8;
}

TEST(ProbabilitySampler, SeedsAreThirtyTwoLowercaseDigits) {
  const auto seed = trials::seed("0f9a3c5e7b1d2f4a6c8e0b1d3f5a7c9e");
  ASSERT_TRUE(seed.has_value());
  EXPECT_EQ((*seed)[0], 0x0f);
  EXPECT_EQ((*seed)[1], 0x9a);
  EXPECT_EQ((*seed)[15], 0x9e);
  // One digit short, one too many, uppercase, a letter past f, and empty.
  for (const char* text : {"0f9a3c5e7b1d2f4a6c8e0b1d3f5a7c9", "0f9a3c5e7b1d2f4a6c8e0b1d3f5a7c9e0",
                           "0F9A3C5E7B1D2F4A6C8E0B1D3F5A7C9E", "0f9a3c5e7b1d2f4a6c8e0b1d3f5a7c9g", ""})
    expect_failure(trials::seed(text), "invalid_probability", "Use 32 lowercase hexadecimal seed digits.");
}

TEST(ProbabilitySampler, BlocksMatchHashlib) {
  for (const json::Value& v : vectors()["blocks"]) {
    const trials::Seed seed = *trials::seed(v["seed"].get<std::string>());
    // Stream and counter are stored as text, so that the full unsigned 64-bit range survives the
    // JSON table.
    const std::uint64_t stream = std::stoull(v["stream"].get<std::string>());
    const std::uint64_t counter = std::stoull(v["counter"].get<std::string>());
    EXPECT_EQ(hex(trials::block(seed, stream, counter)), v["digest"]) << json::write(v);
  }
  // The 33rd byte of a stream is the first of block 1.
  const trials::Seed seed = *trials::seed(vectors()["blocks"][0]["seed"].get<std::string>());
  trials::Stream stream(seed, 0);
  // The 32 bytes use up block 0. The next block is computed only when another byte is asked for,
  // hence one block before the 33rd byte and two after it.
  for (int i = 0; i < 32; ++i) stream.byte();
  EXPECT_EQ(stream.blocks(), 1u);
  EXPECT_EQ(stream.byte(), trials::block(seed, 0, 1)[0]);
  EXPECT_EQ(stream.blocks(), 2u);
}

TEST(ProbabilitySampler, UniformIntegersMatchHashlibWithTheirCharges) {
  // Without this check an empty table would let the loop pass without testing anything.
  ASSERT_FALSE(vectors()["integers"].empty());
  for (const json::Value& v : vectors()["integers"]) {
    SCOPED_TRACE(json::write(v));
    const trials::Seed seed = *trials::seed(v["seed"].get<std::string>());
    const BigUint bound(v["bound"].get<std::string>());
    trials::Stream stream(seed, v["stream"].get<std::uint64_t>());
    auto budget = testing::frozen_budget();
    // The values come one after another from a single stream, so one wrong or extra byte would
    // upset the values after it too.
    for (const json::Value& expected : v["values"]) {
      auto drawn = stream.integer(bound, budget);
      ASSERT_TRUE(drawn.has_value());
      EXPECT_EQ(drawn->get_str(), expected.get<std::string>());
    }
    // Bytes of rejected attempts count as well, so the total shows whether the sampler retried
    // exactly as often as the table says.
    EXPECT_EQ(stream.consumed(), v["bytes"].get<std::uint64_t>());
    // k + 1 integer operations per attempt; nothing at all for a bound of 1.
    EXPECT_EQ(budget.integer_visits, v["attempts"].get<std::uint64_t>() * (width(bound) + (bound > 1 ? 1 : 0)));
  }
}

TEST(ProbabilitySampler, AnExhaustedBudgetReadsNoBytes) {
  const trials::Seed seed = *trials::seed("0123456789abcdef0123456789abcdef");
  trials::Stream stream(seed, 3);
  auto budget = testing::budget();
  // One operation is left and an attempt for a bound of 6 costs two. The charge is refused before
  // the stream is touched, so a failed draw leaves the stream where it was.
  budget.integer_visits = algebra::Budget::kVisitLimit - 1;
  expect_failure(stream.integer(BigUint(6), budget), "computation_limit",
                 "Integer calculation reached one million operations.");
  EXPECT_EQ(stream.consumed(), 0u);
  auto canceled = testing::canceled_budget();
  expect_failure(stream.integer(BigUint(257), canceled), "canceled", "The calculation was canceled.");
  EXPECT_EQ(stream.consumed(), 0u);
  auto one = testing::canceled_budget();
  // Zero is the only value below 1. It needs neither bytes nor a charge, so even a canceled budget
  // returns it.
  EXPECT_EQ(*stream.integer(BigUint(1), one), 0);
}

TEST(ProbabilitySampler, TicketTablesMatchFractions) {
  for (const json::Value& v : vectors()["tickets"]) {
    std::vector<Rational> masses;
    for (const json::Value& m : v["masses"]) {
      const std::string text = m.get<std::string>();
      // Masses are written as "1/3" or as a plain integer. Without a slash find returns npos,
      // substr then takes the whole text, and the denominator is 1.
      const std::size_t slash = text.find('/');
      masses.push_back(*Rational::make(text.substr(0, slash), slash == std::string::npos ? "1" : text.substr(slash + 1)));
    }
    auto table = trials::tickets(masses);
    ASSERT_TRUE(table.has_value());
    std::vector<std::string> bounds;
    for (const BigUint& b : table->bounds) bounds.push_back(b.get_str());
    EXPECT_EQ(json::Value(bounds), v["bounds"]) << json::write(v);
    EXPECT_EQ(table->total.get_str(), v["total"].get<std::string>());
  }
  // The greatest common divisor with zero is the other number, whichever side the zero is on.
  EXPECT_EQ(trials::gcd(BigUint(12), BigUint(0)), 12);
  EXPECT_EQ(trials::gcd(BigUint(0), BigUint(9)), 9);
  EXPECT_EQ(trials::gcd(BigUint(84), BigUint(36)), 12);
  EXPECT_TRUE(trials::tickets({})->bounds.empty());
}

TEST(ProbabilitySampler, TicketArithmeticStaysWithin512Bits) {
  // Three coprime denominators of about 200 bits: the common one passes 512.
  const std::string a = mpz_class(mpz_class(1) << 200).get_str();
  // A power of two and an odd number share no factor, and neither do two odd numbers 2 apart. The
  // common denominator is therefore the full product, about 2^600.
  const std::string b = mpz_class((mpz_class(1) << 200) + 1).get_str();
  const std::string c = mpz_class((mpz_class(1) << 200) + 3).get_str();  // odd; 2 apart from b
  std::vector<Rational> wide{*Rational::make("1", a), *Rational::make("1", b), *Rational::make("1", c)};
  expect_failure(trials::tickets(wide), "computation_limit", "Sampling tickets exceed 512-bit scratch arithmetic.");
  // Two 256-bit numerators over two coprime 256-bit denominators: the common
  // denominator fits, the ticket total does not.
  const mpz_class d1 = (mpz_class(1) << 256) - 189, d2 = (mpz_class(1) << 256) - 357;
  // Both masses are slightly above 1. The product d1 * d2 stays below 2^512, but the total n1 * d2
  // + n2 * d1 is close to 2^513.
  const mpz_class n1 = (mpz_class(1) << 256) - 1, n2 = (mpz_class(1) << 256) - 3;
  std::vector<Rational> heavy{*Rational::make(n1.get_str(), d1.get_str()), *Rational::make(n2.get_str(), d2.get_str())};
  expect_failure(trials::tickets(heavy), "computation_limit", "Sampling ticket total exceeds 512 bits.");
}

// The engine and the conditioning event of a model for the sampler.
struct Prepared {
  // Declared before the engine that is built from them, so the specification and the values are
  // destroyed after it.
  model::Specification spec;
  json::Value values;
  // Optional because the engine can be built only once the two members above are filled.
  std::optional<engine::Engine> engine;
  model::EventExpr given;
  Rational mass;
};

std::unique_ptr<Prepared> prepared(const json::Value& m, const json::Value& values, const json::Value& given,
                                   algebra::Budget& budget) {
  // Allocated on the heap so that the members keep their addresses when the pointer is returned.
  // The engine is built from these members and not from the function's arguments.
  auto p = std::make_unique<Prepared>();
  p->spec = testing::read(m);
  p->values = values;
  p->engine.emplace(*engine::Engine::new_(p->spec, p->values, budget));
  const json::Value* expression = &given;
  // A null condition means the whole space. Both branches are wrapped in the same result type,
  // which the conditional operator requires.
  auto read = given.is_null() ? core::Result<model::EventExpr>(model::EventExpr::Whole{})
                              : core::Result<model::EventExpr>(*model::read_event_expr(*expression));
  p->given = *read;
  p->mass = *p->engine->event_mass(p->given, budget);
  return p;
}

// Only the number of masses is used here. Their texts go in through probability_values, which must
// be given a list of the same length so that inputs w0, w1 and so on are all set.
json::Value probabilities(std::vector<std::string> masses) {
  json::Value m = testing::atoms_model(static_cast<int>(masses.size()));
  json::Value entries = json::Value::array();
  for (std::size_t i = 0; i < masses.size(); ++i)
    entries.push_back({{"outcome", testing::atom(std::string(1, static_cast<char>('a' + i)))}, {"inputId", "w" + std::to_string(i)}});
  m["law"] = {{"kind", "probabilities"}, {"entries", entries}};
  return m;
}

json::Value probability_values(std::vector<std::string> masses) {
  json::Value values = json::Value::object();
  for (std::size_t i = 0; i < masses.size(); ++i) values["w" + std::to_string(i)] = {{"status", "exact"}, {"value", masses[i]}};
  return values;
}

TEST(ProbabilitySampler, DrawsMatchHashlibByRankAndByTicket) {
  for (const json::Value& v : vectors()["draws"]) {
    SCOPED_TRACE(json::write(v["law"]) + " " + v["seed"].get<std::string>());
    auto budget = testing::frozen_budget();
    std::unique_ptr<Prepared> p;
    if (v["law"] == "rank") {
      const int n = v["size"].get<int>();
      // n outcomes in rank order: ordered pairs of dice for 36, atoms otherwise.
      const json::Value m = n == 36 ? testing::counting_model("[" + testing::named_pool(6) + "]", testing::draw("d", 2, true, true))
                                    : testing::atoms_model(n);
      p = prepared(m, json::Value::object(), json::Value(), budget);
    } else {
      std::vector<std::string> masses;
      for (const json::Value& mass : v["masses"]) masses.push_back(mass.get<std::string>());
      p = prepared(probabilities(masses), probability_values(masses), json::Value(), budget);
    }
    auto plan = trials::prepare(*p->engine, p->given, p->mass, trials::kRunLimit, budget);
    ASSERT_TRUE(plan.has_value()) << plan.error().message;
    EXPECT_EQ(plan->by_rank, v["law"] == "rank");
    const trials::Seed seed = *trials::seed(v["seed"].get<std::string>());
    std::uint64_t index = v["start"].get<std::uint64_t>();
    for (const json::Value& expected : v["indices"]) {
      // The index moves on inside the call, so the failure message below subtracts one to name the
      // trial that was drawn.
      auto outcome = trials::draw(*p->engine, *plan, seed, index++, budget);
      ASSERT_TRUE(outcome.has_value() && outcome->has_value());
      // The table stores the position of the outcome. The engine turns it into the outcome itself,
      // which is then compared with the draw.
      const auto row = p->engine->row(BigUint(expected.get<unsigned long>()), budget);
      EXPECT_TRUE(json::equal(**outcome, **row)) << index - 1;
    }
  }
}

TEST(ProbabilitySampler, PreparationKeepsThePositiveMassesOfTheCondition) {
  auto budget = testing::frozen_budget();
  // Four equally likely atoms conditioned on {a, b}: two tickets.
  const json::Value ab = J(R"({"kind":"outcomes","keys":[{"kind":"atom","id":"a"},{"kind":"atom","id":"b"}]})");
  auto four = prepared(testing::atoms_model(4), json::Value::object(), ab, budget);
  auto plan = *trials::prepare(*four->engine, four->given, four->mass, trials::kRunLimit, budget);
  EXPECT_FALSE(plan.by_rank);
  ASSERT_EQ(plan.outcomes.size(), 2u);
  // Masses in a plan are relative to the condition: (1/4) / (1/2) = 1/2 for each of the two atoms.
  EXPECT_EQ(plan.masses[0], *Rational::make("1", "2"));
  EXPECT_EQ(plan.total, 2);
  // Zero masses get no tickets; a single eligible outcome is drawn without reading the stream.
  auto single = prepared(probabilities({"0", "1", "0"}), probability_values({"0", "1", "0"}), json::Value(), budget);
  auto one = *trials::prepare(*single->engine, single->given, single->mass, trials::kRunLimit, budget);
  ASSERT_EQ(one.outcomes.size(), 1u);
  EXPECT_EQ(one.total, 1);
  // Twenty draws must leave this counter unchanged. With a single ticket the bound is 1, which
  // costs nothing.
  const std::uint64_t before = budget.integer_visits;
  for (std::uint64_t i = 0; i < 20; ++i)
    EXPECT_TRUE(json::equal(**trials::draw(*single->engine, one, *trials::seed(std::string(32, 'a')), i, budget),
                            testing::atom("b")));
  EXPECT_EQ(budget.integer_visits, before);
  // A uniform law over a filtered space draws by ticket.
  const json::Value filtered = testing::counting_model(
      "[" + testing::named_pool(3) + "]",
      R"({"kind":"constrained","id":"c","base":)" + testing::draw("d", 2, true, true) +
          R"(,"predicate":{"kind":"positionIs","position":0,"member":{"poolId":"p","memberId":"p1"}}})");
  auto constrained = prepared(filtered, json::Value::object(), json::Value(), budget);
  auto by_ticket = *trials::prepare(*constrained->engine, constrained->given, constrained->mass, trials::kRunLimit, budget);
  EXPECT_FALSE(by_ticket.by_rank);
  // Nine ordered pairs from three members, of which three have p1 in first position.
  EXPECT_EQ(by_ticket.outcomes.size(), 3u);
}

TEST(ProbabilitySampler, PreparationHoldsAtMost4096Outcomes) {
  // Twelve and thirteen coin tosses, conditioned on an event that holds everywhere.
  const json::Value always = J(R"({"kind":"not","term":{"kind":"empty"}})");
  for (const int tosses : {12, 13}) {
    auto budget = testing::frozen_budget();
    auto p = prepared(testing::counting_model("[" + testing::named_pool(2) + "]", testing::draw("d", tosses, true, true)),
                      json::Value::object(), always, budget);
    // Two members and n tosses give 2^n outcomes: 4,096 for 12, which just fits, and 8,192 for 13,
    // which does not.
    auto plan = trials::prepare(*p->engine, p->given, p->mass, trials::kReconstructionLimit, budget);
    if (tosses == 12) {
      ASSERT_TRUE(plan.has_value()) << plan.error().message;
      EXPECT_EQ(plan->total, 4096);
    } else {
      expect_failure(plan, "sampling_preparation_limit", "Sampling preparation reached its bound.");
    }
  }
}

}  // namespace
}  // namespace lumaro::probability::sampler_tests
