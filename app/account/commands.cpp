// The account commands of the page: the table that names their operations,
// and the commands on scenes, help, lesson questions and dictation.
#include "app/account/commands.hpp"

#include <algorithm>
#include <array>

#include "app/account/account.hpp"
#include "app/account/arguments.hpp"
#include "app/pages/base64.hpp"
#include "app/providers/client.hpp"
#include "core/json/members.hpp"
#include "core/support/result.hpp"

namespace lumaro::account {
namespace {

constexpr std::chrono::seconds kCommandTimeout{15};
// Scene and lesson answers and speech take longer to make.
constexpr std::chrono::seconds kLongTimeout{90};

// Both the failed lookup and the end of the switch in command() answer with this, so the page sees
// the same code either way.
model::AppError unknown_account_command() {
  return model::AppError("unknown_command", "This notebook command is unavailable.");
}

// The name is joined into the request path as it stands, so only a to z and the hyphen pass: a
// slash, dot, percent sign or question mark would change which address is asked. The length runs
// from 1 to 40 bytes.
bool scene_name(std::string_view name) {
  return !name.empty() && name.size() <= 40 &&
         std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

// "pt" and "umb" pass; "PT", "pt-BR" and the empty text do not.
bool scene_language(std::string_view language) {
  return (language.size() == 2 || language.size() == 3) &&
         std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Several names may share one operation. Where they do, command() hands the name on as well, so
// the handler can tell them apart.
enum class Operation {
  View,
  Locale,
  SendCode,
  SignIn,
  SignOut,
  Delete,
  LetGo,
  Email,
  EmailConfirm,
  List,
  Local,
  LocalSet,
  LinkReadings,
  Status,
  Scene,
  HelpMessage,
  HelpCount,
  LessonAsk,
  Dictated,
  Live,
  LiveSound,
  Listen
};

// The exact names this client answers, sorted by their bytes.
constexpr std::array<std::pair<std::string_view, Operation>, 33> kCommands{{
    {"account_delete", Operation::Delete},
    {"account_email", Operation::Email},
    {"account_email_confirm", Operation::EmailConfirm},
    {"account_heard", Operation::Dictated},
    {"account_help_count", Operation::HelpCount},
    {"account_help_message", Operation::HelpMessage},
    {"account_lesson_ask", Operation::LessonAsk},
    {"account_let_go", Operation::LetGo},
    {"account_link_readings", Operation::LinkReadings},
    {"account_list", Operation::List},
    {"account_live_begin", Operation::Live},
    {"account_live_desk", Operation::Live},
    {"account_live_desk_keep", Operation::Live},
    {"account_live_end", Operation::Live},
    {"account_live_forget", Operation::Live},
    {"account_live_heard", Operation::LiveSound},
    {"account_live_list", Operation::Live},
    {"account_live_listen_close", Operation::Listen},
    {"account_live_listen_open", Operation::Listen},
    {"account_live_listen_send", Operation::Listen},
    {"account_live_read", Operation::Live},
    {"account_live_turn", Operation::Live},
    {"account_live_voice", Operation::LiveSound},
    {"account_local", Operation::Local},
    {"account_local_set", Operation::LocalSet},
    {"account_locale", Operation::Locale},
    {"account_scene_ask", Operation::Scene},
    {"account_scene_say", Operation::Scene},
    {"account_send_code", Operation::SendCode},
    {"account_sign_in", Operation::SignIn},
    {"account_sign_out", Operation::SignOut},
    {"account_status", Operation::Status},
    {"account_view", Operation::View},
}};

// The binary search in command() needs this order; a row out of place could go unfound at run
// time, so the build stops instead. The underscore sorts before the small letters, which is why
// "account_local_set" stands before "account_locale".
static_assert(std::is_sorted(kCommands.begin(), kCommands.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; }));

// Derived from kCommands at compile time, so the published names cannot drift from the names
// command() looks up.
constexpr std::array<std::string_view, kCommands.size()> kNames = [] {
  std::array<std::string_view, kCommands.size()> names{};
  for (std::size_t i = 0; i < kCommands.size(); ++i) names[i] = kCommands[i].first;
  return names;
}();

}  // namespace

// The span looks into a constant that lives as long as the program, so callers may keep it.
std::span<const std::string_view> command_names() { return kNames; }

// Finds the row by binary search and runs its handler. A refusal is an ordinary value with "ok"
// false; the error side of the result is for failures such as an unknown name.
app::Result<json::Value> Account::command(std::string_view name, const json::Value& args) {
  const auto it = std::lower_bound(kCommands.begin(), kCommands.end(), name,
                                   [](const auto& entry, std::string_view n) { return entry.first < n; });
  // The search gives the first row not below the name, which may be a neighbour: "account_liste"
  // lands on "account_live_begin". Hence the comparison, made only after the end is ruled out,
  // since the end has no row to read.
  if (it == kCommands.end() || it->first != name) return std::unexpected(unknown_account_command());
  switch (it->second) {
    case Operation::View: return view();
    case Operation::Locale: return set_locale(args);
    case Operation::SendCode: return send_code(args);
    case Operation::SignIn: return sign_in(args);
    case Operation::SignOut: return sign_out();
    case Operation::Delete: return delete_account();
    case Operation::LetGo: return let_go(args);
    case Operation::Email: return email(args);
    case Operation::EmailConfirm: return email_confirm(args);
    case Operation::List: return list();
    case Operation::Local: return local();
    case Operation::LocalSet: return local_set(args);
    // Linking yields only a status, so success is worded here; a failure leaves through the check
    // before that.
    case Operation::LinkReadings: {
      LUMARO_CHECK(link_readings_of(args));
      return json::Value{{"ok", true}};
    }
    case Operation::Status: return status();
    case Operation::Scene: return scene(name, args);
    case Operation::HelpMessage: return help_message(args);
    case Operation::HelpCount: return help_count(args);
    case Operation::LessonAsk: return lesson_ask(args);
    case Operation::Dictated: return dictated(args);
    case Operation::Live: return live(name, args);
    case Operation::LiveSound: return live_sound(name, args);
    case Operation::Listen: return listen(name, args);
  }
  // Each operation returns inside the switch, so only a value outside the enumeration gets here. A
  // new operation needs its own case above.
  return std::unexpected(unknown_account_command());
}

app::Result<json::Value> Account::scene(std::string_view name, const json::Value& args) {
  if (name == "account_scene_say") {
    // The lines go on in whatever JSON form they came, null when missing, while token and voice
    // become empty text.
    const json::Value body = {{"lines", any_value(args, "lines")},
                              {"token", text_or_empty(args, "token")},
                              {"voice", text_or_empty(args, "voice")}};
    return asked("POST", "/v1/scenes/say", kLongTimeout, body);
  }
  const std::string scene = text_or_empty(args, "scene");
  // This must come before the name is joined to the path below.
  if (!scene_name(scene)) return refused_with("scene");
  const std::string language = text_or_empty(args, "language");
  if (!scene_language(language)) return refused_with("language");
  json::Value body = {{"language", language}, {"now", text_or_empty(args, "now")}};
  // Unlike "now", which is sent as empty text when absent, this key is left out altogether.
  if (const std::string* again = json::text_member(args, "again")) body["again"] = *again;
  return asked("POST", "/v1/scenes/" + scene + "/ask", kLongTimeout, body);
}

app::Result<json::Value> Account::help_message(const json::Value& args) {
  const json::Value body = {{"device", text_or_empty(args, "device")},
                            {"from", text_or_empty(args, "from")},
                            {"text", text_or_empty(args, "text")}};
  return asked("POST", "/v1/help", kCommandTimeout, body);
}

// Gives a plain value, so a failed count reaches the page as "ok" false and never as an error.
json::Value Account::help_count(const json::Value& args) {
  const json::Value body = {{"article", text_or_empty(args, "article")},
                            {"door", text_or_empty(args, "door")},
                            {"event", text_or_empty(args, "event")},
                            {"kind", "help"},
                            {"words", text_or_empty(args, "words")}};
  const Outcome outcome = call("POST", "/v1/visit", body, false);
  // The outcome is tested before its status is read: no answer gives false, 204 gives true, 404
  // gives false.
  return {{"ok", outcome && outcome->status >= 200 && outcome->status <= 299}};
}

app::Result<json::Value> Account::lesson_ask(const json::Value& args) {
  // The value of "contexto" is the whole request body, null when missing. A failure returns here,
  // before any linking.
  json::Value answer = LUMARO_TRY(asked("POST", "/v1/answers", kLongTimeout, any_value(args, "contexto")));
  // A numbered answer is a reading made for the notebook the question was
  // asked from; the learner gets the answer even when the link is not kept.
  const std::optional<std::int64_t> request = json::int64_member(answer, "request");
  // Points into args rather than copying, so it holds only while args does.
  const std::string* place = json::text_member(args, "lugar");
  if (request && place != nullptr) (void)link_readings({*request}, *place);
  return answer;
}

// Refusals come in a fixed order: no session, then an undecodable recording, then no answer from
// the service. Nothing is decoded or sent without a session.
json::Value Account::dictated(const json::Value& args) {
  if (!config_ || !kept().session) return refused_with("signed_out");
  const std::optional<std::vector<std::uint8_t>> audio = pages::base64_decode(text_or_empty(args, "audio"));
  if (!audio) return refused_with("recording");
  // The media type goes into a header line: one holding a line break or
  // another control character could add headers of its own, and counts as none.
  const std::string* kind = json::text_member(args, "kind");
  // Without the cast, a byte such as 0xC3 would be negative where char is signed and would count
  // as a control character.
  const bool plain = kind != nullptr && std::none_of(kind->begin(), kind->end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  // Media type first, then the raw recording. Building the string from a range keeps zero bytes,
  // which would end a C string early.
  std::pair<std::string, std::string> body{plain ? *kind : std::string("audio/webm"),
                                           std::string(audio->begin(), audio->end())};
  const Outcome outcome = send(kLongTimeout, "POST", "/v1/heard", std::move(body), true);
  if (!outcome) return refused_with("offline");
  if (outcome->status >= 200 && outcome->status <= 299) {
    // An object keeps its fields and has "ok" set over whatever it held; a body of any other kind,
    // such as an array, is dropped and the answer is just "ok" true.
    json::Value answer = outcome->body.is_object() ? outcome->body : json::Value::object();
    answer["ok"] = true;
    return answer;
  }
  return not_done(outcome);
}

}  // namespace lumaro::account
