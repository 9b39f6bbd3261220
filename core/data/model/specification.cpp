// The member tables of the dataset description records, their reading defaults, and
// the validation rules in their order.
#include "core/data/model/specification.hpp"

#include <set>

#include "core/data/model/text.hpp"
#include "core/support/result.hpp"
#include "core/support/utf8.hpp"

namespace lumaro::data::model {
namespace {

// Each json_record table pairs JSON keys with struct members and says what an absent key reads as;
// Column's and Specification's tables reach the nested records through their members' types.
// Reading checks shape only, so Specification::validate must run on the result before its values
// are relied on. It tests the description's own members first, then hands each column to
// validate_column together with the columns before it. The first broken rule ends the check and
// supplies the message.
constexpr std::string_view kSchema = "invalid_data_schema";
// In the order of ColumnKind's enumerators; a new kind needs its name at the same position here.
constexpr std::string_view kColumnKinds[] = {"numeric", "categorical", "boolean", "text"};
// Contains the value of unspecified(), so a description read without "originKind" passes the
// origin test in validate.
constexpr std::string_view kOrigins[] = {"observed", "simulated", "unspecified", "authoredExample"};

constexpr std::size_t kMaxName = 512;
constexpr std::size_t kMaxQuestion = 4096;
constexpr std::size_t kMaxUnit = 4096;
constexpr std::size_t kMaxCollection = 8192;
constexpr std::size_t kMaxColumns = 32;
constexpr std::size_t kMaxIdentity = 128;
constexpr std::size_t kMaxLabel = 128;
constexpr std::size_t kMaxEntries = 256;
constexpr std::size_t kMaxToken = 4096;

// Every validation rule fails with the same code, so only the message tells one broken rule from
// another.
std::unexpected<MathError> broken(std::string_view message) {
  return std::unexpected(MathError{kSchema, std::string(message)});
}

// A member that is always written and whose absence reads as `reset`'s value
// (null and other JSON types are refused like any wrong type).
json::Field defaulted(json::Field field, void (*reset)(void*)) {
  // reset is a plain function pointer, so the lambdas passed here can capture nothing; they reach
  // the record through the void pointer, which they must cast to the type that owns the field.
  field.presence = json::Presence::Defaulted;
  field.reset = reset;
  return field;
}

// Counted in bytes and not trimmed, unlike the labels, which are counted in Unicode scalar values.
bool identity(std::string_view id) { return !id.empty() && id.size() <= kMaxIdentity; }

// Checks one column against its own rules and against the columns before it. Comparing with
// earlier ones alone still finds each repeated identity, because the later of two equal columns
// meets the other.
core::Result<void> validate_column(const Column& column, std::span<const Column> earlier) {
  bool repeated = false;
  for (const Column& other : earlier) repeated = repeated || other.id == column.id;
  const Interpretation& rules = column.interpretation;
  // Missing names fail as well as long ones: a name of white space alone trims to nothing. The cap
  // on levels is tested here, before the loop below puts them in a set.
  if (!identity(column.id) || repeated || trim(column.name).empty() || core::utf8_scalar_count(column.name) > kMaxLabel ||
      core::utf8_scalar_count(column.unitLabel) > kMaxLabel || column.categoryLevels.size() > kMaxEntries ||
      (rules.decimalMark != "." && rules.decimalMark != ","))
    return broken("Supply unique column identities, bounded labels and an explicit decimal mark.");

  // Views into the column's own strings, not copies; insert reports false in `second` for an
  // identity already there, which is how a duplicate is found.
  std::set<std::string_view> levels;
  for (const Level& level : column.categoryLevels) {
    if (!identity(level.id) || core::utf8_scalar_count(level.label) > kMaxLabel || !levels.insert(level.id).second)
      return broken("Category identities must be distinct.");
  }

  // Needs the complete set of levels, hence after the loop above. A column that declares no levels
  // can therefore have no category tokens.
  for (const auto& [token, level] : rules.categoryTokenMap)
    if (!levels.contains(level)) return broken("Token mappings must refer to declared meanings.");
  if (rules.missingTokens.size() > kMaxEntries || rules.categoryTokenMap.size() > kMaxEntries ||
      rules.booleanTokenMap.size() > kMaxEntries)
    return broken("Token mappings must refer to declared meanings.");

  // The limit is on bytes and covers the keys of both maps as well as the missing tokens; a token
  // of exactly 4096 bytes passes.
  bool long_token = false;
  for (const std::string& token : rules.missingTokens) long_token = long_token || token.size() > kMaxToken;
  for (const auto& [token, level] : rules.categoryTokenMap) long_token = long_token || token.size() > kMaxToken;
  for (const auto& [token, truth] : rules.booleanTokenMap) long_token = long_token || token.size() > kMaxToken;
  if (long_token) return broken("Keep tokens within 4096 bytes.");
  return {};
}

}  // namespace

std::span<const std::string_view> json_names(ColumnKind) { return kColumnKinds; }

// Used both as the member's initializer and as the reader's reset, so a record built in code and
// one read without the key hold the same value; the same goes for decimal().
std::string unspecified() { return "unspecified"; }
std::string decimal() { return "."; }

// The defaults are Interpretation's member initializers; changing one there also changes what a
// column without "interpretation" reads as.
Interpretation Interpretation::default_() { return Interpretation{}; }

const json::Record& Level::json_record() {
  static const json::Field fields[] = {json::field<&Level::id>("id"), json::field<&Level::label>("label")};
  static const json::Record record{"Level", fields, json::Unknown::Refuse};
  return record;
}

const json::Record& Interpretation::json_record() {
  using I = Interpretation;
  // An empty mark would be refused by validate_column, so decimalMark gets a reset to "." where
  // the other members simply start empty or false.
  static const json::Field fields[] = {
      json::field<&I::trimWhitespace>("trimWhitespace", json::Presence::Defaulted),
      defaulted(json::field<&I::decimalMark>("decimalMark"),
                [](void* r) { static_cast<I*>(r)->decimalMark = decimal(); }),
      json::field<&I::missingTokens>("missingTokens", json::Presence::Defaulted),
      json::field<&I::categoryTokenMap>("categoryTokenMap", json::Presence::Defaulted),
      // An interpretation object without the key has no boolean tokens.
      json::field<&I::booleanTokenMap>("booleanTokenMap", json::Presence::Defaulted)};
  static const json::Record record{"Interpretation", fields, json::Unknown::Refuse};
  return record;
}

const json::Record& Column::json_record() {
  // The reset puts in the whole default interpretation, so leaving the key out gives two boolean
  // tokens, while an empty object {} gives none.
  static const json::Field fields[] = {
      json::field<&Column::id>("id"),
      json::field<&Column::name>("name"),
      json::field<&Column::kind>("kind"),
      json::field<&Column::unitLabel>("unitLabel", json::Presence::Defaulted),
      json::field<&Column::categoryLevels>("categoryLevels", json::Presence::Defaulted),
      defaulted(json::field<&Column::interpretation>("interpretation"),
                [](void* r) { static_cast<Column*>(r)->interpretation = Interpretation::default_(); })};
  static const json::Record record{"Column", fields, json::Unknown::Refuse};
  return record;
}

const json::Record& Specification::json_record() {
  using S = Specification;
  static const json::Field fields[] = {
      json::field<&S::kind>("kind"),
      json::field<&S::name>("name"),
      json::field<&S::question>("question", json::Presence::Defaulted),
      json::field<&S::observationUnit>("observationUnit", json::Presence::Defaulted),
      json::field<&S::collectionDescription>("collectionDescription", json::Presence::Defaulted),
      defaulted(json::field<&S::originKind>("originKind"), [](void* r) { static_cast<S*>(r)->originKind = unspecified(); }),
      json::field<&S::columns>("columns")};
  static const json::Record record{"Specification", fields, json::Unknown::Refuse};
  return record;
}

core::Result<void> Specification::validate(const Specification& s) {
  // The name is trimmed only for the test of emptiness; its limit of 512 applies to the untrimmed
  // bytes.
  if (s.kind != "dataInvestigation" || trim(s.name).empty() || s.name.size() > kMaxName || s.columns.empty() ||
      s.columns.size() > kMaxColumns)
    return broken("Name this Data investigation and define 1\u201332 columns.");
  bool origin = false;
  for (const std::string_view known : kOrigins) origin = origin || s.originKind == known;
  if (!origin || s.observationUnit.size() > kMaxUnit || s.collectionDescription.size() > kMaxCollection ||
      s.question.size() > kMaxQuestion)
    return broken("Use bounded descriptions and a supported origin.");
  const std::span<const Column> columns(s.columns);
  // first(i) is the run of columns before column i, empty for the first; with at most 32 columns
  // this makes at most 496 comparisons of identities.
  for (std::size_t i = 0; i < columns.size(); ++i) LUMARO_CHECK(validate_column(columns[i], columns.first(i)));
  return {};
}

// The pointer leads into s.columns, so it lasts only while that vector lives unchanged. Table
// finds columns by address, so look them up in the same Specification the table was built from,
// not in an equal copy.
core::Result<const Column*> Specification::column(const Specification& s, std::string_view id) {
  for (const Column& column : s.columns)
    if (column.id == id) return &column;
  return std::unexpected(MathError{"missing_column", "Choose a column in this captured schema."});
}

// Reordering a field table or renaming a key changes these bytes, and with them any hash taken of
// the text.
std::string specification_text(const Specification& specification) { return json::to_text(specification); }

}  // namespace lumaro::data::model
