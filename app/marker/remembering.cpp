// Every command the marker sends, questions included, goes into the history
// in the order sent, so that the place of every identifier in the writing is
// fixed by the history alone: two notebooks with the same history have given
// the same identifiers the same places, and an answer kept for one reads the
// same in the other once its places are filled.
#include "app/marker/remembering.hpp"

#include <any>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/digest/digest.hpp"
#include "app/marker/answers.hpp"

namespace lumaro::service::marker {
namespace {

constexpr std::string_view kQuestion = "run_math_operation";
constexpr char kMark = '\x01';

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether an identifier of the form 8-4-4-4-12 lowercase hex digits starts at `at`.
bool identifier_at(std::string_view text, std::size_t at) {
  constexpr std::size_t kLength = 36;
  if (text.size() - at < kLength) return false;
  for (std::size_t i = 0; i < kLength; ++i) {
    const char c = text[at + i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !hex_digit(c)) return false;
  }
  return true;
}

struct Channel {
  Send inner;
  std::shared_ptr<Memo> memo;
  std::unordered_map<std::string, std::size_t> places;
  std::vector<std::string> identifiers;
  std::string history;
  // Each item version's context and scope, from the notebook as last opened
  // or as a change's receipt left it.
  std::map<std::string, std::pair<std::string, std::string>, std::less<>> scopes;
  // Once something could not be written, the history no longer names the
  // notebook's state and nothing more is found or kept.
  bool broken = false;

  std::string placeholder(std::size_t place) const { return kMark + std::to_string(place) + kMark; }

  // The text with its identifiers replaced by their places; new ones are
  // given the next place when `add`, else the text cannot be written.
  std::optional<std::string> write_text(std::string_view text, bool add) {
    if (text.find(kMark) != std::string_view::npos) return std::nullopt;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = 0; at + 36 <= text.size(); ++at) {
      if (!identifier_at(text, at)) continue;
      const std::string identifier(text.substr(at, 36));
      auto found = places.find(identifier);
      if (found == places.end()) {
        if (!add) return std::nullopt;
        found = places.emplace(identifier, identifiers.size()).first;
        identifiers.push_back(identifier);
      }
      out.append(text.substr(from, at - from));
      out += placeholder(found->second);
      from = at + 36;
      at += 35;
    }
    out.append(text.substr(from));
    return out;
  }

  // The value with every identifier replaced by its place. Member names are
  // never given new places: an object's members are walked in name order, and
  // names that are identifiers would make that order differ between notebooks.
  std::optional<json::Value> write(const json::Value& value, bool add) {
    if (value.is_string()) {
      std::optional<std::string> text = write_text(value.get_ref<const std::string&>(), add);
      if (!text) return std::nullopt;
      return json::Value(std::move(*text));
    }
    if (value.is_array()) {
      json::Value out = json::Value::array();
      for (const json::Value& element : value) {
        std::optional<json::Value> written = write(element, add);
        if (!written) return std::nullopt;
        out.push_back(std::move(*written));
      }
      return out;
    }
    if (value.is_object()) {
      json::Value out = json::Value::object();
      for (const auto& [name, member] : value.items()) {
        std::optional<std::string> key = write_text(name, false);
        std::optional<json::Value> written = write(member, add);
        if (!key || !written) return std::nullopt;
        out[*key] = std::move(*written);
      }
      return out;
    }
    return value;
  }

  // The text with its places filled with this notebook's identifiers.
  std::optional<std::string> read_text(std::string_view text) const {
    std::string out;
    std::size_t from = 0;
    while (true) {
      const std::size_t open = text.find(kMark, from);
      if (open == std::string_view::npos) break;
      const std::size_t close = text.find(kMark, open + 1);
      if (close == std::string_view::npos) return std::nullopt;
      std::size_t place = 0;
      for (std::size_t i = open + 1; i < close; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        place = place * 10 + static_cast<std::size_t>(text[i] - '0');
        if (place >= identifiers.size()) return std::nullopt;
      }
      if (close == open + 1) return std::nullopt;
      out.append(text.substr(from, open - from));
      out += identifiers[place];
      from = close + 1;
    }
    out.append(text.substr(from));
    return out;
  }

