/*
 * Checks a proof's shape in a single pass that stops at the first failure. The signature goes
 * first because premises and goal are validated against it, and the tree is entered last. The
 * recursive walk passes one record by reference, so counts and used ids and names build up over
 * the whole tree, not per block. The signature's symbols are put in that record beforehand, which
 * is how a local object that clashes with a symbol is caught.
 */
#include "core/logic/kernel/structure.hpp"

#include <string_view>
#include <variant>

#include "core/logic/syntax/validate.hpp"

namespace lumaro::logic::kernel {
namespace {

constexpr std::string_view kBlocksMessage = "Use at most 16 blocks and eight nesting levels.";

struct Structure {
  // Blocks and lines share this set, so a line cannot reuse a block's id either.
  std::set<std::string, std::less<>> entry_ids;
  std::set<std::string, std::less<>> taken_names;
  std::set<std::string, std::less<>> taken_ids;
  std::size_t block_count = 0;
  std::size_t line_count = 0;
};

bool shape_fits(const Block& block, bool is_root) {
  if ((block.kind == BlockKind::Root) != is_root) return false;
  const bool wants_assumption = block.kind == BlockKind::Assumption || block.kind == BlockKind::Existential;
  const bool wants_parameter = block.kind == BlockKind::Arbitrary || block.kind == BlockKind::Existential;
  // Comparing presence with need refuses a surplus part as well as a missing one: an Arbitrary
  // block that carries an assumption fails.
  return block.assumption.has_value() == wants_assumption && block.parameter.has_value() == wants_parameter;
}

// Each insert both tests and records, and nothing is removed when a block ends, so sibling blocks
// cannot share a name. A refusal may leave the sets partly updated; walk gives up at once, so they
// are not read again.
Status check_parameter(const Parameter& parameter, Structure& s) {
  const auto refuse = [] { return fail("parameter_not_fresh", "Give each local object a fresh name and identity."); };
  if (!syntax::identifier(parameter.displayName)) return refuse();
  if (!s.taken_names.insert(parameter.displayName).second) return refuse();
  if (!s.taken_ids.insert(parameter.id).second) return refuse();
  if (parameter.id.empty()) return refuse();
  return {};
}

Status walk(const Block& block, bool is_root, std::size_t depth, Structure& s) {
  // The root has depth 0, so a block at depth 8 passes and one at depth 9 is refused.
  if (depth > kMaxDepth) return fail("logic_limit", std::string(kBlocksMessage));
  if (!is_root && ++s.block_count > kMaxBlocks) return fail("logic_limit", std::string(kBlocksMessage));
  if (block.id.empty() || !s.entry_ids.insert(block.id).second)
    return fail("invalid_proof", "Proof entries need unique identities.");
  if (!shape_fits(block, is_root))
    return fail("invalid_block", "The block's assumption and local object must match its kind.");
  if (block.kind == BlockKind::Arbitrary || block.kind == BlockKind::Existential) {
    // The dereference relies on shape_fits having run first: it guarantees a parameter for these
    // two kinds.
    if (auto st = check_parameter(*block.parameter, s); !st) return st;
  }
  for (const Entry& entry : block.entries) {
    if (const auto* child = std::get_if<entry::BlockEntry>(&entry)) {
      if (auto st = walk(*child->block, false, depth + 1, s); !st) return st;
      continue;
    }
    const Line& line = std::get<entry::LineEntry>(entry).line;
    if (++s.line_count > kMaxLines) return fail("logic_limit", "The proof admits at most 100 lines.");
    if (line.id.empty() || !s.entry_ids.insert(line.id).second)
      return fail("invalid_proof", "A line cannot occur twice in the proof.");
  }
  return {};
}

}  // namespace

Status validate_proof_structure(const ProofInput& input) {
  if (auto st = syntax::validate_signature(input.signature); !st) return st;
  if (input.premises.size() > kMaxPremises) return fail("logic_limit", "An argument admits at most 16 root premises.");
  const syntax::ParameterIds none;
  for (const auto& [id, premise] : input.premises) {
    if (auto st = syntax::validate_formula(premise, input.signature, none); !st) return st;
  }
  if (input.goal) {
    if (auto st = syntax::validate_formula(*input.goal, input.signature, none); !st) return st;
  }
  Structure s;
  for (const syntax::Symbol& symbol : input.signature) {
    s.taken_names.insert(symbol.name);
    s.taken_ids.insert(symbol.id);
  }
  return walk(input.root, true, 0, s);
}

}  // namespace lumaro::logic::kernel
