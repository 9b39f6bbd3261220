// Runs the service case tables (tests/cases/service_*.json) through the command
// runner's line protocol, as lumaro-commands does.
//
// A table is {"cases": [CASE...]}; a case is
//   {"name": TEXT,
//    "setup": {"environment": {NAME: VALUE}, "holdComputations": true,
//              "standIns": [NAME...], "publishingStandIn": NAME, "constructionStandIn": NAME,
//              "guideContextStandIn": NAME,
//              "poisonStore": true,
//              "images": {NAME: IMAGE}},
//    "steps": [STEP...]}
// (a case with "waitsFor": REASON is listed and not run, one with "alone":
// REASON is run only when LUMARO_CASES_ONLY names it; "publishingStandIn"
// and "constructionStandIn" name the commands that publishing_stand_in
// (tests/support/groups.hpp) and construction_stand_in below stand in for;
// "guideContextStandIn" the guide command that guide_context_stand_in below
// stands in for)
// and a step is {"command": NAME, "args": ARGS} or {"line": RAW TEXT}, with
//   "expect": the output line's pattern, and
//   "save": {VARIABLE: JSON pointer into the output line}.
// Patterns match like values, except that the text "<any>" matches anything and
// an object with the member "...": true matches any object holding at least its
// other members. A text "${VARIABLE}" in "args" or "expect" stands for the value
// saved under that name; "${VARIABLE}" inside a longer text for its text. An
// object key is substituted like a text, when the value saved is a text.
//
// With "setup": {"fakeTutor": TEXT} the chat tutor is a fake on 127.0.0.1 that
// answers every question with TEXT; a step {"awaitEvent": KIND} then waits (at
// most ten seconds) for a service event of that kind, and a step
// {"readFile": PATH, "as": NAME, "part": BYTES} (or "parts": COUNT, that many
// equal parts) reads a file a command made and saves it in parts as an
// IMAGE's chunks are saved (NAME_length, NAME_count,
// NAME_i, NAME_i_offset, NAME_i_end); a step
// {"tutorAsked": [TEXT...]} expects the last question the fake received to
// contain each text.
//
// With "setup": {"fakeAccounts": true} the online service is the fake of the
// account endpoints on 127.0.0.1 (tests/support/fake_accounts.hpp), named by
// LUMARO_SERVICE_URL; a step {"accountService": {"endSessions": [STATUS,
// ERROR]}} ends its live sessions, and {"accountService": {"next": {"path":
// PATH, "status": S, "body": TEXT}}} answers a path's next request by hand.
// A step {"files": {PATH: null | {"mode": "600", "json": PATTERN, "size": N,
// "lacks": [KEY...]}}} checks files of the data folder (null: absent; "size":
// the members of the JSON object or array it holds; "lacks": keys it must not
// hold). A step {"generate": {NAME: {"integers":
// [FIRST, COUNT]} | {"keys": [PREFIX, COUNT], "value": V} | {"text": LENGTH}}}
// saves an array of COUNT integers from FIRST, an object of the keys PREFIX1
// to PREFIXCOUNT each holding V ("v" when not given), or a text of LENGTH
// letters "a".
//
// {"generate": {NAME: {"csv": {"rows": N, "note": BYTES}, "chunk": BYTES}}}
// makes a delimited table "name,height,note" of N observations (each note
// BYTES letters) and saves it cut into chunks as an IMAGE is, each chunk
// NAME_i as the array of its byte values. A step {"forEachChunk": NAME,
// "from": I, "to": J, "steps": [STEP...]} runs the steps for the chunks I to
// J - 1 (J -1: to the last) with "chunk" and "chunk_offset" saved; a step
// {"restart": true} ends the service, which the next step opens again over the
// same data folder; {"storeState": NAME} saves a digest of every row of every
// table of the data folder's store, and {"storeUnchanged": NAME} expects the
// store to hold exactly those rows still.
//
// An IMAGE is a file made by the test, {"format": "jpeg" | "png" | "bomb" |
// "heic" | "text" | "truncated-jpeg", "width": W, "height": H, "orientation":
// EXIF ORIENTATION, "noise": true, "alpha": true, "chunk": BYTES}; it saves
// NAME_length, NAME_sha256 (lower case), NAME_SHA256 (upper case), NAME_count
// (the number of chunks), and per chunk i NAME_i (Base64), NAME_i_sha256 and
// NAME_i_offset; NAME_read_k is the Base64 of the k-th 256 KiB piece of the
// file, as an asset read answers it.
//
// With "setup": {"fakeReaders": true} (beside "fakeTutor") the same fake on
// 127.0.0.1 reads every row of ink as "x+1" and every photographed page as
// one worked exercise; a step {"tutorAnswers": TEXT} changes what the tutor
// answers from then on.
//
// Steps for building a store from many cases: {"include": NAME, "ids":
// PREFIX} runs the steps of tests/cases/fixtures/NAME.json here, the command,
// import and run identifiers they choose given the prefix; {"runCase":
// {"table": FILE, "name": PREFIX}} runs the steps of another table's case
// here, in this case's store (its setup may hold only "images" and a
// "fakeTutor" answer), with identifiers of its own, its expectations, kept
// states, file checks and raw lines left out (the store holds other cases'
// notebooks), and its "awaitEvent" looking only at the events since it began
// ("steps": K runs only its first K steps; a setup the case shares with this
// one is allowed); {"repeat": COUNT, "as": NAME, "steps": [STEP...]} runs the
// steps COUNT times with NAME saved as 1, 2, ... COUNT;
// {"awaitEvent": KIND, "fresh": true} looks only at the events since the last
// command was sent; a command step with "retry": true (a reading) is sent
// again until its answer matches "expect", for at most 30 seconds. {"service": NAME} runs the steps after it on another
// service of the same setup over a data folder of its own ("" the case's
// own); {"everyTableHolds": true} fails naming each table of the schema that
// holds no row; {"readEveryNotebook": true} opens, exports and lists the
// probability runs of every notebook of the store, each answered "ok";
// {"itemsReadAsChecked": true} reads every item version of the store as the
// copy check reads it and through read_math_item, and expects the same answer;
// {"alterCopy": PATH, "sql": SQL, "as": NAME} saves, as "readFile" does, the
// copy file at PATH with SQL run on its store and its first entry's lengths
// and digests computed anew; {"refusedCopies": PATH, "sql": {NAME: SQL...},
// "everyTableRead": true, "commands": [COMMAND...]} receives each such copy
// and expects every command ("copy_restore" unless told) to refuse it as
// broken and the store to stay as it was, and with "everyTableRead" that
// every table the copy check reads is named by one damage ("TABLE" or
// "TABLE: ...").
// {"restoredCopies": PATH, "sql": {NAME: SQL...}} restores the copy at PATH
// into an empty store and runs every read of its notebooks, undo to the
// start of each history and redo to its end included (see every_read);
// then each damage restored into an empty store of its own is either
// refused as broken or read as whole: a read the undamaged copy answers
// "ok" answers "ok" after the damage too. With "generated": {"kinds":
// [KIND...], "refused": [KIND...]} the damages of those kinds are made
// besides from the copy's own schema and rows, over every table that holds
// rows (see generated_damages), each on a copy of the notebooks it touches
// alone, read as that copy undamaged is read; one of a kind "refused" names
// must be refused. Each failure names its damage (table.column and member:
// kind (row)); LUMARO_DAMAGES_LIST=1 prints them all, LUMARO_DAMAGES_MATCHING=
// TEXT keeps those whose names hold TEXT, LUMARO_DAMAGES_FROM=I and
// LUMARO_DAMAGES_COUNT=N run only N of them from the I-th, and
// LUMARO_DAMAGES_SHARD=K/N those of every N-th table from the K-th (N runs
// side by side run them all); LUMARO_DAMAGES_OUTCOMES=1 prints what became
// of each.
// LUMARO_CASES_ONLY=PREFIX runs only the cases whose names start with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <tuple>
#include <utility>
#include <string>
#include <vector>
#include <string_view>
#include <cstddef>

#include "app/base/connection.hpp"
#include "app/copy/format.hpp"
#include "app/digest/digest.hpp"
#include "app/foundation/connected/publish.hpp"
#include "app/foundation/geometry/items.hpp"
#include "app/foundation/records/geometry/records.hpp"
#include "app/foundation/edit/prepare.hpp"
#include "app/foundation/versions.hpp"
#include "core/functions/parser.hpp"
#include "core/geometry/constructor.hpp"
#include "core/json/record.hpp"
#include "app/pages/base64.hpp"
#include "app/service/arms.hpp"
#include "app/service/runner.hpp"
#include "app/store/copy_check/copy_entry.hpp"
#include "app/store/store.hpp"
#include "app/zip/zip.hpp"
#include "tests/support/fake_accounts.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/support/guarded.hpp"
#include "tests/support/groups.hpp"
#include "tests/support/images.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro::service {
namespace {

using testing::fail_holding;
using testing::publishing_stand_in;
using testing::ServiceFixture;
namespace fs = std::filesystem;

using Saved = std::map<std::string, json::Value>;

json::Value substitute(const json::Value& value, const Saved& saved) {
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    if (text.starts_with("${") && text.ends_with("}")) {
      const auto it = saved.find(text.substr(2, text.size() - 3));
      if (it != saved.end()) return it->second;
    }
    // Without a mark there is nothing to put in, and a case saves hundreds
    // of values (an image's chunks) that every text would be searched for.
    if (text.find("${") == std::string::npos) return text;
    for (const auto& [name, v] : saved) {
      const std::string mark = "${" + name + "}";
      for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), v.is_string() ? v.get<std::string>() : json::write(v));
    }
    return text;
  }
  if (value.is_array()) {
    json::Value out = json::Value::array();
    for (const auto& e : value) out.push_back(substitute(e, saved));
    return out;
  }
  if (value.is_object()) {
    json::Value out = json::Value::object();
    for (const auto& [k, v] : value.items()) {
      const json::Value key = substitute(json::Value(k), saved);
      out[key.is_string() ? key.get<std::string>() : k] = substitute(v, saved);
    }
    return out;
  }
  return value;
}

bool matches(const json::Value& pattern, const json::Value& actual) {
  if (pattern.is_string() && pattern.get<std::string>() == "<any>") return true;
  if (pattern.is_object()) {
    if (!actual.is_object()) return false;
    const bool open = pattern.contains("...") && pattern["..."] == true;
    std::size_t compared = 0;
    for (const auto& [key, sub] : pattern.items()) {
      if (key == "...") continue;
      if (!actual.contains(key) || !matches(sub, actual[key])) return false;
      ++compared;
    }
    return open || compared == actual.size();
  }
  if (pattern.is_array()) {
    if (!actual.is_array() || actual.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i)
      if (!matches(pattern[i], actual[i])) return false;
    return true;
  }
  return json::equal(pattern, actual);
}

std::vector<fs::path> tables() {
  const char* dir = std::getenv("LUMARO_CASES");
  std::vector<fs::path> found;
  if (dir == nullptr) return found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("service_") && name.ends_with(".json")) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A stand-in for an arm whose subsystem is not in the test: computation-class
// work that answers its arguments from a blocking worker under a permit.
Task<Answer> computing_stand_in(AppService& service, std::string, json::Value args) {
  Task<Answer> work = service.compute<json::Value>([args = std::move(args)]() -> Answer {
    json::Value out = json::Value::object();
    out["computed"] = args;
    return out;
  });
  Answer answer = co_await work;
  co_return answer;
}

// A stand-in for a guide command whose context is given rather than captured:
// a payload with "requestContext" is admitted by the store with that request
// context, as the service admits a guide once it has captured its context,
// and no guide task is started (so it is for admissions that are refused);
// without it the command runs as the service runs it.
Task<Answer> guide_context_stand_in(AppService& service, std::string name, json::Value args) {
  json::Value* payload = args.is_object() && args.contains("payload") ? &args["payload"] : nullptr;
  if (payload == nullptr || !payload->is_object() || !payload->contains("requestContext")) {
    Task<Answer> running = arms::start_guide(service, std::move(name), std::move(args));
    co_return co_await running;
  }
  json::Value context = (*payload)["requestContext"];
  payload->erase("requestContext");
  co_return [&]() -> Answer {
    auto guard = LUMARO_TRY(service.store());
    return guard->apply_full(name, std::move(args), store::ApplyInputs{.request_context = std::move(context)});
  }();
}

