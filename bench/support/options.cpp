/*
 * Takes the shared options out of argv, checks their values and picks the program's parts by them.
 * take_options() makes one pass of take_option() for each option, so a later pass sees what the
 * earlier ones left, and run_parts() acts on the finished Options.
 */
#include "bench/support/options.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace lumaro::bench {

std::vector<std::string_view> take_option(int& argc, char** argv, std::string_view prefix) {
  std::vector<std::string_view> values;
  // Slot 0, the program's name, stays. kept is the next free slot and never passes i, so moving an
  // argument down overwrites none still to be read.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view given(argv[i]);
    // "--rounds=" takes a value; "--peer-only" is the whole argument.
    if (prefix.ends_with('=') ? given.starts_with(prefix) : given == prefix)
      values.push_back(given.substr(prefix.size()));
    else
      argv[kept++] = argv[i];
  }
  if (kept < argc) argv[kept] = nullptr;
  // With an argc of 0, kept is still 1, so the smaller one holds.
  argc = std::min(argc, kept);
  return values;
}

std::optional<long long> positive_count(std::string_view text, long long most) {
  // from_chars alone would take a leading "-" and stop at the first non-digit.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits too many for a long long come back as an error; "0" fails the lower bound, and "151"
  // fails a most of 150.
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > most) return std::nullopt;
  return value;
}

std::expected<Options, std::string> take_options(int& argc, char** argv, int rounds) {
  Options out{rounds};
  for (const std::string_view given : take_option(argc, argv, "--rounds=")) {
    const auto count = positive_count(given, std::numeric_limits<int>::max());
    if (!count) return std::unexpected("--rounds=" + std::string(given) + ": the rounds must be a positive count");
    // The cast loses nothing, since the count was capped at int's largest value.
    out.rounds = static_cast<int>(*count);
  }
  for (const std::string_view given : take_option(argc, argv, "--models=")) {
    const auto count = positive_count(given, kMostModels);
    if (!count)
      return std::unexpected("--models=" + std::string(given) + ": the models must be a positive count, at most " +
                             std::to_string(kMostModels) + " (probability_bench's models)");
    out.models = static_cast<std::size_t>(*count);
  }
  out.peer_only = !take_option(argc, argv, "--peer-only").empty();
  out.engine_only = !take_option(argc, argv, "--engine-only").empty();
  if (out.peer_only && out.engine_only)
    return std::unexpected(std::string("--peer-only and --engine-only together would run nothing: give one"));
  return out;
}

int run_parts(const Options& given, const std::function<void()>& cases,
              const std::function<bool(const Options& given)>& side_by_side) {
  if (!given.peer_only && cases) cases();
  // A program without a side-by-side part answers 0 even under --peer-only, having run neither
  // part.
  if (given.engine_only || !side_by_side) return 0;
  return side_by_side(given) ? 0 : 1;
}

}  // namespace lumaro::bench
