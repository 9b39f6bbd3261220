#include "bench/support/options.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace lumaro::bench {

std::optional<std::string_view> take_option(int& argc, char** argv, std::string_view prefix) {
  std::optional<std::string_view> value;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view given(argv[i]);
    // "--rounds=" takes a value; "--peer-only" is the whole argument.
    if (prefix.ends_with('=') ? given.starts_with(prefix) : given == prefix)
      value = given.substr(prefix.size());
    else
      argv[kept++] = argv[i];
  }
  if (kept < argc) argv[kept] = nullptr;
  argc = std::min(argc, kept);
  return value;
}

Options take_options(int& argc, char** argv, int rounds) {
  Options out{rounds};
  if (const auto given = take_option(argc, argv, "--rounds=")) out.rounds = std::max(1, std::atoi(std::string(*given).c_str()));
  out.peer_only = take_option(argc, argv, "--peer-only").has_value();
  out.engine_only = take_option(argc, argv, "--engine-only").has_value();
  return out;
}

int run_parts(const Options& given, const std::function<void()>& cases,
              const std::function<bool(int rounds)>& side_by_side) {
  if (!given.peer_only && cases) cases();
  if (given.engine_only || !side_by_side) return 0;
  return side_by_side(given.rounds) ? 0 : 1;
}

}  // namespace lumaro::bench