// A stand-in for accepting a construction, whose preparer is not in the test:
// it publishes one group version with given values, real functions read in
// it (declared, or measured from the construction), and one construction
// whose objects are geometry items, all listed in the notebook's current
// document, and commits them as the edit. The payload:
//   "group": {"scopeId", "versionId", "contextId", "title", "givenValues": {NAME: NOTATION}},
//   "functions": [{"itemId", "versionId", "name", "body": NOTATION, "domain": DOMAIN}],
//   "construction": {"constructionId", "versionId", "title", "parameters": {NAME: NOTATION},
//                    "objects": [{"itemId", "versionId", "label", "constructor": CONSTRUCTOR}]},
//   "measured": [{"itemId", "versionId", "name", "objectId", "selector", "parameter"}].
// The topic items linked to groups then follow the change, as they follow
// every edit of the pipeline.
// In a notation "x" is a function's input, a parameter's name stands for the
// parameter and any other name for the group's symbol; a CONSTRUCTOR holds its
// expressions as notation, and its "function" names an item of "functions".
Task<Answer> construction_stand_in(AppService& service, std::string name, json::Value args) {
  namespace fg = lumaro::foundation::geometry;
  using FExpr = functions::expression::Expr;
  const json::Value payload = args.value("payload", json::Value::object());
  app::Result<lumaro::foundation::Snapshot> snapshot = [&]() -> app::Result<lumaro::foundation::Snapshot> {
    auto guard = LUMARO_TRY(service.store());
    return guard->foundation_snapshot(args);
  }();
  if (!snapshot) co_return std::unexpected(std::move(snapshot.error()));
  lumaro::foundation::Prepared prepared;
  if (snapshot->document) prepared.base_document_id = snapshot->document->id;
  app::Result<lumaro::foundation::Document> document = lumaro::foundation::materialize(*snapshot, prepared);
  if (!document) co_return std::unexpected(std::move(document.error()));
  const std::string& notebook = snapshot->notebook_id;

  const json::Value& group = payload.at("group");
  const std::string scope_id = group.at("scopeId").get<std::string>();
  const json::Value& made = payload.at("construction");
  const std::string construction_id = made.at("constructionId").get<std::string>();
  const json::Value parameters = made.value("parameters", json::Value::object());
  // Notation read with the names of this notebook's records.
  const auto expression = [&](const std::string& text, const std::string& input) -> FExpr {
    core::Result<FExpr> parsed = functions::parser::parse(text);
    if (!parsed) throw std::invalid_argument("unreadable notation " + text);
    functions::expression::Bindings names;
    for (const std::string& symbol : parsed->symbols()) {
      if (symbol == "x" && !input.empty()) names.emplace(symbol, FExpr::symbol(input));
      else if (parameters.contains(symbol)) names.emplace(symbol, FExpr::symbol(fg::parameter_id(construction_id, symbol)));
      else names.emplace(symbol, FExpr::symbol(scope_id + ":" + symbol));
    }
    return parsed->substitute(names);
  };

  lumaro::foundation::Context context;
  context.id = group.at("contextId").get<std::string>();
  context.notebook_id = notebook;
  context.scope_id = scope_id;
  const json::Value given = group.value("givenValues", json::Value::object());
  for (const auto& [symbol, value] : given.items()) {
    context.symbols.push_back(scalar::Symbol{scope_id + ":" + symbol, symbol, "scalar"});
    context.given_values.push_back(json::Value{{"sources", json::Value::array()},
                                               {"symbolId", scope_id + ":" + symbol},
                                               {"value", json::to_value(expression(value.get<std::string>(), ""))}});
  }
  lumaro::foundation::connected::Scope scope;
  scope.id = group.at("versionId").get<std::string>();
  scope.scope_id = scope_id;
  scope.notebook_id = notebook;
  scope.title = group.at("title").get<std::string>();
  scope.context_version_id = context.id;

  const auto list = [&](lumaro::foundation::Item item) {
    std::erase_if(document->items, [&](const lumaro::foundation::ItemRef& listed) { return listed.item_id == item.item_id; });
    document->items.push_back(item.reference());
    prepared.items.push_back(std::move(item));
  };
  const auto function_item = [&](const json::Value& line, functions::FunctionSpec spec,
                                 const std::optional<fg::Measurement>& measured) {
    json::Value meaning = json::to_value(spec);
    meaning["scopeRef"] = json::to_value(scope.reference());
    meaning["measurement"] = measured ? measured->to_value() : json::Value(nullptr);
    lumaro::foundation::Item item;
    item.id = line.at("versionId").get<std::string>();
    item.notebook_id = notebook;
    item.item_id = line.at("itemId").get<std::string>();
    item.authored_text = spec.name + "(x)";
    item.scope_id = scope_id;
    item.meaning = json::Value{{"family", fg::function_family()}, {"payload", std::move(meaning)}};
    list(std::move(item));
  };
  algebra::Budget budget = algebra::Budget::default_();
  std::map<std::string, lumaro::foundation::ItemRef> functions_by_item;
  for (const json::Value& line : payload.value("functions", json::Value::array())) {
    functions::FunctionSpec spec;
    spec.name = line.at("name").get<std::string>();
    spec.argument = line.at("itemId").get<std::string>() + ":argument:x";
    spec.body = expression(line.at("body").get<std::string>(), spec.argument);
    spec.domain = *functions::domain::RealDomain::parse(line.value("domain", std::string("R")), budget);
    spec.codomain = functions::domain::RealDomain::all();
    functions_by_item.emplace(line.at("itemId").get<std::string>(),
                              lumaro::foundation::ItemRef{line.at("itemId").get<std::string>(),
                                                          line.at("versionId").get<std::string>()});
    function_item(line, std::move(spec), std::nullopt);
  }

  fg::Construction construction;
  construction.id = made.at("versionId").get<std::string>();
  construction.construction_id = construction_id;
  construction.notebook_id = notebook;
  construction.title = made.at("title").get<std::string>();
  construction.scope_ref = scope.reference();
  for (const auto& [parameter, value] : parameters.items()) {
    const std::string id = fg::parameter_id(construction_id, parameter);
    construction.parameters.push_back(fg::Parameter{id, parameter, functions::domain::RealDomain::all()});
    construction.current_values.insert_or_assign(id, expression(value.get<std::string>(), ""));
  }
  std::map<std::string, lumaro::foundation::ItemRef> objects;
  for (const json::Value& object : made.value("objects", json::Value::array())) {
    json::Value constructor = object.at("constructor");
    for (const char* field : {"x", "y", "radius", "angle", "input", "factor"})
      if (constructor.contains(field) && constructor[field].is_string())
        constructor[field] = json::to_value(expression(constructor[field].get<std::string>(), ""));
    json::Result<lumaro::geometry::Constructor> read = lumaro::geometry::Constructor::read(constructor);
    if (!read) throw std::invalid_argument("unreadable constructor " + constructor.dump());
    json::Value meaning{{"label", object.at("label")}, {"constructor", json::to_value(*read)}};
    if (constructor.contains("function"))
      meaning["functionRef"] = json::to_value(functions_by_item.at(constructor["function"].get<std::string>()));
    lumaro::foundation::Item item;
    item.id = object.at("versionId").get<std::string>();
    item.notebook_id = notebook;
    item.item_id = object.at("itemId").get<std::string>();
    item.authored_text = object.at("label").get<std::string>();
    item.scope_id = construction_id;
    item.meaning = json::Value{{"family", fg::geometry_family()}, {"payload", std::move(meaning)}};
    construction.members.push_back(item.reference());
    objects.emplace(item.item_id, item.reference());
    list(std::move(item));
  }
  for (const json::Value& line : payload.value("measured", json::Value::array())) {
    functions::FunctionSpec spec;
    spec.name = line.at("name").get<std::string>();
    spec.argument = line.at("itemId").get<std::string>() + ":argument:" + line.at("parameter").get<std::string>();
    spec.body = FExpr::zero();
    spec.domain = functions::domain::RealDomain::all();
    spec.codomain = functions::domain::RealDomain::all();
    fg::Measurement measured{construction.reference(), objects.at(line.at("objectId").get<std::string>()),
                             line.at("selector").get<std::string>(),
                             fg::parameter_id(construction_id, line.at("parameter").get<std::string>()), std::nullopt};
    function_item(line, std::move(spec), measured);
  }
  document->constructions.push_back(construction.reference());
  prepared.geometry.stage(std::move(construction));
  lumaro::foundation::connected::publish(*snapshot, prepared, *document, std::move(scope), std::move(context));
  prepared.document = std::move(*document);
  if (app::Status followed = lumaro::foundation::follow(*snapshot, prepared); !followed)
    co_return std::unexpected(std::move(followed.error()));
  auto guard = service.store();
  if (!guard) co_return std::unexpected(std::move(guard.error()));
  co_return (*guard)->apply_foundation(name, std::move(args), std::move(prepared));
}

std::vector<std::uint8_t> image_file(const json::Value& spec) {
  const std::string format = spec.at("format").get<std::string>();
  const std::uint32_t width = spec.value("width", 64U), height = spec.value("height", 48U);
  const bool noise = spec.value("noise", false);
  if (format == "jpeg" || format == "truncated-jpeg") {
    auto file = testing::jpeg_file(testing::picture(width, height, noise), width, height, noise ? 100 : 90,
                                   static_cast<std::uint16_t>(spec.value("orientation", 0)));
    if (format == "truncated-jpeg") file.resize(file.size() * 2 / 3);
    return file;
  }
  if (format == "png") {
    std::vector<std::uint8_t> alpha;
    if (spec.value("alpha", false)) {
      alpha.assign(std::size_t{width} * height, 255);
      for (std::size_t i = 0; i < alpha.size(); i += 2) alpha[i] = 0;
    }
    return testing::png_file(testing::picture(width, height, noise), width, height, alpha);
  }
  if (format == "bomb") return testing::png_bomb(width, height);
  if (format == "heic") {
    const std::string box = std::string("\0\0\0\x18", 4) + "ftypheic" + std::string("\0\0\0\0", 4) + "mif1heic";
    std::vector<std::uint8_t> file(box.begin(), box.end());
    file.resize(2048, 0x5A);
    return file;
  }
  const std::string text = "These are the notes of a lesson, not a photograph.\n";
  return {text.begin(), text.end()};
}

void save_image(const std::string& name, const json::Value& spec, Saved& saved) {
  const std::vector<std::uint8_t> file = image_file(spec);
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  std::size_t chunk = spec.value("chunk", std::size_t{262144});
  if (spec.contains("chunks")) chunk = (file.size() + spec["chunks"].get<std::size_t>() - 1) / spec["chunks"].get<std::size_t>();
  std::string digest = digest::sha256_hex(bytes);
  saved[name + "_length"] = file.size();
  saved[name + "_sha256"] = digest;
  std::transform(digest.begin(), digest.end(), digest.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  saved[name + "_SHA256"] = digest;
  std::size_t count = 0;
  for (std::size_t at = 0; at < file.size(); at += chunk, ++count) {
    const std::size_t size = std::min(chunk, file.size() - at);
    const std::string index = name + "_" + std::to_string(count);
    saved[index] = pages::base64_encode({file.data() + at, size});
    std::string chunk_digest = digest::sha256_hex(bytes.substr(at, size));
    saved[index + "_sha256"] = chunk_digest;
    std::transform(chunk_digest.begin(), chunk_digest.end(), chunk_digest.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    saved[index + "_SHA"] = chunk_digest;
    saved[index + "_offset"] = at;
  }
  saved[name + "_count"] = count;
  for (std::size_t at = 0, k = 0; at < file.size(); at += 262144, ++k) {
    const std::string piece = pages::base64_encode({file.data() + at, std::min<std::size_t>(262144, file.size() - at)});
    saved[name + "_read_" + std::to_string(k)] = piece;
    saved[name + "_read_last"] = piece;
    saved[name + "_read_last_offset"] = at;
  }
}

// A chat tutor that answers every question with the answer last set, in two
// streamed events, keeping each request it receives; beside it, an ink reader
// that reads every row of ink as "x+1" and a page-photo reader that reads
// every page as two lines.
struct FakeTutor {
  std::mutex mutex;
  std::string answer;
  testing::FakeService service;  // last: stopped before what its handlers read

  void answers(std::string next) {
    std::lock_guard lock(mutex);
    answer = std::move(next);
  }
};

std::unique_ptr<FakeTutor> fake_tutor(const std::string& answer) {
  auto tutor = std::make_unique<FakeTutor>();
  tutor->answer = answer;
  FakeTutor* kept = tutor.get();
  tutor->service.server().Post("/chat/completions", [kept](const httplib::Request& request, httplib::Response& response) {
    kept->service.keep(request);
    std::string text;
    {
      std::lock_guard lock(kept->mutex);
      text = kept->answer;
    }
    response.set_content(testing::delta(text) + testing::delta("", "stop") + testing::sse("[DONE]"), "text/event-stream");
  });
  tutor->service.server().Post("/api/v4.0/iink/batch", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("x+1", "application/x-latex");
  });
  tutor->service.server().Post("/v3/text", [](const httplib::Request&, httplib::Response& response) {
    json::Value lines = json::Value::array();
    int y = 40;
    for (const auto& [type, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"text", "1. \\(2x + 3 = 11\\)"}, {"math", "2x = 11 - 3"}, {"math", "2x = 8"}, {"math", "x = 4"}}) {
      lines.push_back({{"type", type},
                       {"text", text},
                       {"cnt", {{80, y}, {400, y}, {400, y + 30}, {80, y + 30}}},
                       {"confidence", 0.98},
                       {"included", true}});
      y += 40;
    }
    response.set_content(json::write(json::Value{{"text", "a page"}, {"line_data", lines}, {"confidence", 0.9}, {"request_id", "r1"}}),
                         "application/json");
  });
  tutor->service.start();
  return tutor;
}

