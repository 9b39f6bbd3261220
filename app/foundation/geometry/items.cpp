/*
 * Reads typed values out of the JSON meaning an item carries. The family tells which kind of line
 * it is and the payload holds its data; specification, measurement and objects build on these.
 * construction finds a version in the snapshot by its reference, and from_scalar converts an
 * expression tree node by node. Failures take two forms: invalid_request where the chosen record
 * or notation does not fit, invalid_data where JSON cannot be read as the type wanted.
 */
#include "app/foundation/geometry/items.hpp"

#include "app/foundation/records/connected/records.hpp"
#include "app/foundation/versions.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::geometry {
namespace {

using connected::invalid_data;
using connected::invalid_request;

// Dereferences the meaning without a test, so callers check it first, as the && in is_function and
// is_geometry does.
const json::Value& family_of(const Item& item) {
  return connected::member_or_null(*item.meaning, "family");
}

}  // namespace

const json::Value& function_family() {
  static const json::Value kFamily{{"id", "scalar-v1"}, {"version", 3u}};
  return kFamily;
}

const json::Value& geometry_family() {
  static const json::Value kFamily{{"id", "plane-geometry-v1"}, {"version", 1u}};
  return kFamily;
}

bool is_function(const Item& item) { return item.meaning && json::equal(family_of(item), function_family()); }

bool is_geometry(const Item& item) { return item.meaning && json::equal(family_of(item), geometry_family()); }

// The result is a reference, so it must not be held longer than the item it was read from.
const json::Value& payload_of(const Item& item) {
  static const json::Value kNull;
  if (!item.meaning) return kNull;
  return connected::member_or_null(*item.meaning, "payload");
}

app::Result<functions::FunctionSpec> specification(const Item& item) {
  if (!is_function(item)) return invalid_request("Choose a real function specification.");
  json::Result<functions::FunctionSpec> read = json::from_value<functions::FunctionSpec>(payload_of(item));
  if (!read) return invalid_data();
  return std::move(*read);
}

app::Result<std::optional<Measurement>> measurement(const Item& item) {
  // An item without a meaning is an error, while a payload without a measurement gives an empty
  // optional, so callers can tell the two apart.
  if (!item.meaning) return invalid_request("Interpret the function.");
  const json::Value* stored = connected::present(payload_of(item), "measurement");
  if (stored == nullptr) return std::optional<Measurement>();
  json::Result<Measurement> read = Measurement::from_value(*stored);
  if (!read) return invalid_data();
  return std::optional<Measurement>(std::move(*read));
}

app::Result<const Construction*> construction(const Snapshot& snapshot, const json::Value& payload) {
  // The member is chosen by its presence alone: a null "constructionRef" is still the value read,
  // with no return to the payload itself.
  const json::Value* named = &payload;
  if (payload.is_object()) {
    const auto found = payload.find("constructionRef");
    if (found != payload.end()) named = &*found;
  }
  json::Result<ConstructionRef> wanted = json::from_value<ConstructionRef>(*named);
  if (!wanted) return invalid_data();
  for (const Construction& candidate : snapshot.geometry.constructions) {
    // Both ids must match, so another version of the same construction is not taken in its place.
    if (candidate.construction_id == wanted->construction_id && candidate.id == wanted->version_id) return &candidate;
  }
  return invalid_request("Choose a recorded construction version.");
}

app::Result<std::vector<lumaro::geometry::Object>> objects(const Snapshot& snapshot, const Construction& construction) {
  std::vector<lumaro::geometry::Object> out;
  out.reserve(construction.members.size());
  for (const ItemRef& member : construction.members) {
    const json::Value request{{"item", json::to_value(member)}};
    const Item* item = LUMARO_TRY(item_for(snapshot, request));
    // The item's scope id must be this construction's id, which refuses an object belonging to
    // another construction. One bad member fails the whole list.
    if (!is_geometry(*item) || item->scope_id != construction.construction_id)
      return invalid_request("The construction contains an invalid member.");
    const json::Value& payload = payload_of(*item);
    const json::Value& label = connected::member_or_null(payload, "label");
    json::Result<lumaro::geometry::Constructor> constructor =
        lumaro::geometry::Constructor::read(connected::member_or_null(payload, "constructor"));
    if (!constructor) return invalid_data();
    out.push_back(lumaro::geometry::Object{
        item->item_id, label.is_string() ? label.get<std::string>() : item->authored_text, std::move(*constructor)});
  }
  return out;
}

