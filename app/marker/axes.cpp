/*
 * Judges a vertical line against x = -b/(2a) for the parabola found above it. The formula is built
 * as text from the parabola's coefficients and weighed by the engine against the learner's
 * reading. With no parabola, or no usable comparison, the answer is false and the mark stays
 * untouched. A wrong line gets a witness and, if its value is the vertex's abscissa with the sign
 * changed, a slip.
 */
#include "app/marker/axes.hpp"

#include "app/marker/parabolas.hpp"
#include "app/marker/pieces.hpp"
#include "core/drawing/equations.hpp"
#include "core/reading/characters.hpp"

namespace lumaro::service::marker {
namespace {

// The value a learner's line «x = c» gives the axis: the text after its first
// "=", every minus sign written "-".
std::string axis_value(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return "";
  const std::string_view value = marking::trim(text.substr(equals + 1));
  std::string out;
  for (std::size_t at = 0; at < value.size();) {
    // The typographic minus takes several bytes in UTF-8, so it is skipped by its full length;
    // other text is copied byte by byte. "x = −2" gives "-2".
    if (value.substr(at).starts_with("\u2212")) {
      out += '-';
      at += std::string_view("\u2212").size();
    } else {
      out += value[at++];
    }
  }
  return out;
}

// The axis drawn through the vertex's mirror image: the abscissa with its
// sign changed.
std::optional<json::Value> axis_sign_slip(std::string_view text, const drawing::Quadratic& quadratic) {
  const std::optional<Vertex> vertex = drawing::vertex_of(quadratic);
  if (!vertex) return std::nullopt;
  // The values are compared as text. For x² - 4x + 1 the vertex lies at 2, so "x = -2" matches,
  // while "x = -4/2" gives no slip.
  const std::string mirrored = plain(vertex->x.neg());
  const std::string written = axis_value(text);
  if (written != mirrored) return std::nullopt;
  json::Value slip = json::Value::object();
  slip["kind"] = "vertex-sign";
  slip["values"] = json::Value{{"axis", "x=" + written}};
  slip["right"] = nullptr;
  return slip;
}

}  // namespace

Task<app::Result<bool>> judge_axis(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                   const Claims& claims, std::size_t line, std::string reading,
                                   std::optional<std::string> problem_plain) {
  const std::optional<ParabolaAbove> parabola =
      parabola_above(lines, claims, *engine.notation, std::move(problem_plain));
  if (!parabola) co_return false;
  const drawing::Quadratic& quadratic = parabola->quadratic;
  // The brackets keep the signs right for negative coefficients: x² - 4x + 1 gives
  // "x=-(-4)/(2·(1))", which is x = 2.
  std::string expected =
      "x=-(" + plain(quadratic.b) + ")/(2\u00b7(" + plain(quadratic.a) + "))";
  Task<app::Result<std::optional<Weighed>>> weighing =
      against_formula(engine, std::move(expected), reading, line, lines[line].text);
  app::Result<std::optional<Weighed>> weighed = co_await weighing;
  if (!weighed) co_return std::unexpected(std::move(weighed.error()));
  if (!*weighed) co_return false;
  const Reply& reply = (*weighed)->reply;

  Mark& mark = marks[line];
  mark.thread = parabola->thread;
  mark.formula = formula_of("axis", parabola->line, quadratic);
  if (reply.outcome == "established") {
    mark.verdict = Verdict::Ok;
    co_return true;
  }
  // Every outcome other than "established" ends here as Wrong.
  mark.verdict = Verdict::Wrong;
  Task<Witness> telling =
      engine.witness((*weighed)->premise, (*weighed)->concluded, at(reply.body, {"witness"}));
  Witness witness = co_await telling;
  mark.witness = std::move(witness);
  if (std::optional<json::Value> slip = axis_sign_slip(lines[line].text, quadratic)) mark.slip = std::move(*slip);
  co_return true;
}

}  // namespace lumaro::service::marker