// Waits for an event of `kind` among those after the first `from`.
bool await_event(ServiceFixture& fixture, const std::string& kind, std::size_t from = 0) {
  for (int i = 0; i < 1000; ++i) {
    const std::vector<json::Value> events = fixture.events();
    for (std::size_t at = from; at < events.size(); ++at)
      if (events[at].is_object() && events[at].value("kind", std::string()) == kind) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A step on the files of the data folder, the fake account service or the
// saved values; false when the step is none of these.
bool account_step(const json::Value& step, ServiceFixture& fixture, testing::FakeAccounts* accounts, Saved& saved) {
  if (step.contains("generate")) {
    for (const auto& [name, spec] : step["generate"].items()) {
      if (spec.contains("integers")) {
        json::Value list = json::Value::array();
        const std::int64_t first = spec["integers"][0].get<std::int64_t>();
        for (std::int64_t i = 0; i < spec["integers"][1].get<std::int64_t>(); ++i) list.push_back(first + i);
        saved[name] = std::move(list);
      } else if (spec.contains("csv")) {
        const std::size_t rows = spec["csv"].at("rows").get<std::size_t>();
        const std::size_t note = spec["csv"].value("note", std::size_t{8});
        std::string table = "name,height,note\n";
        for (std::size_t i = 0; i < rows; ++i) {
          std::string letters(note, 'a');
          for (std::size_t k = 0; k < note; ++k) letters[k] = static_cast<char>('a' + (i * 7 + k) % 26);
          table += "p" + std::to_string(i) + "," + std::to_string(140 + i % 50) + "." + std::to_string(i % 10) + "," +
                   letters + "\n";
        }
        const std::size_t chunk = spec.value("chunk", std::size_t{65536});
        saved[name + "_length"] = table.size();
        saved[name + "_sha256"] = digest::sha256_hex(table);
        std::size_t count = 0;
        for (std::size_t at = 0; at < table.size(); at += chunk, ++count) {
          json::Value bytes = json::Value::array();
          for (char c : std::string_view(table).substr(at, chunk)) bytes.push_back(static_cast<unsigned char>(c));
          saved[name + "_" + std::to_string(count)] = std::move(bytes);
          saved[name + "_" + std::to_string(count) + "_offset"] = at;
        }
        saved[name + "_count"] = count;
      } else if (spec.contains("keys")) {
        json::Value object = json::Value::object();
        for (std::int64_t i = 1; i <= spec["keys"][1].get<std::int64_t>(); ++i)
          object[spec["keys"][0].get<std::string>() + std::to_string(i)] = spec.value("value", json::Value("v"));
        saved[name] = std::move(object);
      } else {
        saved[name] = std::string(spec.at("text").get<std::size_t>(), 'a');
      }
    }
    return true;
  }
  if (step.contains("accountService")) {
    EXPECT_NE(accounts, nullptr) << "no fake account service in this case";
    if (accounts == nullptr) return true;
    const json::Value& order = step["accountService"];
    if (order.contains("endSessions"))
      accounts->end_sessions(order["endSessions"][0].get<int>(), order["endSessions"][1].get<std::string>());
    if (order.contains("next")) {
      const json::Value& next = order["next"];
      accounts->next(next.at("path").get<std::string>(),
                     {.status = next.value("status", 200), .body = next.value("body", std::string())});
    }
    return true;
  }
  if (step.contains("files")) {
    const json::Value checked = substitute(step["files"], saved);
    for (const auto& [name, wanted] : checked.items()) {
      const fs::path path = fixture.data() / name;
      std::error_code ec;
      const bool there = fs::exists(fs::symlink_status(path, ec));
      if (wanted.is_null()) {
        EXPECT_FALSE(there) << name << " should be absent";
        continue;
      }
      if (!there) {
        ADD_FAILURE() << name << " is missing";
        continue;
      }
      if (wanted.contains("mode")) {
        struct stat entry {};
        ::stat(path.c_str(), &entry);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%o", entry.st_mode & 0777);
        EXPECT_EQ(std::string(mode), wanted["mode"].get<std::string>()) << name;
      }
      if (wanted.contains("json") || wanted.contains("size")) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const json::Result<json::Value> held = json::parse(text.str());
        if (!held) {
          ADD_FAILURE() << name << " holds no JSON";
          continue;
        }
        if (wanted.contains("json")) {
          EXPECT_TRUE(matches(wanted["json"], *held)) << name << " holds " << text.str().substr(0, 2000);
        }
        if (wanted.contains("size")) {
          EXPECT_EQ(held->size(), wanted["size"].get<std::size_t>()) << name;
        }
        for (const json::Value& key : wanted.value("lacks", json::Value::array()))
          EXPECT_FALSE(held->contains(key.get<std::string>())) << name << " holds " << key;
      }
    }
    return true;
  }
  return false;
}

// A digest of every row of every table of the store in the data folder, read
// on a connection of its own.
std::string store_state(ServiceFixture& fixture) {
  auto db = base::Connection::open(fixture.data() / "notebooks.sqlite3", base::Connection::Access::ReadOnly);
  EXPECT_TRUE(db.has_value());
  if (!db) return {};
  const auto names = db->query_row(
      "SELECT group_concat(name,' ') FROM (SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
      "'sqlite_%' ORDER BY name)",
      {}, [](const base::Row& row) { return row.get<std::string>(0); });
  EXPECT_TRUE(names.has_value());
  digest::Sha256 all;
  std::istringstream list(names.value_or(""));
  for (std::string table; list >> table;) {
    const auto columns = db->query_row(
        "SELECT group_concat('quote(\"'||name||'\")','||'',''||') FROM pragma_table_info(?1)", table,
        [](const base::Row& row) { return row.get<std::string>(0); });
    EXPECT_TRUE(columns.has_value()) << table;
    if (!columns) continue;
    auto statement = db->prepare("SELECT " + *columns + " FROM \"" + table + "\" ORDER BY 1");
    EXPECT_TRUE(statement.has_value()) << table;
    if (!statement) continue;
    auto rows = statement->query_map({}, [](const base::Row& row) { return row.get<std::string>(0); });
    std::vector<std::string> listed;
    if (rows)
      for (auto& row : *rows) listed.push_back(row ? *row : std::string("?"));
    std::sort(listed.begin(), listed.end());
    all.update(table + "\n");
    for (const std::string& row : listed) all.update(row + "\n");
  }
  return all.hex();
}

// A case table's text read as JSON.
json::Value read_table(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return json::Value::parse(text.str());
}

// The case of a table (a file of LUMARO_CASES) whose name starts with `name`;
// null when there is none.
json::Value find_case(const std::string& table, const std::string& name) {
  const json::Value cases = read_table(fs::path(std::getenv("LUMARO_CASES")) / table).at("cases");
  for (const json::Value& c : cases)
    if (c.at("name").get<std::string>().starts_with(name)) return c;
  return json::Value();
}

// A case run inside another shares its store with the other's notebooks:
// the command, import and run identifiers it chose (a run is named by the
// command that started it) are made its own, as every record keyed by them is
// keyed store-wide.
json::Value own_ids(const json::Value& value, const std::string& prefix) {
  if (prefix.empty()) return value;
  if (value.is_array()) {
    json::Value out = json::Value::array();
    for (const json::Value& item : value) out.push_back(own_ids(item, prefix));
    return out;
  }
  if (!value.is_object()) return value;
  json::Value out = json::Value::object();
  for (const auto& [key, member] : value.items())
    out[key] = (key == "commandId" || key == "importId" || key == "runId") && member.is_string()
                   ? json::Value(prefix + member.get<std::string>())
                   : own_ids(member, prefix);
  return out;
}

// The tables of the store's schema that hold no row.
std::vector<std::string> empty_tables(ServiceFixture& fixture) {
  auto db = base::Connection::open(fixture.data() / "notebooks.sqlite3", base::Connection::Access::ReadOnly);
  EXPECT_TRUE(db.has_value());
  if (!db) return {"notebooks.sqlite3"};
  std::vector<std::string> out;
  const auto names = db->found("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name", {});
  EXPECT_TRUE(names.has_value());
  if (!names) return out;
  for (const auto& row : names->rows) {
    const std::string table = std::get<base::Value::Text>(row[0].kind).value;
    const auto held = db->query_row("SELECT EXISTS(SELECT 1 FROM \"" + table + "\")", {},
                                    [](const base::Row& found) { return found.get<bool>(0); });
    if (!held || !*held) out.push_back(table);
  }
  return out;
}

// Every notebook of the store opened, exported whole and its probability
// runs listed, each through the command runner and answered "ok".
void read_every_notebook(ServiceFixture& fixture) {
  std::vector<std::string> notebooks;
  {
    auto db = base::Connection::open(fixture.data() / "notebooks.sqlite3", base::Connection::Access::ReadOnly);
    ASSERT_TRUE(db.has_value());
    const auto ids = db->found("SELECT id FROM notebooks ORDER BY id", {});
    ASSERT_TRUE(ids.has_value());
    for (const auto& row : ids->rows) notebooks.push_back(std::get<base::Value::Text>(row[0].kind).value);
  }
  EXPECT_FALSE(notebooks.empty());
  for (const std::string& notebook : notebooks) {
    for (const char* command : {"open_notebook", "export_notebook", "list_probability_runs"}) {
      const json::Value sent{{"command", command}, {"args", {{"notebookId", notebook}}}};
      const std::optional<std::string> output = run_line(fixture.service(), json::write(sent));
      ASSERT_TRUE(output.has_value());
      EXPECT_TRUE(json::Value::parse(*output).contains("ok")) << command << " " << notebook << ": " << output->substr(0, 2000);
    }
  }
}

// Every item version of the store read as the copy check reads it and as
// read_math_item answers it through the command runner: the same answer (the
// command's "capability" aside when the check's answer, the document's own
// view, has none), so that a topic whose items the check does not read as
// the topic does fails here.
void items_read_as_checked(ServiceFixture& fixture) {
  struct Version {
    std::string notebook, item, version;
  };
  std::vector<Version> versions;
  {
    auto db = base::Connection::open(fixture.data() / "notebooks.sqlite3", base::Connection::Access::ReadOnly);
    ASSERT_TRUE(db.has_value());
    const auto ids =
        db->found("SELECT notebook_id,coalesce(json_extract(data,'$.itemId'),''),id FROM math_items ORDER BY rowid", {});
    ASSERT_TRUE(ids.has_value());
    for (const auto& row : ids->rows)
      versions.push_back({std::get<base::Value::Text>(row[0].kind).value, std::get<base::Value::Text>(row[1].kind).value,
                          std::get<base::Value::Text>(row[2].kind).value});
  }
  EXPECT_FALSE(versions.empty());
  for (const auto& [notebook, item, version] : versions) {
    SCOPED_TRACE(version);
    json::Value checked;
    {
      auto guard = fixture.service().store();
      ASSERT_TRUE(guard);
      const app::Result<json::Value> read = store::copy::read_item(**guard, notebook, version);
      ASSERT_TRUE(read) << read.error().code << " " << read.error().message;
      checked = *read;
    }
    const json::Value sent{{"command", "read_math_item"}, {"args", {{"notebookId", notebook}, {"itemId", item}, {"versionId", version}}}};
    const std::optional<std::string> output = run_line(fixture.service(), json::write(sent));
    ASSERT_TRUE(output.has_value());
    json::Value answer = json::Value::parse(*output);
    ASSERT_TRUE(answer.contains("ok")) << output->substr(0, 2000);
    json::Value& read = answer["ok"];
    if (checked.is_object() && read.is_object() && !checked.contains("capability")) read.erase("capability");
    EXPECT_EQ(json::write(read), json::write(checked));
  }
}

// The service's reads as every_read below reaches them: sent with the
// notebook alone, sent once for each record of the notebook they read (its
// `each` lines), or left out because they read no notebook, or read nothing
// the walk's other reads do not answer. ServiceCases.EveryReadIsWalkedOrLeftOut
// fails when a read of the dispatcher's table is in none of them, so a new
// read is walked over every damaged copy or said to be left out.
constexpr const char* kOfNotebook[] = {
    "open_notebook",        "export_notebook",       "list_working_steps",    "list_math_items",
    "list_probability_runs", "list_page_imports",     "list_page_versions",    "list_page_markings",
    "list_page_extractions", "list_logic_models",     "list_draft_versions",   "read_counting_view",
    "read_integer_view",    "read_sequence_view",    "read_probability_view", "read_data_view",
    "read_page_marking"};
constexpr const char* kOfARecord[] = {
    "list_math_items",     "list_working_steps",   "read_working_step",          "read_math_item",
    "read_algebra_scope",  "read_algebra_system",  "read_logic_proof",           "read_probability_run",
    "read_data_import",    "read_data_original",   "read_data_rows",             "read_geometry_construction",
    "read_logic_model",    "read_page_marking",    "read_page_reading",          "list_page_versions",
    "read_page_asset",     "open_guide",           "inspect_math_revision"};
constexpr const char* kLeftOut[] = {
    // Of no notebook: the definitions, the activity and status of the
    // services, and the store's lists of notebooks.
    "algebra_definitions", "global_tutor_activity", "list_notebook_summaries", "list_notebooks",
    "logic_definitions", "page_extraction_activity", "provider_status",
    // One cell's origin, which the rows read_data_rows answers carry for
    // every cell.
    "read_data_cell_origin"};

template <std::size_t N>
bool listed_in(const char* const (&list)[N], std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

TEST(ServiceCases, EveryReadIsWalkedOrLeftOut) {
  for (const std::string_view name : arms::read_arm_names()) {
    const int in = int{listed_in(kOfNotebook, name) || listed_in(kOfARecord, name)} + int{listed_in(kLeftOut, name)};
    EXPECT_EQ(in, 1) << name << (in == 0 ? ": a read the damaged copies' walk neither sends nor leaves out"
                                         : ": both walked and left out");
  }
  const std::vector<std::string_view> names = arms::read_arm_names();
  const auto known = [&](const auto& list) {
    for (const char* name : list)
      EXPECT_NE(std::find(names.begin(), names.end(), std::string_view(name)), names.end())
          << name << ": listed, but no read of the dispatcher's table";
  };
  known(kOfNotebook);
  known(kOfARecord);
  known(kLeftOut);
}

// Every read of every notebook of the store (or of those `only` names)
// through the command runner, then undo repeated to the start of the
// history and redo to its end, each move followed by the reads of what it
// makes current; each answer kept under the command and its arguments (with
// the phase it was sent in, and without the revision and command identifier
// a move is sent with, which a damaged store may hold otherwise): "ok", or
// the error answered. The reads are those of the reading commands that take
// a notebook, and those that take one of its documents, working steps, item
// versions, groups, systems, proofs, runs, data imports and originals, data
// items, constructions, logic models, page markings, pages, page versions,
// photographs, readings, guides and mathematics.
std::map<std::string, std::string> every_read(ServiceFixture& fixture,
                                              const std::optional<std::set<std::string>>& only = std::nullopt) {
  struct Named {
    std::string notebook;
    json::Value args;
  };
  std::vector<std::pair<std::string, std::int64_t>> notebooks;
  std::vector<std::pair<std::string, Named>> reads;  // command, what it reads
  {
    auto db = base::Connection::open(fixture.data() / "notebooks.sqlite3", base::Connection::Access::ReadOnly);
    EXPECT_TRUE(db.has_value());
    if (!db) return {};
    const auto text = [](const base::Value& value) {
      const auto* held = std::get_if<base::Value::Text>(&value.kind);
      return held != nullptr ? held->value : std::string();
    };
    const auto listed = db->found("SELECT id,revision FROM notebooks ORDER BY id", {});
    EXPECT_TRUE(listed.has_value());
    if (!listed) return {};
    for (const auto& row : listed->rows) {
      if (only && !only->contains(text(row[0]))) continue;
      const auto* revision = std::get_if<base::Value::Integer>(&row[1].kind);
      notebooks.emplace_back(text(row[0]), revision != nullptr ? revision->value : 0);
    }
    const auto each = [&](const char* command, const std::string& sql, auto&& args) {
      EXPECT_TRUE(listed_in(kOfARecord, command)) << command << " is sent for each record but not in kOfARecord";
      const auto rows = db->found(sql, {});
      EXPECT_TRUE(rows.has_value()) << sql;
      if (!rows) return;
      for (const auto& row : rows->rows) {
        if (only && !only->contains(text(row[0]))) continue;
        json::Value made = args(row);
        made["notebookId"] = text(row[0]);
        reads.push_back({command, {text(row[0]), std::move(made)}});
      }
    };
    const auto one = [&](const char* member) {
      return [&text, member](const auto& row) { return json::Value{{member, text(row[1])}}; };
    };
    each("list_math_items", "SELECT notebook_id,id FROM math_documents ORDER BY rowid", one("documentId"));
    each("list_working_steps", "SELECT notebook_id,id FROM math_documents ORDER BY rowid", one("documentId"));
    each("read_working_step", "SELECT notebook_id,id FROM math_steps ORDER BY rowid", one("stepId"));
    each("read_math_item",
         "SELECT notebook_id,coalesce(json_extract(data,'$.itemId'),''),id FROM math_items ORDER BY rowid",
         [&](const auto& row) { return json::Value{{"itemId", text(row[1])}, {"versionId", text(row[2])}}; });
    each("read_algebra_scope",
         "SELECT notebook_id,coalesce(json_extract(data,'$.scopeId'),''),id FROM algebra_scope_versions ORDER BY rowid",
         [&](const auto& row) {
           return json::Value{{"scope", {{"scopeId", text(row[1])}, {"versionId", text(row[2])}}}};
         });
    each("read_algebra_system",
         "SELECT notebook_id,coalesce(json_extract(data,'$.systemId'),''),id,CASE json_type(data,'$.scope') WHEN "
         "'object' THEN json_extract(data,'$.scope') ELSE 'null' END FROM algebra_system_versions ORDER BY rowid",
         [&](const auto& row) {
           return json::Value{{"scope", json::Value::parse(text(row[3]))},
                              {"system", {{"systemId", text(row[1])}, {"versionId", text(row[2])}}}};
         });
    each("read_logic_proof",
         "SELECT notebook_id,coalesce(json_extract(data,'$.proofId'),''),id FROM logic_proof_versions ORDER BY rowid",
         [&](const auto& row) {
           return json::Value{{"proofRef", {{"proofId", text(row[1])}, {"versionId", text(row[2])}}}};
         });
    each("read_probability_run", "SELECT notebook_id,id FROM probability_runs ORDER BY rowid", one("runId"));
    each("read_data_import", "SELECT notebook_id,id FROM data_imports ORDER BY rowid", one("importId"));
    each("read_data_original", "SELECT notebook_id,id FROM data_assets ORDER BY rowid",
         [&](const auto& row) { return json::Value{{"assetId", text(row[1])}, {"offset", 0}}; });
    each("read_data_rows",
         "SELECT notebook_id,coalesce(json_extract(data,'$.itemId'),''),id FROM math_items WHERE "
         "json_extract(data,'$.meaning.family.id')='data-investigation-v1' ORDER BY rowid",
         [&](const auto& row) {
           return json::Value{{"requestId", "rows-" + text(row[2])},
                              {"item", {{"itemId", text(row[1])}, {"versionId", text(row[2])}}},
                              {"count", 2}};
         });
    each("read_geometry_construction",
         "SELECT notebook_id,coalesce(json_extract(data,'$.constructionId'),''),id FROM geometry_constructions ORDER BY "
         "rowid",
         [&](const auto& row) {
           return json::Value{{"item", nullptr},
                              {"constructionRef", {{"constructionId", text(row[1])}, {"versionId", text(row[2])}}}};
         });
    each("read_logic_model", "SELECT notebook_id,id FROM logic_models ORDER BY rowid", one("versionId"));
    each("read_page_marking", "SELECT notebook_id,id FROM page_markings ORDER BY rowid", one("markingId"));
    each("read_page_marking", "SELECT notebook_id,id FROM page_versions ORDER BY rowid", one("pageVersionId"));
    each("read_page_reading", "SELECT notebook_id,id FROM page_versions ORDER BY rowid", one("pageVersionId"));
    each("read_page_reading", "SELECT notebook_id,id FROM page_reading_versions ORDER BY rowid", one("readingId"));
    each("list_page_versions", "SELECT DISTINCT notebook_id,page_id FROM page_versions ORDER BY 1,2", one("pageId"));
    each("read_page_asset", "SELECT notebook_id,id FROM image_assets ORDER BY rowid", one("assetId"));
    each("open_guide", "SELECT notebook_id,id FROM guide_attempts ORDER BY rowid", one("guideId"));
    each("inspect_math_revision", "SELECT notebook_id,id FROM mathematics ORDER BY rowid", one("mathRevisionId"));
  }
  std::map<std::string, std::string> answers;
  json::Value last;  // the last answer
  const auto send = [&](const std::string& phase, const std::string& command, const json::Value& args) {
    const std::string line = json::write(json::Value{{"command", command}, {"args", args}});
    const std::optional<std::string> output = run_line(fixture.service(), line);
    EXPECT_TRUE(output.has_value()) << line;
    if (!output) return false;
    // An answer line is {"ok":...} or {"error":...} (answer_line): a read is
    // told by its first member, without parsing what may be a whole
    // notebook; a move's answer is parsed for what it brings.
    const bool ok = output->starts_with(R"({"ok":)");
    EXPECT_TRUE(ok || output->starts_with(R"({"error":)")) << output->substr(0, 300);
    if (command == "undo_edit" || command == "redo_edit") last = json::Value::parse(*output);
    json::Value kept = args;
    kept.erase("expectedRevision");
    kept.erase("commandId");
    answers[phase + json::write(json::Value{{"command", command}, {"args", kept}})] = ok ? "ok" : output->substr(0, 300);
    return ok;
  };
  // What a move makes current: the notebook, its document, views and the
  // logic models.
  static constexpr const char* kAfterMove[] = {"open_notebook",      "list_working_steps", "list_math_items",
                                               "export_notebook",    "read_counting_view", "read_integer_view",
                                               "read_sequence_view", "read_probability_view", "read_data_view",
                                               "list_logic_models",  "read_page_marking"};
  // More moves than any notebook of a case's store has actions.
  constexpr int kMoves = 200;
  for (const auto& [notebook, revision] : notebooks) {
    const json::Value of{{"notebookId", notebook}};
    for (const char* command : kOfNotebook) send("", command, of);
    for (const auto& [command, read] : reads)
      if (read.notebook == notebook) send("", command, read.args);
    // Undo to the start of the history, then redo to its end, each move's
    // answer kept and what it brings back read again. A move past either end
    // changes nothing, and ends the walk that way.
    std::int64_t at = revision;
    for (const char* move : {"undo_edit", "redo_edit"}) {
      for (int moved = 1; moved <= kMoves; ++moved) {
        const std::string phase = std::string(move) + " " + std::to_string(moved) + ": ";
        const json::Value args{{"commandId", std::string(move) + "-" + std::to_string(moved) + "-" + notebook},
                               {"notebookId", notebook},
                               {"expectedRevision", at},
                               {"payload", json::Value::object()}};
        if (!send(phase, move, args)) {
          // A notebook at the last revision a change reaches takes no move:
          // the store's own refusal, not a read the copy broke.
          const json::Value refusal = last.value("error", json::Value::object());
          if (refusal.value("message", "") == "Notebook revision limit reached.")
            answers.erase(phase + json::write(json::Value{
                                      {"command", move},
                                      {"args", {{"notebookId", notebook}, {"payload", json::Value::object()}}}}));
          break;
        }
        const json::Value& made = last["ok"];
        const auto changes = made.find("changes");
        if (changes == made.end() || !changes->is_object() || !changes->contains("editing")) break;
        const json::Value notebook_now = made.value("notebook", json::Value::object());
        const auto now = notebook_now.find("revision");
        at = now != notebook_now.end() && now->is_number_integer() ? now->get<std::int64_t>() : at + 1;
        for (const char* command : kAfterMove) send("after " + phase, command, of);
      }
      // The reads of the notebook's own records at the start and at the end.
      for (const auto& [command, read] : reads)
        if (read.notebook == notebook) send(std::string("after every ") + move + ": ", command, read.args);
    }
  }
  return answers;
}

// A file's bytes, read in one go (byte by byte, under the sanitizers, a
// store of some megabytes took a good part of a damage's making).
std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return in ? bytes : std::string();
}

// A copy file's entries with their digests and its first entry read, once
// for the many damages made on the same copy.
struct CopyEntries {
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<std::string> digests;  // of each entry's bytes
  copy::First first;
};

std::optional<CopyEntries> copy_entries(const fs::path& path) {
  CopyEntries read;
  {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto reader = zip::Reader::open(fd);
    if (reader)
      for (const zip::Entry& entry : reader->entries())
        read.entries.emplace_back(entry.name, reader->read_whole(entry, std::uint64_t{1} << 32).value_or(""));
    ::close(fd);
  }
  if (read.entries.empty() || read.entries[0].first != copy::kFirstName) return std::nullopt;
  std::optional<copy::First> first = copy::read_first(json::Value::parse(read.entries[0].second));
  if (!first) return std::nullopt;
  read.first = std::move(*first);
  for (const auto& [name, bytes] : read.entries) read.digests.push_back(digest::sha256_hex(bytes));
  return read;
}

// The copy of `copy` with `sql` run on its store and its first entry's
// lengths and digests made to fit again (with `recount`, its counts of
// notebooks and photographs too); empty when it cannot be made.
// With `unmade`, SQL that fails (a generated damage that would break a
// unique key) sets it and answers empty, not a failure.
std::string altered_copy(const CopyEntries& copy, const std::string& sql, const fs::path& work, bool recount = false,
                         bool* unmade = nullptr) {
  std::vector<std::pair<std::string, std::string>> entries = copy.entries;
  std::vector<std::string> digests = copy.digests;
  copy::First first = copy.first;
  const fs::path database = work / "altered.sqlite3";
  fs::remove(database);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto& [name, bytes] = entries[i];
    if (name != copy::kStoreName) continue;
    std::ofstream(database, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    {
      auto connection = base::Connection::open(database);
      if (!connection) return {};
      const auto ran = connection->execute_batch(sql);
      if (!ran && unmade != nullptr) {
        *unmade = true;
        return {};
      }
      EXPECT_TRUE(ran.has_value()) << sql;
      if (recount) {
        const auto count = [&](const char* query) {
          return connection->query_row(query, {}, [](const base::Row& row) { return row.get<std::int64_t>(0); }).value_or(-1);
        };
        first.pages = count("SELECT count(*) FROM notebooks");
        first.photographs = count("SELECT count(*) FROM image_assets WHERE id NOT IN (SELECT asset_id FROM page_derivatives)");
      }
    }
    bytes = file_bytes(database);
    digests[i] = digest::sha256_hex(bytes);
  }
  for (copy::Entry& listed : first.entries)
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].first == listed.name) {
        listed.bytes = entries[i].second.size();
        listed.sha256 = digests[i];
      }
  entries[0].second = copy::write(first);
  const fs::path out = work / "altered.lumaro";
  const int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  bool written = true;
  {
    zip::Writer writer(fd);
    for (const auto& [name, bytes] : entries) written = written && writer.start(name) && writer.write(bytes);
    written = written && writer.finish();
  }
  ::close(fd);
  if (!written) return {};
  return file_bytes(out);
}