app::Result<Expr> from_scalar(const scalar::Expr& expression) {
  using S = scalar::Expr;
  return std::visit(
      [](const auto& node) -> app::Result<Expr> {
        using N = std::decay_t<decltype(node)>;
        // N is the plain node type. Without the decay it would be a const reference, no comparison
        // here would match, and each node would end in the last refusal.
        if constexpr (std::is_same_v<N, S::Rational>) {
          return Expr(Expr::Rational{node.value});
        } else if constexpr (std::is_same_v<N, S::Symbol>) {
          return Expr::symbol(node.id);
        } else if constexpr (std::is_same_v<N, S::Negate>) {
          return Expr::negative(LUMARO_TRY(from_scalar(*node.value)));
        } else if constexpr (std::is_same_v<N, S::Add>) {
          // The terms are converted first, so an unreadable one returns its error before a sum is
          // begun. The fold runs from the left: a, b gives plus(plus(0, a), b), and an empty list
          // gives zero.
          std::vector<Expr> terms;
          terms.reserve(node.terms.size());
          for (const S& term : node.terms) terms.push_back(LUMARO_TRY(from_scalar(term)));
          Expr sum = Expr::zero();
          for (Expr& term : terms) sum = Expr::plus(std::move(sum), std::move(term));
          return sum;
        } else if constexpr (std::is_same_v<N, S::Multiply>) {
          std::vector<Expr> factors;
          factors.reserve(node.factors.size());
          for (const S& factor : node.factors) factors.push_back(LUMARO_TRY(from_scalar(factor)));
          // Starting from one makes an empty product 1.
          Expr product = Expr::one();
          for (Expr& factor : factors) product = Expr::times(std::move(product), std::move(factor));
          return product;
        } else if constexpr (std::is_same_v<N, S::Divide>) {
          Expr numerator = LUMARO_TRY(from_scalar(*node.numerator));
          Expr denominator = LUMARO_TRY(from_scalar(*node.denominator));
          return Expr::over(std::move(numerator), std::move(denominator));
        } else if constexpr (std::is_same_v<N, S::IntegerPower>) {
          return Expr::pow(LUMARO_TRY(from_scalar(*node.base)), node.exponent);
        } else if constexpr (std::is_same_v<N, S::Call>) {
          // The call is kept by name; whether a function of that name exists is not checked here.
          return Expr(Expr::FunctionCall{node.function, LUMARO_TRY(from_scalar(*node.argument))});
        } else if constexpr (std::is_same_v<N, S::Root>) {
          // A refusal deep in the tree passes up through each LUMARO_TRY, so a sum with one root
          // in it is refused as a whole.
          return invalid_request("A square root is read by the step checker only.");
        } else if constexpr (std::is_same_v<N, S::Common>) {
          return invalid_request("mmc and mdc are read by the step checker only.");
        } else if constexpr (std::is_same_v<N, S::Absolute>) {
          return invalid_request("An absolute value is read by the step checker only.");
        } else if constexpr (std::is_same_v<N, S::Trig>) {
          return invalid_request("A function of an angle is read by the step checker only.");
        } else {
          // Node kinds not named above end here, so a new kind is refused at run time instead of
          // failing to compile.
          return invalid_request("This notation is read by the step checker only.");
        }
      },
      static_cast<const S::Base&>(expression));
}

}  // namespace lumaro::foundation::geometry
