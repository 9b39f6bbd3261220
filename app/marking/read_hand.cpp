// Reading one handwritten row.
//
// The limits of a row are checked before any reader is asked, so that nothing
// larger than a row ever leaves the machine. The reader is called on an
// outside worker: the command thread is free while it waits, and the command
// holds no lock of the service meanwhile. Only the time-out of the reader
// ends a reading early: a row is small and its answer shown at once, so
// there is nothing for the page to cancel.
//
// Of the two readers, only the online service leaves a trace: the request it
// names is linked to the notebook in the account's own files, under the
// account's lock. A link that cannot be written is no reason to lose a reading
// the learner is waiting for.
#include "app/marking/read_hand.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "app/account/account.hpp"
#include "app/marking/hand.hpp"
#include "app/providers/providers.hpp"
#include "app/runtime/runtime.hpp"
#include "app/runtime/watch.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/spelling.hpp"

namespace lumaro::service::marking {
namespace {

using providers::pages::HandRecognition;
using providers::pages::HandStroke;

constexpr std::string_view kNoStrokes = "Supply the strokes of the row.";

model::AppError no_strokes() { return model::AppError("invalid_request", std::string(kNoStrokes)); }

// A coordinate on the row's canvas; -0 passes as 0 does.
bool on_canvas(double value) { return std::isfinite(value) && value >= 0.0 && value <= kMaxRowCoordinate; }

bool stroke_fits(const HandStroke& stroke) {
  if (stroke.x.empty() || stroke.x.size() != stroke.y.size()) return false;
  for (const double x : stroke.x)
    if (!on_canvas(x)) return false;
  for (const double y : stroke.y)
    if (!on_canvas(y)) return false;
  return true;
}

// The line written above the row, when it holds something and is no longer
// than a line may be.
std::optional<std::string> above_of(const json::Value& args) {
  const std::string* above = json::text_member(args, "above");
  if (above == nullptr) return std::nullopt;
  const std::string_view trimmed = lumaro::marking::trim(*above);
  if (trimmed.empty() || lumaro::marking::character_count(trimmed) > kMaxAboveCharacters) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> notebook_of(const json::Value& args) {
  const std::string* notebook = json::text_member(args, "notebookId");
  if (notebook == nullptr) return std::nullopt;
  return *notebook;
}

// A reading and, from the online service, the number it gave its request.
struct Read {
  HandRecognition reading;
  std::optional<std::int64_t> request;
};

// The page-photo service reads whenever both of its keys are set; otherwise
// the online service reads for a signed-in device. With neither, the
// page-photo service is asked anyway and says what is missing.
bool online_reader(AppService& service) {
  return !service.providers().page_photos_available() && service.account().session_held();
}

// On an outside worker.
app::Result<Read> read_by_provider(const providers::Providers& readers, const std::vector<HandStroke>& strokes) {
  std::expected<HandRecognition, providers::ProviderError> reading = readers.recognize_strokes(strokes, WatchReceiver());
  if (!reading) return std::unexpected(model::AppError(std::move(reading.error())));
  return Read{std::move(*reading), std::nullopt};
}

// On an outside worker. The request is linked before the answer is checked,
// so that a reading the service counted can be traced to its notebook even
// when its answer turns out unreadable.
app::Result<Read> read_by_service(account::Account& account, const std::vector<HandStroke>& strokes,
                                  const std::optional<std::string>& notebook) {
  json::Value body = json::Value::object();
  body["strokes"] = json::to_value(strokes);
  app::Result<json::Value> answer = account.read_row(body, WatchReceiver());
  if (!answer) return std::unexpected(std::move(answer.error()));
  const std::optional<std::int64_t> request = json::int64_member(*answer, "request");
  if (request && notebook) (void)account.link_readings({*request}, *notebook);
  const model::AppError unreadable("invalid_provider_response",
                                   "Lumaro's service answered with something that is not a reading.");
  if (!answer->is_object()) return std::unexpected(unreadable);
  json::Result<HandRecognition> reading = json::from_value<HandRecognition>(*answer);
  if (!reading) return std::unexpected(unreadable);
  return Read{std::move(*reading), request};
}

Answer answer_of(const Read& read, const std::optional<std::string>& above) {
  const std::vector<std::string> lines = hand_lines(read.reading.latex, above);
  if (lines.empty())
    return std::unexpected(model::AppError("hand_unreadable", "The row could not be read. Write it again, or use the keys."));
  const std::string row = lumaro::marking::spelling::spell(hand_row(read.reading.latex));
  const bool done = finished(row);
  std::string text;
  if (done) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) text += '=';
      text += lines[i];
    }
  } else {
    text = row;
  }
  json::Value out = json::Value::object();
  out["confidence"] = read.reading.confidence ? json::Value(*read.reading.confidence) : json::Value(nullptr);
  out["finished"] = done;
  out["latex"] = read.reading.latex;
  out["lines"] = lines;
  if (read.request) out["request"] = *read.request;
  out["text"] = std::move(text);
  return out;
}

}  // namespace