// The copy file at `path` altered as above.
std::string altered_copy(const fs::path& path, const std::string& sql, const fs::path& work, bool recount = false) {
  const std::optional<CopyEntries> copy = copy_entries(path);
  return copy ? altered_copy(*copy, sql, work, recount) : std::string();
}

// The store of the copy file at `path`, written to `into`; false when the
// copy holds none.
bool copy_store(const fs::path& path, const fs::path& into) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool found = false;
  if (auto reader = zip::Reader::open(fd))
    for (const zip::Entry& entry : reader->entries())
      if (entry.name == copy::kStoreName) {
        const std::string bytes = reader->read_whole(entry, std::uint64_t{1} << 32).value_or("");
        std::ofstream(into, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        found = true;
      }
  ::close(fd);
  return found;
}

// A damage made from the copy's own rows: its name (the table, the column
// and member, the kind and the row), its SQL, the notebooks it touches
// (empty: it cannot tell, every notebook is read) and whether it must be
// refused.
struct Generated {
  std::string name;
  std::string sql;
  std::set<std::string> notebooks;
  bool refused = false;
};

std::string sql_quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Each member of `value` at any depth, with the JSON path SQLite's json_set
// reaches it by and its depth (1: a member of the record itself).
void members_of(const json::Value& value, const std::string& path, int depth,
                std::vector<std::tuple<std::string, const json::Value*, int>>& out) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      const std::string at = path + ".\"" + key + "\"";
      out.emplace_back(at, &member, depth + 1);
      members_of(member, at, depth + 1, out);
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      const std::string at = path + "[" + std::to_string(i) + "]";
      out.emplace_back(at, &value[i], depth + 1);
      members_of(value[i], at, depth + 1, out);
    }
  }
}

