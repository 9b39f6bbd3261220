/*
 * Hands the script to run_peer_script(), whose shell looks node up in PATH.
 */
#include "bench/support/node.hpp"

#include "bench/support/peer.hpp"

namespace lumaro::bench {

std::optional<json::Value> run_node(std::string_view script, const json::Value& input) {
  return run_peer_script("node", script, input);
}

}  // namespace lumaro::bench
