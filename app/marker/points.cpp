/*
 * Judges a written point by finding a reference for it, asking the engine whether it lies "on"
 * that item, and writing the answer into the line's mark. `reference_of` makes the choice; without
 * a reference the point is handed to `give` and, if it has a name, stored in `named`, where later
 * points of that name find it. `claims.points` is shared with `judge_line`, which takes its last
 * two entries, so `place_point` runs after the judging whatever the outcome. A failed `give` or
 * `record` returns earlier and leaves the point out of the list.
 */
#include "app/marker/points.hpp"

#include <algorithm>

#include "app/marker/parabolas.hpp"
#include "app/marker/pieces.hpp"
#include "app/marker/plane.hpp"
#include "core/drawing/equations.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::service::marker {
namespace {

// What a point is judged against, and where its mark then points.
struct Reference {
  // The notebook item the point is asked on.
  json::Value item;
  std::size_t thread = 0;
  // Empty when the point is held against the exercise's own point, or when the parabola used has
  // no line.
  std::optional<std::size_t> against;
  // Set when the reference is the vertex computed for the parabola above.
  std::optional<ParabolaAbove> parabola;
};

// The latest thread of working whose line is a relation of the plane: the
// curve or line a point without a name of its own is written on.
std::optional<Reference> relation_above(const std::vector<LineIn>& lines, const Claims& claims,
                                        const notation::Notation& row) {
  // Walks the threads from the latest back. A thread's id doubles as the index of the line that
  // began it, hence the range check before `lines` is read.
  for (auto it = claims.order.rbegin(); it != claims.order.rend(); ++it) {
    const Thread& thread = claims.threads[*it];
    if (!thread.searchable || thread.id >= lines.size()) continue;
    const std::string& text = lines[thread.id].text;
    if (!marking::reading::RELATION().found(marking::reading::reading_in(text, row))) continue;
    if (!in_plane(text, row)) continue;
    // The point is asked on the line that started the thread, as accepted.
    const json::Value& item = thread.item.is_null() ? thread.premise : thread.item;
    return Reference{item, thread.id, thread.id, std::nullopt};
  }
  return std::nullopt;
}

// A written coordinate as compared with one the marker writes.
std::string minus_plain(std::string_view text) {
  // Changes "−" to "-" and drops plain spaces, so that "− 2" compares equal to "-2", the form
  // `plain` writes.
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with("\u2212")) {
      out += '-';
      at += std::string_view("\u2212").size();
    } else if (text[at] != ' ') {
      out += text[at++];
    } else {
      ++at;
    }
  }
  return out;
}

// The vertex written with the abscissa's sign changed, when that is what the
// learner wrote: the slip of reading −b/(2a) without its minus.
std::optional<json::Value> vertex_sign_slip(const marking::reading::Point& point, const lumaro::Vertex& vertex) {
  const std::string x = plain(vertex.x);
  const std::string y = plain(vertex.y);
  // Zero has no sign to change, so there is no such slip to report.
  if (x == "0") return std::nullopt;
  // For the vertex (2;-1), `flipped` is "-2": a learner's "(−2; −1)" matches and gives the slip,
  // with "(2;-1)" as asked and "(-2;-1)" as marked. The comparison is by text, so an equal number
  // written in another form does not match.
  const std::string flipped = x.starts_with('-') ? x.substr(1) : "-" + x;
  if (minus_plain(point.x) != flipped || minus_plain(point.y) != y) return std::nullopt;
  json::Value values = json::Value::object();
  values["asked"] = "(" + x + ";" + y + ")";
  values["marked"] = "(" + flipped + ";" + y + ")";
  json::Value slip = json::Value::object();
  slip["kind"] = "vertex-sign";
  slip["values"] = std::move(values);
  slip["right"] = "V(" + x + ";" + y + ")";
  return slip;
}

// A named point written again keeps only its latest line among the points.
void place_point(const std::vector<LineIn>& lines, Claims& claims, std::size_t line,
                 const marking::reading::Point& point, const notation::Notation& row) {
  if (point.name) {
    std::erase_if(claims.points, [&](std::size_t earlier) {
      if (earlier >= line) return false;
      const auto written = marking::reading::point_of_in(lines[earlier].text, row);
      return written && written->name == point.name;
    });
  }
  claims.points.push_back(line);
}