// The damages of `kinds` over every table of the copy's store that holds
// rows, each made on the table's oldest row, its newest and a row a head or
// a current pointer names (an older version, the current one, a redo frame
// in the head's row):
//   "type": a member of a record (or a column) of another type;
//   "idsOnly": a record left with its identifiers only;
//   "foreign": an identifier inside a record, or a column, that names a row
//     of some table pointed at a row of the same table of another notebook;
//   "none": the same pointed at no row;
//   "integers": each whole number, of a record or a column, 2^53, -1 and
//     2^63 - 1;
//   "text": a text of a record (or a column that is no identifier) 3 MB long;
//   "deleted": the row deleted, on the table's oldest row, one in the middle
//     and its newest (with `every_row`, on each of its rows).
// Each member of a record's shape is damaged (the elements of an array
// alike), its identifiers on each row chosen and its types, whole numbers and
// texts on the first row that holds them; with `per_column`, at most that
// many members of each column for a kind and a row (of each table, for a
// type changed or a long text), spread over the record.
std::vector<Generated> generated_damages(const fs::path& store, const std::set<std::string>& kinds,
                                         const std::set<std::string>& refused, std::size_t per_column,
                                         bool every_row) {
  std::vector<Generated> out;
  auto db = base::Connection::open(store, base::Connection::Access::ReadOnly);
  EXPECT_TRUE(db.has_value());
  if (!db) return out;
  const auto text = [](const base::Value& value) {
    const auto* held = std::get_if<base::Value::Text>(&value.kind);
    return held != nullptr ? held->value : std::string();
  };
  struct Column {
    std::string name;
    bool key = false;
  };
  std::vector<std::pair<std::string, std::vector<Column>>> tables;
  {
    const auto names = db->found(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name", {});
    EXPECT_TRUE(names.has_value());
    if (!names) return out;
    for (const auto& row : names->rows) {
      const std::string table = text(row[0]);
      const auto columns = db->found("SELECT name,pk FROM pragma_table_info(?1)", {base::Value::Text{table}});
      EXPECT_TRUE(columns.has_value()) << table;
      if (!columns) continue;
      std::vector<Column> listed;
      for (const auto& column : columns->rows)
        listed.push_back({text(column[0]), std::get<base::Value::Integer>(column[1].kind).value != 0});
      tables.emplace_back(table, std::move(listed));
    }
  }
  const auto has = [](const std::vector<Column>& columns, const std::string& name) {
    return std::any_of(columns.begin(), columns.end(), [&](const Column& c) { return c.name == name; });
  };
  // Every row's own identifier: its table and notebook; and by table, the
  // identifiers of each notebook's rows.
  struct Owner {
    std::string table, notebook;
  };
  std::map<std::string, std::vector<Owner>> owners;
  std::map<std::string, std::map<std::string, std::string>> of_table;  // table, notebook: an id
  for (const auto& [table, columns] : tables) {
    if (!has(columns, "id")) continue;
    const std::string notebook = table == "notebooks" ? "id" : has(columns, "notebook_id") ? "notebook_id" : "''";
    const auto rows = db->found("SELECT id," + notebook + " FROM \"" + table + "\" ORDER BY rowid", {});
    if (!rows) continue;
    for (const auto& row : rows->rows) {
      const std::string id = text(row[0]);
      if (id.empty()) continue;
      owners[id].push_back({table, text(row[1])});
      of_table[table].emplace(text(row[1]), id);
    }
  }
  // The rows a head or current pointer names.
  std::set<std::pair<std::string, std::string>> heads;  // table, id
  for (const auto& [table, columns] : tables) {
    if (table.find("head") == std::string::npos && !table.starts_with("current_")) continue;
    for (const Column& column : columns) {
      if (column.name == "notebook_id") continue;
      const auto rows = db->found("SELECT \"" + column.name + "\" FROM \"" + table + "\"", {});
      if (!rows) continue;
      for (const auto& row : rows->rows) {
        const auto found = owners.find(text(row[0]));
        if (found != owners.end())
          for (const Owner& owner : found->second) heads.emplace(owner.table, text(row[0]));
      }
    }
  }
  const std::string huge = "replace(hex(zeroblob(1572864)),'0','a')";  // 3 MB of "a"
  std::set<std::string> shaped;
  // The damages by table, column, kind and row, in the order first made.
  std::map<std::string, std::vector<Generated>> groups;
  std::vector<std::string> order;
  const auto column_of = [](const std::string& what) { return what.substr(0, what.find_first_of(".[")); };
  const std::pair<const char*, const char*> whole[] = {
      {"2^53", "9007199254740992"}, {"-1", "-1"}, {"2^63 - 1", "9223372036854775807"}};
  for (const auto& [table, columns] : tables) {
    const bool own = has(columns, "notebook_id");
    const bool identified = has(columns, "id");
    std::string select = "rowid";
    for (const Column& column : columns) select += ",\"" + column.name + "\"";
    const auto rows = db->found("SELECT " + select + " FROM \"" + table + "\" ORDER BY rowid", {});
    EXPECT_TRUE(rows.has_value()) << table;
    if (!rows || rows->rows.empty()) continue;
    // The rows damaged: the oldest, the newest, and one a head names.
    std::vector<std::pair<std::string, std::size_t>> chosen{{"oldest", 0}};
    if (rows->rows.size() > 1) chosen.emplace_back("newest", rows->rows.size() - 1);
    if (identified) {
      const std::size_t id_at = 1 + static_cast<std::size_t>(
                                        std::find_if(columns.begin(), columns.end(),
                                                     [](const Column& c) { return c.name == "id"; }) -
                                        columns.begin());
      for (std::size_t i = 1; i + 1 < rows->rows.size(); ++i)
        if (heads.contains({table, text(rows->rows[i][id_at])})) {
          chosen.emplace_back("head", i);
          break;
        }
    }
    // A row deleted, the copy's digests made to fit again: its oldest, one in
    // the middle and its newest (with `every_row`, each row), whatever names
    // it, so that a version undo or redo would reach must be there.
    if (kinds.contains("deleted")) {
      std::vector<std::pair<std::string, std::size_t>> deleted;
      if (every_row)
        for (std::size_t i = 0; i < rows->rows.size(); ++i) deleted.emplace_back("row " + std::to_string(i + 1), i);
      else
        for (const auto& [which, index] : {std::pair<const char*, std::size_t>{"oldest", 0},
                                           {"middle", rows->rows.size() / 2},
                                           {"newest", rows->rows.size() - 1}})
          if (std::none_of(deleted.begin(), deleted.end(), [&](const auto& one) { return one.second == index; }))
            deleted.emplace_back(std::string(which) + " row", index);
      for (const auto& [which, index] : deleted) {
        const std::vector<base::Value>& row = rows->rows[index];
        std::set<std::string> touched;
        for (std::size_t c = 0; c < columns.size(); ++c) {
          if (columns[c].name == "notebook_id" || (table == "notebooks" && columns[c].name == "id"))
            touched.insert(text(row[c + 1]));
          // A row without a notebook of its own goes with those of the rows
          // it names.
          if (!own && table != "notebooks")
            if (const auto found = owners.find(text(row[c + 1])); found != owners.end())
              for (const Owner& owner : found->second)
                if (!owner.notebook.empty()) touched.insert(owner.notebook);
        }
        const std::string group = table + ": deleted (" + which + ")";
        order.push_back(group);
        groups[group].push_back(Generated{
            table + ": deleted (" + which + ")",
            "DELETE FROM \"" + table + "\" WHERE rowid=" +
                std::to_string(std::get<base::Value::Integer>(row[0].kind).value) + ";",
            touched, refused.contains("deleted")});
      }
    }
    for (const auto& [which, index] : chosen) {
      const std::vector<base::Value>& row = rows->rows[index];
      const std::int64_t rowid = std::get<base::Value::Integer>(row[0].kind).value;
      const std::string where = " WHERE rowid=" + std::to_string(rowid) + ";";
      std::set<std::string> touched;
      std::string own_id;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].name == "notebook_id" || (table == "notebooks" && columns[c].name == "id"))
          touched.insert(text(row[c + 1]));
        if (columns[c].name == "id") own_id = text(row[c + 1]);
      }
      // A row without a notebook of its own belongs to that of the rows it
      // names.
      if (!own && table != "notebooks")
        for (std::size_t c = 0; c < columns.size(); ++c)
          if (const auto found = owners.find(text(row[c + 1])); found != owners.end())
            for (const Owner& owner : found->second)
              if (!owner.notebook.empty()) touched.insert(owner.notebook);
      const std::string notebook = own ? text(row[1 + static_cast<std::size_t>(
                                                          std::find_if(columns.begin(), columns.end(),
                                                                       [](const Column& col) { return col.name == "notebook_id"; }) -
                                                          columns.begin())])
                                       : std::string();
      // `moves`: the damage moves the row to another notebook rather than
      // making it name one (a key of a row without a notebook of its own,
      // which it finds its notebook through), or names a row in a stored
      // answer, which is only sent back as it was: it need not be refused.
      const auto add = [&](const std::string& kind, const std::string& what, const std::string& sql,
                           std::set<std::string> also = {}, bool moves = false) {
        std::string shape;
        for (std::size_t i = 0; i < what.size(); ++i) {
          if (what[i] != '[') {
            shape += what[i];
            continue;
          }
          shape += "[*]";
          i = what.find(']', i);
        }
        // A type, a whole number or a long text is damaged on one row of
        // the table only; the identifiers on each row chosen.
        const bool once = kind != "foreign" && kind != "none";
        if (!shaped.insert(table + "." + shape + ": " + kind + (once ? "" : which)).second) return;
        Generated made{table + "." + what + ": " + kind + " (" + which + " row)", sql, touched,
                       refused.contains(kind) && !moves};
        made.notebooks.insert(also.begin(), also.end());
        // A type is changed, and a text made long, in `per_column` members
        // of each table, the other kinds in that many of each column.
        const bool tabled = kind == "type" || kind == "text";
        const std::string group = table + (tabled ? std::string() : "." + column_of(what)) + ": " + kind + " (" + which + ")";
        if (!groups.contains(group)) order.push_back(group);
        groups[group].push_back(std::move(made));
      };
      // Another notebook's row of the table that owns `id`; empty when no
      // other notebook has one.
      const auto foreign = [&](const std::string& id) -> std::pair<std::string, std::string> {
        const auto found = owners.find(id);
        if (found == owners.end()) return {};
        for (const Owner& owner : found->second)
          for (const auto& [other, other_id] : of_table[owner.table])
            if (other != owner.notebook && other != notebook && other_id != id) return {other_id, other};
        return {};
      };
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const Column& column = columns[c];
        const base::Value& cell = row[c + 1];
        const std::string name = "\"" + column.name + "\"";
        if (const auto* number = std::get_if<base::Value::Integer>(&cell.kind)) {
          (void)number;
          if (kinds.contains("type")) add("type", column.name, "UPDATE \"" + table + "\" SET " + name + "='seven'" + where);
          if (kinds.contains("integers"))
            for (const auto& [label, value] : whole)
              add(std::string("integers ") + label, column.name,
                  "UPDATE \"" + table + "\" SET " + name + "=" + value + where);
          continue;
        }
        const auto* held = std::get_if<base::Value::Text>(&cell.kind);
        if (held == nullptr) continue;
        const json::Result<json::Value> parsed = json::parse(held->value);
        const bool record = parsed && (parsed->is_object() || parsed->is_array());
        if (!record) {
          const bool names_row = owners.contains(held->value);
          if (names_row && column.name != "notebook_id" && held->value != own_id) {
            if (kinds.contains("foreign"))
              if (const auto [other, other_notebook] = foreign(held->value); !other.empty())
                add("foreign", column.name, "UPDATE \"" + table + "\" SET " + name + "=" + sql_quoted(other) + where,
                    {other_notebook}, !own && table != "notebooks" && column.key);
            if (kinds.contains("none"))
              add("none", column.name, "UPDATE \"" + table + "\" SET " + name + "='no-such-row'" + where);
          }
          if (kinds.contains("type")) add("type", column.name, "UPDATE \"" + table + "\" SET " + name + "=7" + where);
          if (kinds.contains("text") && !names_row && !column.key)
            add("text", column.name, "UPDATE \"" + table + "\" SET " + name + "=" + huge + where);
          continue;
        }
        std::vector<std::tuple<std::string, const json::Value*, int>> members;
        members_of(*parsed, "$", 0, members);
        const auto set = [&](const std::string& path, const std::string& value) {
          return "UPDATE \"" + table + "\" SET " + name + "=json_set(" + name + "," + sql_quoted(path) + "," + value +
                 ")" + where;
        };
        bool long_text = false;
        for (const auto& [path, member, depth] : members) {
          const std::string what = column.name + path.substr(1);
          if (member->is_string()) {
            const std::string value = member->get<std::string>();
            const bool names_row = owners.contains(value);
            if (names_row && value != own_id) {
              if (kinds.contains("foreign"))
                if (const auto [other, other_notebook] = foreign(value); !other.empty())
                  add("foreign", what, set(path, sql_quoted(other)), {other_notebook}, table == "commands");
              if (kinds.contains("none")) add("none", what, set(path, "'no-such-row'"));
            }
            if (kinds.contains("text") && !long_text && !names_row && !value.empty()) {
              long_text = true;
              add("text", what, set(path, huge));
            }
          }
          if (member->is_number_integer() && kinds.contains("integers"))
            for (const auto& [label, value] : whole) add(std::string("integers ") + label, what, set(path, value));
          if (depth == 1 && kinds.contains("type")) {
            const char* other = member->is_string()                      ? "7"
                                : member->is_number() || member->is_null() ? "'7'"
                                : member->is_object()                     ? "json('[]')"
                                : member->is_array()                      ? "json('{}')"
                                                                          : "'true'";
            add("type", what, set(path, other));
          }
        }
        if (kinds.contains("idsOnly") && parsed->is_object()) {
          std::string kept = "json_object(";
          bool first = true;
          for (const auto& [key, member] : parsed->items()) {
            if (key != "id" && !key.ends_with("Id") && !key.ends_with("Ids")) continue;
            kept += std::string(first ? "" : ",") + sql_quoted(key) + ",json(" + name + "->" +
                    sql_quoted("$.\"" + key + "\"") + ")";
            first = false;
          }
          add("idsOnly", column.name, "UPDATE \"" + table + "\" SET " + name + "=" + kept + ")" + where);
        }
      }
    }
  }
  // At most `per_column` members of a column for each kind and row (0: every
  // one), spread over the record.
  for (const std::string& group : order) {
    std::vector<Generated>& made = groups[group];
    // A table's members of records before its columns: what its readers
    // read most.
    std::stable_partition(made.begin(), made.end(),
                          [](const Generated& damage) { return damage.name.find(".\"") != std::string::npos; });
    const std::size_t taken = per_column == 0 ? made.size() : std::min(per_column, made.size());
    for (std::size_t i = 0; i < taken; ++i) out.push_back(std::move(made[i * made.size() / taken]));
  }
  return out;
}