  std::optional<json::Value> read(const json::Value& value) const {
    if (value.is_string()) {
      std::optional<std::string> text = read_text(value.get_ref<const std::string&>());
      if (!text) return std::nullopt;
      return json::Value(std::move(*text));
    }
    if (value.is_array()) {
      json::Value out = json::Value::array();
      for (const json::Value& element : value) {
        std::optional<json::Value> filled = read(element);
        if (!filled) return std::nullopt;
        out.push_back(std::move(*filled));
      }
      return out;
    }
    if (value.is_object()) {
      json::Value out = json::Value::object();
      for (const auto& [name, member] : value.items()) {
        std::optional<std::string> key = read_text(name);
        std::optional<json::Value> filled = read(member);
        if (!key || !filled) return std::nullopt;
        out[*key] = std::move(*filled);
      }
      return out;
    }
    return value;
  }

  void remember(std::string_view line) {
    std::string next = history;
    next += '\n';
    next += line;
    history = digest::sha256_hex(next);
  }

  void read_scopes(const json::Value& view) {
    const json::Value& items = at_ref(view, {"mathDocument", "items"});
    if (!items.is_array()) return;
    for (const json::Value& item : items) {
      const json::Value& version = at_ref(item, {"versionId"});
      if (!version.is_string()) continue;
      scopes.insert_or_assign(version.get<std::string>(),
                              std::pair{text_at(item, {"contextVersionId"}), text_at(item, {"scopeId"})});
    }
  }
};

// A command that changes the notebook, or reads it: sent as it came, and
// written into the history with its outcome.
Task<Answer> passed(std::shared_ptr<Channel> channel, std::string name, json::Value args) {
  std::optional<json::Value> written = channel->broken ? std::nullopt : channel->write(args, true);
  if (!written) channel->broken = true;
  Task<Answer> sent = channel->inner(name, std::move(args));
  Answer answer = co_await sent;
  if (channel->broken) co_return answer;
  std::string line = name + ' ' + json::write(*written);
  if (!answer) {
    line += " ! " + answer.error().code + ' ' + answer.error().message;
  } else if (name == "open_notebook") {
    channel->read_scopes(*answer);
  } else if (const json::Value& changes = at_ref(*answer, {"changes"}); changes.is_object()) {
    // A change's receipt carries the document it left, as the notebook's
    // view would show it once re-opened.
    channel->read_scopes(changes);
  }
  channel->remember(line);
  co_return answer;
}

Task<Answer> asked(std::shared_ptr<Channel> channel, std::string name, json::Value args) {
  if (channel->broken) {
    Task<Answer> sent = channel->inner(std::move(name), std::move(args));
    Answer answer = co_await sent;
    co_return answer;
  }
  // The item's own context and scope stand in its answers: they take their
  // places before the question is written.
  std::string scope_line;
  if (const auto scope = channel->scopes.find(text_at(args, {"item", "versionId"})); scope != channel->scopes.end()) {
    std::optional<std::string> context = channel->write_text(scope->second.first, true);
    std::optional<std::string> symbols = channel->write_text(scope->second.second, true);
    if (context && symbols) scope_line = *context + ' ' + *symbols;
  }
  std::optional<json::Value> written = channel->write(args, true);
  if (!written) {
    channel->broken = true;
    Task<Answer> sent = channel->inner(std::move(name), std::move(args));
    Answer answer = co_await sent;
    co_return answer;
  }
  const std::string line = name + ' ' + json::write(*written) + ' ' + scope_line;
  std::string key = "marker.question " + channel->history + line;
  channel->remember(line);

  std::shared_ptr<Memo> memo = channel->memo;
  if (std::optional<std::any> found = memo->find(key)) {
    if (const auto* kept = std::any_cast<std::shared_ptr<const json::Value>>(&*found))
      if (std::optional<json::Value> filled = channel->read(**kept)) co_return std::move(*filled);
  }
  Task<Answer> sent = channel->inner(std::move(name), std::move(args));
  Answer answer = co_await sent;
  if (!answer) co_return answer;
  if (std::optional<json::Value> kept = channel->write(*answer, false)) {
    const std::size_t bytes = json::write(*kept).size();
    memo->keep(std::move(key), std::make_shared<const json::Value>(std::move(*kept)), bytes);
  }
  co_return answer;
}

}  // namespace

Send remembering(Send inner, std::shared_ptr<Memo> memo) {
  auto channel = std::make_shared<Channel>();
  channel->inner = std::move(inner);
  channel->memo = std::move(memo);
  return [channel](std::string name, json::Value args) -> Task<Answer> {
    if (name == kQuestion) return asked(channel, std::move(name), std::move(args));
    return passed(channel, std::move(name), std::move(args));
  };
}

}  // namespace lumaro::service::marker