// The reference of a point, in the order: an earlier point of its name, the
// exercise's point, the vertex of the parabola above (for V), the relation of
// the plane above.
Task<app::Result<std::optional<Reference>>> reference_of(Engine& engine, const std::vector<LineIn>& lines,
                                                         const Claims& claims, std::size_t line,
                                                         const marking::reading::Point& point,
                                                         const std::optional<json::Value>& problem_point,
                                                         std::optional<std::string> problem_plain,
                                                         const std::map<std::string, NamedPoint>& named) {
  if (point.name) {
    if (const auto found = named.find(*point.name); found != named.end())
      co_return Reference{found->second.item, found->second.line, found->second.line, std::nullopt};
  }
  // The point starts a thread under its own line and has no line to be against, which is how
  // `judge_point` knows to set `problem`.
  if (problem_point) co_return Reference{*problem_point, line, std::nullopt, std::nullopt};
  // A V without a parabola above, without a vertex, or whose vertex yields no item falls through
  // to the relation of the plane.
  if (point.name == "V") {
    std::optional<ParabolaAbove> parabola = parabola_above(lines, claims, *engine.notation, std::move(problem_plain));
    std::optional<lumaro::Vertex> vertex;
    if (parabola) vertex = drawing::vertex_of(parabola->quadratic);
    if (vertex) {
      const std::string text = "(" + plain(vertex->x) + ";" + plain(vertex->y) + ")";
      Task<app::Result<Given>> giving = engine.give(marking::reading::reading_in(text, *engine.notation));
      app::Result<Given> given = co_await giving;
      if (!given) co_return std::unexpected(std::move(given.error()));
      if (given->item) {
        // Copied out before `parabola` itself is moved into the reference.
        const std::size_t thread = parabola->thread;
        const std::optional<std::size_t> against = parabola->line;
        co_return Reference{std::move(*given->item), thread, against, std::move(parabola)};
      }
    }
  }
  co_return relation_above(lines, claims, *engine.notation);
}

}  // namespace

Task<app::Status> judge_point(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                              Claims& claims, std::size_t line, marking::reading::Point point,
                              std::optional<json::Value> problem_point, std::optional<std::string> problem_plain,
                              std::vector<json::Value>, std::map<std::string, NamedPoint>& named,
                              std::string reading) {
  Task<app::Result<std::optional<Reference>>> finding =
      reference_of(engine, lines, claims, line, point, problem_point, std::move(problem_plain), named);
  app::Result<std::optional<Reference>> found = co_await finding;
  if (!found) co_return std::unexpected(std::move(found.error()));
  // Held across the waits below, so `marks` must already have an entry for `line` and must not be
  // resized meanwhile.
  Mark& mark = marks[line];

  if (!*found) {
    Task<app::Result<Given>> giving = engine.give(reading);
    app::Result<Given> given = co_await giving;
    if (!given) co_return std::unexpected(std::move(given.error()));
    if (!given->item) {
      // The point could not be taken: the mark gets the code and no verdict, and the name is not
      // stored.
      mark.code = given->code;
    } else {
      mark.verdict = Verdict::Given;
      mark.thread = line;
      // A name already stored would have supplied a reference, so this adds a new name. Points
      // judged against a reference are not added, and the first given point stays the measure for
      // its name.
      if (point.name) named.insert_or_assign(*point.name, NamedPoint{line, std::move(*given->item)});
    }
    place_point(lines, claims, line, point, *engine.notation);
    co_return app::Status{};
  }

  const Reference& reference = **found;
  Task<Reply> asking = engine.ask_as(reference.item, reading, "on");
  const Reply reply = co_await asking;
  if (reply.outcome == "established" || reply.outcome == "refuted") {
    Task<app::Result<json::Value>> recording =
        record(engine, reference.item, reading, "on", reply.outcome, line, lines[line].text);
    app::Result<json::Value> concluded = co_await recording;
    if (!concluded) co_return std::unexpected(std::move(concluded.error()));
    mark.thread = reference.thread;
    mark.against = reference.against;
    // `problem` is touched when there is no line to point at, and is true if the point agrees with
    // the reference.
    if (!reference.against) mark.problem = reply.outcome == "established";
    if (reply.outcome == "established") {
      mark.verdict = Verdict::Ok;
    } else {
      Task<app::Status> explaining = explain_wrong(engine, mark, reference.item, std::move(*concluded),
                                                   std::move(reply.body), reading, "on", false);
      co_await explaining;
    }
  } else if (!reply.code.empty()) {
    // An undecided question leaves verdict and thread alone and passes its code to the mark.
    mark.code = reply.code;
  }

  if (reference.parabola) {
    const ParabolaAbove& parabola = *reference.parabola;
    // The formula is attached for each point held against the computed vertex, whether right,
    // wrong or undecided.
    mark.formula = formula_of("vertex", parabola.line, parabola.quadratic);
    if (mark.verdict == Verdict::Wrong) {
      if (const std::optional<lumaro::Vertex> vertex = drawing::vertex_of(parabola.quadratic)) {
        // Comes after `explain_wrong`, so a recognised sign slip replaces any slip the mark
        // already holds.
        if (std::optional<json::Value> slip = vertex_sign_slip(point, *vertex)) mark.slip = std::move(*slip);
      }
    }
  }
  // Even a wrong point is placed; `judge_through` later marks a line drawn through it as carried.
  place_point(lines, claims, line, point, *engine.notation);
  co_return app::Status{};
}

}  // namespace lumaro::service::marker