// The damages of every `shards`-th table from the `index`-th, the tables
// dealt in turn in the order they are damaged, so that that many runs side
// by side share them out. A table's damages stay together: most are made on
// the same copies of a few notebooks, each made and read undamaged once in a
// run.
std::vector<Generated> dealt(std::vector<Generated> damages, std::size_t index, std::size_t shards) {
  std::map<std::string, std::size_t> dealt_to;  // table: its run
  std::vector<Generated> kept;
  for (Generated& damage : damages) {
    const std::string table = damage.name.substr(0, damage.name.find_first_of(".:"));
    const auto to = dealt_to.try_emplace(table, dealt_to.size() % shards).first;
    if (to->second == index) kept.push_back(std::move(damage));
  }
  return kept;
}

TEST(ServiceCases, DamagesAreDealtOverShardsEachOnce) {
  std::vector<Generated> damages;
  for (const char* name : {"notebooks: deleted (oldest row)", "notebooks.data.\"title\": type (oldest row)", "pages",
                           "pages.data: idsOnly (newest row)", "math_items: deleted (middle row)", "drafts",
                           "guide_attempts.data.\"id\": none (oldest row)", "math_items.data: text (newest row)"})
    damages.push_back({name, "", {}, false});
  for (std::size_t shards = 1; shards <= 4; ++shards) {
    std::map<std::string, int> seen;
    std::map<std::string, std::size_t> table_in;
    for (std::size_t index = 0; index < shards; ++index)
      for (const Generated& damage : dealt(damages, index, shards)) {
        ++seen[damage.name];
        const std::string table = damage.name.substr(0, damage.name.find_first_of(".:"));
        EXPECT_EQ(table_in.try_emplace(table, index).first->second, index) << table << " split over runs";
      }
    EXPECT_EQ(seen.size(), damages.size()) << shards << " runs";
    for (const auto& [name, times] : seen) EXPECT_EQ(times, 1) << name << " in " << shards << " runs";
  }
}

// The SQL that leaves in the copy's store at `store` only the notebooks of
// `kept` and the rows that belong to them, the file made small again.
std::string trimming(const fs::path& store, const std::set<std::string>& kept) {
  auto db = base::Connection::open(store, base::Connection::Access::ReadOnly);
  EXPECT_TRUE(db.has_value());
  if (!db) return {};
  std::string among;
  for (const std::string& id : kept) among += (among.empty() ? "" : ",") + sql_quoted(id);
  std::string sql = "DELETE FROM notebooks WHERE id NOT IN (" + among + ");\n";
  std::string orphans;
  const auto tables = db->found(
      "SELECT m.name,EXISTS(SELECT 1 FROM pragma_table_info(m.name) WHERE name='notebook_id') FROM sqlite_master m "
      "WHERE m.type='table' AND m.name NOT LIKE 'sqlite_%' ORDER BY m.name",
      {});
  EXPECT_TRUE(tables.has_value());
  if (!tables) return {};
  for (const auto& row : tables->rows) {
    const std::string table = std::get<base::Value::Text>(row[0].kind).value;
    if (std::get<base::Value::Integer>(row[1].kind).value != 0) {
      sql += "DELETE FROM \"" + table + "\" WHERE notebook_id NOT IN (" + among + ");\n";
      continue;
    }
    // A row without a notebook of its own goes with the rows it names.
    const auto keys = db->found("SELECT \"from\",\"table\",\"to\" FROM pragma_foreign_key_list(?1)", {base::Value::Text{table}});
    if (!keys) continue;
    for (const auto& key : keys->rows) {
      const auto cell = [&](std::size_t i) { return std::get<base::Value::Text>(key[i].kind).value; };
      orphans += "DELETE FROM \"" + table + "\" WHERE \"" + cell(0) + "\" IS NOT NULL AND \"" + cell(0) +
                 "\" NOT IN (SELECT \"" + cell(2) + "\" FROM \"" + cell(1) + "\");\n";
    }
  }
  // Rows that name rows without a notebook of their own, in turn.
  return sql + orphans + orphans + "VACUUM;";
}