app::Result<std::vector<HandStroke>> hand_strokes(const json::Value& args) {
  const json::Value* given = json::member(args, "strokes");
  // Too many strokes are refused before any of them is read.
  if (given == nullptr || !given->is_array() || given->empty() || given->size() > kMaxRowStrokes)
    return std::unexpected(no_strokes());
  json::Result<std::vector<HandStroke>> strokes = json::from_value<std::vector<HandStroke>>(*given);
  if (!strokes) return std::unexpected(no_strokes());
  std::size_t points = 0;
  for (const HandStroke& stroke : *strokes) points += stroke.x.size();
  if (points > kMaxRowPoints) return std::unexpected(no_strokes());
  for (const HandStroke& stroke : *strokes)
    if (!stroke_fits(stroke)) return std::unexpected(no_strokes());
  return std::move(*strokes);
}

bool finished(std::string_view row) {
  std::string_view rest = row;
  while (!rest.empty()) {
    const lumaro::marking::Character last = lumaro::marking::character_before(rest, rest.size());
    if (!lumaro::marking::is_white_space(last.code)) break;
    rest.remove_suffix(last.size);
  }
  if (rest.empty()) return false;
  // A row that stops on an operator, a relation or an opening is still being written.
  static constexpr std::u32string_view kOpenEnds = U"+-\u00B7\u00F7<=>\u2264\u2265\u2260\u00B1^/(,\u2227\u2228";
  if (kOpenEnds.find(lumaro::marking::character_before(rest, rest.size()).code) != std::u32string_view::npos)
    return false;
  // The brackets are ASCII: counting bytes counts them.
  std::size_t round = 0, round_closed = 0, square = 0, square_closed = 0, brace = 0, brace_closed = 0;
  for (const char c : rest) {
    switch (c) {
      case '(': ++round; break;
      case ')': ++round_closed; break;
      case '[': ++square; break;
      case ']': ++square_closed; break;
      case '{': ++brace; break;
      case '}': ++brace_closed; break;
      default: break;
    }
  }
  if (round > round_closed || square > square_closed) return false;
  return brace_closed >= brace;
}

Task<Answer> read_hand(AppService& service, std::string, json::Value args) {
  app::Result<std::vector<HandStroke>> strokes = hand_strokes(args);
  if (!strokes) co_return std::unexpected(std::move(strokes.error()));
  const std::optional<std::string> above = above_of(args);
  const bool online = online_reader(service);

  // The job holds the service itself, not a reference: it may run on after
  // the command that started it has gone.
  auto outcome = std::make_shared<std::optional<app::Result<Read>>>();
  Offload call(
      service.runtime(),
      [owner = service.shared_from_this(), online, strokes = std::move(*strokes), notebook = notebook_of(args),
       outcome] {
        outcome->emplace(online ? read_by_service(owner->account(), strokes, notebook)
                                : read_by_provider(owner->providers(), strokes));
      },
      true);
  const bool ran = co_await call;
  if (!ran || !*outcome) {
    if (online)
      co_return std::unexpected(
          model::AppError("network_error", "Lumaro's service could not be reached. Check the connection and try again."));
    co_return std::unexpected(model::AppError("network_error",
                                              "The provider connection failed. Your writing and received text stay "
                                              "saved; you can request another attempt explicitly."));
  }
  if (!**outcome) co_return std::unexpected(std::move((*outcome)->error()));
  co_return answer_of(***outcome, above);
}

}  // namespace lumaro::service::marking
