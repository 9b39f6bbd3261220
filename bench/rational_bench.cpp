// Rational against raw GMP: what the 256-bit bounds and the error-carrying
// results cost on top of mpq_class, for operands of 64, 128 and 256 bits.
//
// Each Rational benchmark has a raw twin doing the same GMP work on the same
// operands; compare the pairs (BM_Rational*/N against BM_Mpq*/N, N the operand
// size in bits). The operands are fractions whose results stay within 256 bits,
// so both sides do the same arithmetic: at 64 and 128 bits independent random
// fractions; at 256 bits a sum over a shared denominator and products and
// quotients that cancel (a/b * b/c, a/b / a/c), as exact work often does.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "bench/support/main.hpp"
#include "core/numbers/rational.hpp"

namespace lumaro {
namespace {

constexpr std::size_t kPairs = 64;

mpz_class random_bits(gmp_randclass& random, unsigned long bits) {
  // The top bit set, so that the size is exactly `bits`.
  mpz_class z = random.get_z_bits(bits - 1);
  mpz_setbit(z.get_mpz_t(), bits - 1);
  return z;
}

mpq_class lowest_terms(const mpz_class& n, const mpz_class& d) {
  mpq_class q(n, d);
  q.canonicalize();
  return q;
}

struct Operands {
  std::array<mpq_class, kPairs> add_left, add_right, mul_left, mul_right, div_left, div_right;
  // Unreduced pairs for the normalising benchmarks.
  std::array<mpz_class, kPairs> numerators, denominators;
  std::array<std::string, kPairs> numerator_texts, denominator_texts;
};

// Fractions of exactly `bits` bits (before reduction) whose sums, products and
// quotients fit in 256 bits.
const Operands& operands(unsigned long bits) {
  static std::array<Operands, 3> made;
  static std::array<bool, 3> ready{};
  const std::size_t slot = bits == 64 ? 0 : bits == 128 ? 1 : 2;
  Operands& o = made[slot];
  if (ready[slot]) return o;
  gmp_randclass random(gmp_randinit_default);
  random.seed(static_cast<unsigned long>(bits));
  auto r = [&] { return random_bits(random, bits - 1); };
  for (std::size_t i = 0; i < kPairs; ++i) {
    if (bits < 256) {
      o.add_left[i] = lowest_terms(r(), r());
      o.add_right[i] = lowest_terms(r(), r());
      o.mul_left[i] = o.add_left[i];
      o.mul_right[i] = o.add_right[i];
      o.div_left[i] = o.add_left[i];
      o.div_right[i] = o.add_right[i];
    } else {
      const mpz_class a = r(), b = r(), c = r(), d = r();
      o.add_left[i] = lowest_terms(a, d);
      o.add_right[i] = lowest_terms(b, d);
      o.mul_left[i] = lowest_terms(a, b);
      o.mul_right[i] = lowest_terms(b, c);
      o.div_left[i] = lowest_terms(a, b);
      o.div_right[i] = lowest_terms(a, c);
    }
    // A common factor of `bits` / 2 bits to cancel, in parts of `bits` bits.
    const mpz_class common = random_bits(random, bits / 2);
    o.numerators[i] = random_bits(random, bits / 2) * common;
    o.denominators[i] = random_bits(random, bits / 2) * common;
    o.numerator_texts[i] = o.numerators[i].get_str();
    o.denominator_texts[i] = o.denominators[i].get_str();
  }
  ready[slot] = true;
  return o;
}

std::array<Rational, kPairs> bounded(const std::array<mpq_class, kPairs>& values) {
  std::array<Rational, kPairs> out;
  for (std::size_t i = 0; i < kPairs; ++i) out[i] = Rational::bounded(values[i]).value();
  return out;
}

using Op = core::Result<Rational> (Rational::*)(const Rational&) const;

template <Op op>
void rational_op(benchmark::State& state, const std::array<mpq_class, kPairs>& left,
                 const std::array<mpq_class, kPairs>& right) {
  const auto l = bounded(left);
  const auto r = bounded(right);
  std::size_t i = 0;
  for (auto _ : state) {
    auto result = (l[i].*op)(r[i]);
    if (!result) state.SkipWithError("refused");
    benchmark::DoNotOptimize(result);
    i = (i + 1) % kPairs;
  }
}

#define LUMARO_PAIR(Name, method, expression, left, right)                                           \
  void BM_Rational##Name(benchmark::State& state) {                                                  \
    const Operands& o = operands(static_cast<unsigned long>(state.range(0)));                        \
    rational_op<&Rational::method>(state, o.left, o.right);                                          \
  }                                                                                                  \
  void BM_Mpq##Name(benchmark::State& state) {                                                       \
    const Operands& o = operands(static_cast<unsigned long>(state.range(0)));                        \
    std::size_t i = 0;                                                                               \
    for (auto _ : state) {                                                                           \
      const mpq_class& a = o.left[i];                                                                \
      const mpq_class& b = o.right[i];                                                               \
      mpq_class result = expression;                                                                 \
      benchmark::DoNotOptimize(result);                                                              \
      i = (i + 1) % kPairs;                                                                          \
    }                                                                                                \
  }                                                                                                  \
  BENCHMARK(BM_Rational##Name)->Arg(64)->Arg(128)->Arg(256);                                         \
  BENCHMARK(BM_Mpq##Name)->Arg(64)->Arg(128)->Arg(256);

LUMARO_PAIR(Add, add, a + b, add_left, add_right)
LUMARO_PAIR(Mul, mul, a * b, mul_left, mul_right)
LUMARO_PAIR(Div, div, a / b, div_left, div_right)

#undef LUMARO_PAIR

// Normalising a computed fraction: an unreduced numerator and denominator to
// lowest terms, then (for Rational) admitted under the bound, the way engine
// code hands GMP results to Rational::bounded. Rational pays one GMP allocation
// more here: its value must live in a fresh mpq inside the returned result, and
// GMP's mpq_init always allocates a denominator limb.
void BM_RationalNormalise(benchmark::State& state) {
  const Operands& o = operands(static_cast<unsigned long>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    auto result = Rational::bounded(lowest_terms(o.numerators[i], o.denominators[i]));
    if (!result) state.SkipWithError("refused");
    benchmark::DoNotOptimize(result);
    i = (i + 1) % kPairs;
  }
}
void BM_MpqNormalise(benchmark::State& state) {
  const Operands& o = operands(static_cast<unsigned long>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    mpq_class q = lowest_terms(o.numerators[i], o.denominators[i]);
    benchmark::DoNotOptimize(q);
    i = (i + 1) % kPairs;
  }
}
BENCHMARK(BM_RationalNormalise)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK(BM_MpqNormalise)->Arg(64)->Arg(128)->Arg(256);

// Reading and normalising: the decimal texts of the same unreduced pairs. Rational
// also checks each text's shape and length before converting it.
void BM_RationalMake(benchmark::State& state) {
  const Operands& o = operands(static_cast<unsigned long>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    auto result = Rational::make(o.numerator_texts[i], o.denominator_texts[i]);
    if (!result) state.SkipWithError("refused");
    benchmark::DoNotOptimize(result);
    i = (i + 1) % kPairs;
  }
}
void BM_MpqMake(benchmark::State& state) {
  const Operands& o = operands(static_cast<unsigned long>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    mpq_class q;
    mpz_set_str(q.get_num_mpz_t(), o.numerator_texts[i].c_str(), 10);
    mpz_set_str(q.get_den_mpz_t(), o.denominator_texts[i].c_str(), 10);
    q.canonicalize();
    benchmark::DoNotOptimize(q);
    i = (i + 1) % kPairs;
  }
}
BENCHMARK(BM_RationalMake)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK(BM_MpqMake)->Arg(64)->Arg(128)->Arg(256);

}  // namespace
}  // namespace lumaro

int main(int argc, char** argv) {
  return lumaro::bench::run(argc, argv);
}