void run_case(const json::Value& c) {
  const json::Value setup = c.value("setup", json::Value::object());
  std::map<std::string, std::string> environment;
  const json::Value variables = setup.value("environment", json::Value::object());
  for (const auto& [k, v] : variables.items()) environment[k] = v.get<std::string>();
  std::unique_ptr<testing::FakeAccounts> accounts;  // outlives the service
  if (setup.value("fakeAccounts", false)) {
    accounts = std::make_unique<testing::FakeAccounts>();
    environment["LUMARO_SERVICE_URL"] = accounts->base();
  }
  std::unique_ptr<FakeTutor> tutor;  // outlives the service
  if (setup.contains("fakeTutor")) tutor = fake_tutor(setup["fakeTutor"].get<std::string>());
  const bool readers = setup.value("fakeReaders", false);
  // What every service of the case is opened with, its own and those over
  // the data folders that "service" steps name.
  const auto prepare = [&](ServiceFixture& made) {
    if (tutor) {
      providers::Providers provided;
      provided.client = providers::HttpClient::make();
      provided.chat_endpoint = tutor->service.url("/chat/completions");
      provided.deepseek_api_key = "sk-case-tutor";
      if (readers) {
        provided.ink_endpoint = tutor->service.url("/api/v4.0/iink/batch");
        provided.myscript_api_key = "case-ink-key";
        provided.myscript_hmac_key = "case-ink-hmac";
        provided.page_endpoint = tutor->service.url("/v3/text");
        provided.mathpix_app_id = "case-page-id";
        provided.mathpix_app_key = "case-page-key";
      }
      made.provide(std::move(provided));
    }
    const json::Value stand_ins = setup.value("standIns", json::Value::array());
    for (const auto& name : stand_ins) made.stand_in(name.get<std::string>(), computing_stand_in);
    if (setup.contains("publishingStandIn"))
      made.stand_in(setup["publishingStandIn"].get<std::string>(), publishing_stand_in);
    if (setup.contains("constructionStandIn"))
      made.stand_in(setup["constructionStandIn"].get<std::string>(), construction_stand_in);
    if (setup.contains("guideContextStandIn"))
      made.stand_in(setup["guideContextStandIn"].get<std::string>(), guide_context_stand_in);
  };
  ServiceFixture fixture(environment);
  prepare(fixture);
  std::map<std::string, std::unique_ptr<ServiceFixture>> others;
  ServiceFixture* current = &fixture;
  AppService& service = fixture.service();
  // Cases of the account's own commands keep the notebooks on this device
  // (no carrying up, no forwarding), as a service without the online
  // notebook does.
  if (!setup.value("notebooksOnline", true)) service.account().set_notebooks_online(false);
  std::vector<Permit> held;
  if (setup.value("holdComputations", false)) {
    while (auto permit = service.permits().try_computation()) held.push_back(std::move(*permit));
    ASSERT_EQ(held.size(), 2U);
  }
  if (setup.value("poisonStore", false)) fail_holding([&] { return service.store(); });

  Saved saved;
  const json::Value images = setup.value("images", json::Value::object());
  for (const auto& [name, spec] : images.items()) save_image(name, spec, saved);
  int index = 0;
  // The case run inside this one, when a "runCase" step runs one.
  struct Included {
    std::string prefix;
    std::size_t events_from = 0;
  };
  std::optional<Included> included;
  int runs = 0;
  std::size_t last_sent = 0;
  std::string own_prefix;  // of the identifiers the included steps choose
  std::function<void(const json::Value&)> run_step;
  run_step = [&](const json::Value& step) {
    SCOPED_TRACE("step " + std::to_string(index++) + ": " + step.dump().substr(0, 2000));
    if (step.contains("include")) {
      // Steps kept apart for more than one case: tests/cases/fixtures/NAME.json,
      // with the identifiers they choose made their own by "ids" (a prefix).
      const json::Value steps = read_table(fs::path(std::getenv("LUMARO_CASES")) / "fixtures" /
                                           (step["include"].get<std::string>() + ".json")).at("steps");
      const std::string outer = own_prefix;
      own_prefix += step.value("ids", std::string());
      for (const json::Value& inner : steps) {
        run_step(inner);
        if (::testing::Test::HasFatalFailure()) break;
      }
      own_prefix = outer;
      return;
    }
    if (step.contains("runCase")) {
      ASSERT_FALSE(included) << "a case run inside a case runs no other";
      const json::Value& which = step["runCase"];
      const json::Value other = find_case(which.at("table").get<std::string>(), which.at("name").get<std::string>());
      ASSERT_TRUE(other.is_object()) << which.dump();
      const json::Value other_setup = other.value("setup", json::Value::object());
      for (const auto& [key, value] : other_setup.items()) {
        ASSERT_TRUE(key == "images" || key == "fakeTutor" || (setup.contains(key) && setup[key] == value))
            << "a case run inside another takes no setup " << key;
        if (key == "fakeTutor") {
          ASSERT_TRUE(tutor) << "a fake tutor is needed";
          tutor->answers(value.get<std::string>());
        }
      }
      const json::Value other_images = other_setup.value("images", json::Value::object());
      for (const auto& [name, spec] : other_images.items()) save_image(name, spec, saved);
      included = Included{"run" + std::to_string(++runs) + "-", current->events().size()};
      const std::size_t first = which.value("steps", other.at("steps").size());
      for (std::size_t i = 0; i < first && i < other.at("steps").size(); ++i) {
        run_step(other.at("steps")[i]);
        if (::testing::Test::HasFatalFailure()) break;
      }
      included.reset();
      return;
    }
    if (step.contains("tutorAnswers")) {
      ASSERT_TRUE(tutor) << "no fake tutor in this case";
      tutor->answers(step["tutorAnswers"].get<std::string>());
      return;
    }
    if (step.contains("service")) {
      const std::string name = step["service"].get<std::string>();
      if (name.empty()) {
        current = &fixture;
        return;
      }
      auto& other = others[name];
      if (!other) {
        other = std::make_unique<ServiceFixture>(environment);
        prepare(*other);
      }
      current = other.get();
      return;
    }
    if (step.contains("everyTableHolds")) {
      for (const std::string& table : empty_tables(*current)) ADD_FAILURE() << "the table " << table << " holds no row";
      return;
    }
    if (step.contains("itemsReadAsChecked")) {
      items_read_as_checked(*current);
      return;
    }
    if (step.contains("readEveryNotebook")) {
      read_every_notebook(*current);
      return;
    }
    if (step.contains("awaitEvent")) {
      // "fresh": among the events since the last command was sent.
      const std::size_t from = step.value("fresh", false) ? last_sent : included ? included->events_from : 0;
      ASSERT_TRUE(await_event(*current, step["awaitEvent"].get<std::string>(), from));
      return;
    }
    if (step.contains("repeat")) {
      const std::string name = step.at("as").get<std::string>();
      const std::int64_t count = step["repeat"].get<std::int64_t>();
      // The first round that fails ends the repetition, not the case's
      // earlier failures: one failure, not a hundred alike.
      const ::testing::TestResult& result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
      const int parts = result.total_part_count();
      for (std::int64_t i = 1; i <= count && result.total_part_count() == parts; ++i) {
        saved[name] = i;
        for (const json::Value& inner : step.at("steps")) run_step(inner);
      }
      return;
    }
    if (step.contains("forEachChunk")) {
      const std::string name = step["forEachChunk"].get<std::string>();
      const std::int64_t count = saved.at(name + "_count").get<std::int64_t>();
      const std::int64_t from = step.value("from", std::int64_t{0});
      std::int64_t to = step.value("to", std::int64_t{-1});
      if (to < 0) to = count;
      for (std::int64_t i = from; i < to && !::testing::Test::HasFatalFailure(); ++i) {
        saved["chunk"] = saved.at(name + "_" + std::to_string(i));
        saved["chunk_offset"] = saved.at(name + "_" + std::to_string(i) + "_offset");
        for (const json::Value& inner : step.at("steps")) run_step(inner);
      }
      return;
    }
    if (step.contains("restart")) {
      current->restart();
      return;
    }
    if (step.contains("storeState")) {
      saved["store:" + step["storeState"].get<std::string>()] = store_state(*current);
      return;
    }
    if (step.contains("storeUnchanged")) {
      if (included) return;
      EXPECT_EQ(store_state(*current), saved.at("store:" + step["storeUnchanged"].get<std::string>()).get<std::string>())
          << "the store changed";
      return;
    }
    if (included && (step.contains("files") || step.contains("tutorAsked") || step.contains("line"))) return;
    if (account_step(step, *current, accounts.get(), saved)) return;
    // A file's bytes as the page would send them: in parts of `part` bytes,
    // saved like an image's chunks under `name`.
    const auto save_parts = [&](const std::string& bytes, const std::string& name, std::size_t part) {
      saved[name + "_length"] = bytes.size();
      std::size_t count = 0;
      for (std::size_t at = 0; at < bytes.size() || count == 0; at += part, ++count) {
        const std::size_t size = std::min(part, bytes.size() - at);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
        saved[name + "_" + std::to_string(count)] = pages::base64_encode({data, size});
        saved[name + "_" + std::to_string(count) + "_offset"] = at;
        saved[name + "_" + std::to_string(count) + "_end"] = at + size;
        if (bytes.empty()) break;
      }
      saved[name + "_count"] = count;
    };
    const auto part_of = [&](std::size_t length) {
      std::size_t part = step.value("part", std::size_t{1048576});
      if (step.contains("parts"))
        part = std::max<std::size_t>(1, (length + step["parts"].get<std::size_t>() - 1) / step["parts"].get<std::size_t>());
      return part;
    };
    if (step.contains("readFile")) {
      // A file a command made (a copy, say), saved in parts under "as".
      const std::string path = substitute(step["readFile"], saved).get<std::string>();
      std::ifstream in(path, std::ios::binary);
      ASSERT_TRUE(in) << path;
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      save_parts(bytes, step.at("as").get<std::string>(), part_of(bytes.size()));
      return;
    }
    if (step.contains("alterCopy")) {
      // A copy file whose store has been through "sql", with every length
      // and digest its first entry lists computed anew, saved like "readFile".
      const std::string path = substitute(step["alterCopy"], saved).get<std::string>();
      const std::string bytes = altered_copy(path, step.at("sql").get<std::string>(), current->dir().path());
      ASSERT_FALSE(bytes.empty()) << path;
      save_parts(bytes, step.at("as").get<std::string>(), part_of(bytes.size()));
      return;
    }
    if (step.contains("refusedCopies")) {
      // Each damage of "sql" (a name, then the SQL run on the copy's store)
      // is received and restored (or sent each of "commands"), each answered
      // broken, and the store is unchanged after them all; with "everyTableRead" every table the copy check reads
      // must be named by one damage at least (as "TABLE" or "TABLE: ...").
      const std::string path = substitute(step["refusedCopies"], saved).get<std::string>();
      const json::Value& damages = step.at("sql");
      if (step.value("everyTableRead", false))
        for (const auto& [table, reader] : store::copy::tables_read()) {
          bool named = false;
          for (const auto& [what, sql] : damages.items())
            named = named || what == table || what.starts_with(std::string(table) + ":");
          if (!named) ADD_FAILURE() << "no damage of the table " << table << " (read by " << reader << ")";
        }
      const std::string before = store_state(*current);
      const json::Value broken = {{"ok", false}, {"refused", "broken"}};
      const json::Value commands = step.value("commands", json::Value::array({"copy_restore"}));
      int round = 0;
      for (const auto& [what, sql] : damages.items()) {
        SCOPED_TRACE(what);
        const std::string bytes = altered_copy(path, sql.get<std::string>(), current->dir().path());
        ASSERT_FALSE(bytes.empty()) << what;
        const std::string id = "refused-" + std::to_string(++round);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const json::Value receive = {{"command", "copy_receive"},
                                     {"args", {{"id", id}, {"offset", 0}, {"bytes", pages::base64_encode({data, bytes.size()})}}}};
        ASSERT_TRUE(run_line(current->service(), json::write(receive)));
        // A copy read as whole is not restored: the damages after it find
        // the store as it was.
        for (const json::Value& command : commands) {
          const std::optional<std::string> answer =
              run_line(current->service(), json::write(json::Value{{"command", command}, {"args", {{"id", id}}}}));
          ASSERT_TRUE(answer) << what;
          const json::Value parsed = json::Value::parse(*answer);
          const bool refused = matches(json::Value{{"ok", broken}}, parsed);
          EXPECT_TRUE(refused) << what << " at " << command.get<std::string>() << ": " << answer->substr(0, 300);
          if (!refused) break;
        }
      }
      EXPECT_EQ(store_state(*current), before) << "the store changed";
      return;
    }
    if (step.contains("restoredCopies")) {
      // The copy at PATH restored into an empty store and read whole (see
      // every_read); then each damage of "sql" restored into an empty store
      // of its own: refused as broken, or restored and read whole, every read
      // the undamaged copy answers "ok" answered "ok" again.
      const std::string path = substitute(step["restoredCopies"], saved).get<std::string>();
      int round = 0;
      const auto restored = [&](ServiceFixture& into, const std::string& bytes) {
        const std::string id = "restored-" + std::to_string(++round);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const json::Value receive = {{"command", "copy_receive"},
                                     {"args", {{"id", id}, {"offset", 0}, {"bytes", pages::base64_encode({data, bytes.size()})}}}};
        EXPECT_TRUE(run_line(into.service(), json::write(receive)));
        const std::optional<std::string> answer =
            run_line(into.service(), json::write(json::Value{{"command", "copy_restore"}, {"args", {{"id", id}}}}));
        EXPECT_TRUE(answer.has_value());
        return answer ? json::Value::parse(*answer) : json::Value();
      };
      std::string whole;
      {
        std::ifstream in(path, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      ASSERT_FALSE(whole.empty()) << path;
      std::map<std::string, std::string> undamaged;
      {
        ServiceFixture empty(environment);
        prepare(empty);
        const json::Value answer = restored(empty, whole);
        ASSERT_TRUE(matches(json::Value{{"ok", {{"...", true}, {"ok", true}}}}, answer)) << json::write(answer).substr(0, 300);
        undamaged = every_read(empty);
      }
      const auto held = std::count_if(undamaged.begin(), undamaged.end(), [](const auto& read) { return read.second == "ok"; });
      EXPECT_GT(held, 0);
      // The undamaged copy walks its whole history: each move answers ok,
      // so that a damage is held to undo and redo as far as they reach.
      for (const auto& [line, was] : undamaged) {
        if (line.starts_with("undo_edit ") || line.starts_with("redo_edit ")) {
          EXPECT_EQ(was, "ok") << "the undamaged copy answers " << line.substr(0, 300);
        }
      }
      const json::Value broken = {{"ok", {{"ok", false}, {"refused", "broken"}}}};
      std::vector<Generated> damages;
      const json::Value written = step.value("sql", json::Value::object());
      for (const auto& [what, sql] : written.items())
        damages.push_back({what, sql.get<std::string>(), {}, false});
      if (step.contains("generated")) {
        // The damages of the kinds named, made over every table from the
        // copy's own rows; those of "refused" must be refused.
        const json::Value& generated = step["generated"];
        std::set<std::string> kinds, refused;
        for (const json::Value& kind : generated.at("kinds")) kinds.insert(kind.get<std::string>());
        for (const json::Value& kind : generated.value("refused", json::Value::array())) refused.insert(kind.get<std::string>());
        const fs::path store = current->dir().path() / "generated.sqlite3";
        ASSERT_TRUE(copy_store(path, store)) << path;
        // LUMARO_DAMAGES_EVERY=1: every member of every record, not only
        // "perColumn" of each column.
        const std::size_t per_column =
            std::getenv("LUMARO_DAMAGES_EVERY") != nullptr ? 0 : generated.value("perColumn", std::size_t{0});
        std::vector<Generated> made =
            generated_damages(store, kinds, refused, per_column, std::getenv("LUMARO_DAMAGES_EVERY") != nullptr);
        std::map<std::string, int> counted;
        for (const Generated& damage : made) ++counted[damage.name.substr(damage.name.find(": ") + 2, damage.name.find(" (") - damage.name.find(": ") - 2)];
        std::cout << "[ damages  ] " << made.size() << " generated:";
        for (const auto& [kind, count] : counted) std::cout << " " << kind << " " << count << ";";
        std::cout << '\n';
        if (std::getenv("LUMARO_DAMAGES_LIST") != nullptr)
          for (const Generated& damage : made) std::cout << "[ damage   ] " << damage.name << ": " << damage.sql.substr(0, 300) << '\n';
        if (const char* only = std::getenv("LUMARO_DAMAGES_MATCHING"))
          std::erase_if(made, [&](const Generated& damage) { return damage.name.find(only) == std::string::npos; });
        if (const char* from = std::getenv("LUMARO_DAMAGES_FROM")) made.erase(made.begin(), made.begin() + std::min<std::size_t>(made.size(), std::stoul(from)));
        if (const char* count = std::getenv("LUMARO_DAMAGES_COUNT")) made.resize(std::min<std::size_t>(made.size(), std::stoul(count)));
        damages.insert(damages.end(), made.begin(), made.end());
      }
      // LUMARO_DAMAGES_SHARD=K/N (see dealt).
      if (const char* shard = std::getenv("LUMARO_DAMAGES_SHARD")) {
        const std::string dealt_as = shard;
        const std::size_t slash = dealt_as.find('/');
        ASSERT_NE(slash, std::string::npos) << "LUMARO_DAMAGES_SHARD=" << dealt_as << " is not K/N";
        const std::size_t index = std::stoul(dealt_as.substr(0, slash)), shards = std::stoul(dealt_as.substr(slash + 1));
        ASSERT_LT(index, shards) << "LUMARO_DAMAGES_SHARD=" << dealt_as;
        const std::size_t all = damages.size();
        damages = dealt(std::move(damages), index, shards);
        std::cout << "[ damages  ] shard " << dealt_as << ": " << damages.size() << " of " << all << " damages\n";
      }
      int restored_count = 0, refused_count = 0, unmade_count = 0;
      const auto began = std::chrono::steady_clock::now();
      // A damage that names the notebooks it touches is made on a copy of
      // those notebooks alone, which restores and is read in a fraction of
      // the time; the answers it is held to are the undamaged answers of
      // that copy, which are those of the whole copy.
      struct Trimmed {
        CopyEntries copy;
        std::map<std::string, std::string> answers;
      };
      std::map<std::set<std::string>, Trimmed> trimmed;
      const std::optional<CopyEntries> whole_entries = copy_entries(path);
      ASSERT_TRUE(whole_entries.has_value()) << path;
      const fs::path whole_store = current->dir().path() / "whole.sqlite3";
      const auto trimmed_of = [&](const std::set<std::string>& kept) -> const Trimmed* {
        const auto found = trimmed.find(kept);
        if (found != trimmed.end()) return &found->second;
        const auto trimmed_began = std::chrono::steady_clock::now();
        if (!fs::exists(whole_store) && !copy_store(path, whole_store)) return nullptr;
        const fs::path work = current->dir().path() / ("trimmed-" + std::to_string(trimmed.size()));
        fs::create_directories(work);
        const std::string bytes = altered_copy(path, trimming(whole_store, kept), work, true);
        if (bytes.empty()) return nullptr;
        const fs::path file = work / "trimmed.lumaro";
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::optional<CopyEntries> entries = copy_entries(file);
        if (!entries) return nullptr;
        Trimmed made{std::move(*entries), {}};
        ServiceFixture empty(environment);
        prepare(empty);
        const json::Value answer = restored(empty, bytes);
        EXPECT_TRUE(matches(json::Value{{"ok", {{"...", true}, {"ok", true}}}}, answer)) << json::write(answer).substr(0, 300);
        made.answers = every_read(empty);
        for (const auto& [line, was] : made.answers) {
          const auto whole_answer = undamaged.find(line);
          EXPECT_TRUE(whole_answer == undamaged.end() || (whole_answer->second == "ok") == (was == "ok"))
              << "the copy of some notebooks alone answers " << line.substr(0, 300) << " " << was << ", the whole copy "
              << whole_answer->second;
        }
        if (std::getenv("LUMARO_CASE_TIMES") != nullptr)
          std::cout << "[ time     ] a copy of " << kept.size() << " notebooks made, restored and read in "
                    << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - trimmed_began).count()
                    << " ms\n";
        return &trimmed.emplace(kept, std::move(made)).first->second;
      };
      // LUMARO_DAMAGES_OUTCOMES=1 prints what became of each damage, to
      // compare two runs damage by damage.
      const bool outcomes = std::getenv("LUMARO_DAMAGES_OUTCOMES") != nullptr;
      for (const Generated& damage : damages) {
        const std::string& what = damage.name;
        SCOPED_TRACE(what);
        const auto t0 = std::chrono::steady_clock::now();
        const Trimmed* alone = damage.notebooks.empty() ? nullptr : trimmed_of(damage.notebooks);
        ASSERT_TRUE(damage.notebooks.empty() || alone != nullptr) << what;
        ServiceFixture empty(environment);
        prepare(empty);
        bool unmade = false;
        const std::string bytes = altered_copy(alone != nullptr ? alone->copy : *whole_entries, damage.sql,
                                               empty.dir().path(), false, alone != nullptr ? &unmade : nullptr);
        if (unmade) {
          ++unmade_count;
          if (outcomes) std::cout << "[ outcome  ] " << what << ": not made\n";
          continue;
        }
        ASSERT_FALSE(bytes.empty()) << what;
        const auto t1 = std::chrono::steady_clock::now();
        const json::Value answer = restored(empty, bytes);
        const auto t2 = std::chrono::steady_clock::now();
        if (std::getenv("LUMARO_CASE_TIMES") != nullptr)
          std::cout << "[ time     ] altered " << std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count()
                    << " ms, restored " << std::chrono::duration_cast<std::chrono::milliseconds>(t2 - t1).count() << " ms\n";
        if (matches(broken, answer)) {
          ++refused_count;
          if (outcomes) std::cout << "[ outcome  ] " << what << ": refused\n";
          continue;
        }
        ++restored_count;
        ASSERT_TRUE(matches(json::Value{{"ok", {{"...", true}, {"ok", true}}}}, answer)) << json::write(answer).substr(0, 300);
        if (damage.refused) ADD_FAILURE() << what << ": restored, though it must be refused";
        const std::map<std::string, std::string> read = every_read(empty);
        if (std::getenv("LUMARO_CASE_TIMES") != nullptr)
          std::cout << "[ time     ] read " << read.size() << " in " << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t2).count()
                    << " ms\n";
        // One failure a damage, naming the first reads it fails.
        std::vector<std::string> failed;
        for (const auto& [line, was] : alone != nullptr ? alone->answers : undamaged) {
          if (was != "ok") continue;
          const auto found = read.find(line);
          if (found != read.end() && found->second != "ok") failed.push_back(line.substr(0, 400) + " answers " + found->second);
        }
        if (outcomes) {
          // The reads' identifiers differ from run to run (the store is made
          // anew), their count and answers do not, but where a damage points
          // at a row picked among others.
          const auto ok = std::count_if(read.begin(), read.end(), [](const auto& one) { return one.second == "ok"; });
          std::cout << "[ outcome  ] " << what << ": restored, " << read.size() << " reads, " << failed.size()
                    << " failing, " << ok << " ok\n";
        }
        if (!failed.empty()) {
          std::string named;
          for (std::size_t i = 0; i < failed.size() && i < 3; ++i) named += "\n  " + failed[i];
          ADD_FAILURE() << what << ": restored, then " << failed.size() << " reads fail:" << named;
        }
      }
      std::cout << "[ damages  ] " << damages.size() << " restored into empty stores: " << refused_count << " refused, "
                << restored_count << " restored and read, " << unmade_count << " not made (a unique key), in "
                << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count()
                << " ms\n";
      return;
    }
    if (step.contains("tutorAsked")) {
      ASSERT_TRUE(tutor) << "no fake tutor in this case";
      const auto received = tutor->service.received();
      ASSERT_FALSE(received.empty());
      for (const json::Value& text : substitute(step["tutorAsked"], saved)) {
        const std::string wanted = text.is_string() ? text.get<std::string>() : json::write(text);
        EXPECT_NE(received.back().body.find(wanted), std::string::npos) << wanted << " in " << received.back().body;
      }
      return;
    }
    std::string line;
    if (step.contains("line")) {
      line = step["line"].get<std::string>();
    } else {
      json::Value command = json::Value::object();
      command["command"] = step.at("command");
      if (step.contains("args"))
        command["args"] = substitute(own_ids(step["args"], own_prefix + (included ? included->prefix : "")), saved);
      line = json::write(command);
    }
    last_sent = current->events().size();
    const auto started = std::chrono::steady_clock::now();
    std::optional<std::string> output = run_line(current->service(), line);
    // "retry": a reading sent again until its answer is the one expected,
    // for at most 30 seconds: the state a background task reaches.
    if (step.value("retry", false) && step.contains("expect")) {
      const json::Value pattern = substitute(step["expect"], saved);
      while (output && !matches(pattern, json::Value::parse(*output)) &&
             std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        output = run_line(current->service(), line);
      }
    }
    if (std::getenv("LUMARO_CASE_TIMES") != nullptr)
      std::cout << "[ time     ] " << step.value("command", std::string("line")) << " "
                << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
                << " ms\n";
    ASSERT_TRUE(output.has_value());
    const json::Value answer = json::Value::parse(*output);
    if (step.contains("expect") && !included) {
      const json::Value pattern = substitute(step["expect"], saved);
      EXPECT_TRUE(matches(pattern, answer)) << "answered " << output->substr(0, 4000) << "\nexpected "
                                            << pattern.dump().substr(0, 4000);
    }
    const json::Value saves = step.value("save", json::Value::object());
    for (const auto& [name, pointer] : saves.items()) {
      const json::Value::json_pointer at(pointer.get<std::string>());
      ASSERT_TRUE(answer.contains(at)) << name << " at " << pointer << " in " << output->substr(0, 4000);
      saved[name] = answer.at(at);
    }
  };
  for (const auto& step : c.at("steps")) {
    run_step(step);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(ServiceCases, RunThroughTheCommandRunner) {
  const auto found = tables();
  ASSERT_FALSE(found.empty()) << "no service case tables under LUMARO_CASES";
  for (const fs::path& path : found) {
    const json::Value table = read_table(path);
    for (const auto& c : table.at("cases")) {
      // LUMARO_CASES_ONLY=PREFIX runs only the cases whose names start with it.
      if (const char* only = std::getenv("LUMARO_CASES_ONLY");
          only != nullptr && !c.at("name").get<std::string>().starts_with(only))
        continue;
      // A case run alone is run only when LUMARO_CASES_ONLY names it (a test
      // of its own names it so).
      if (c.contains("alone") && std::getenv("LUMARO_CASES_ONLY") == nullptr) continue;
      if (c.contains("waitsFor")) {
        std::cout << "[ waiting  ] " << c.at("name").get<std::string>() << ": " << c["waitsFor"].get<std::string>()
                  << '\n';
        continue;
      }
      SCOPED_TRACE(path.filename().string() + ": " + c.at("name").get<std::string>());
      run_case(c);
    }
  }
}

}  // namespace
}  // namespace lumaro::service
