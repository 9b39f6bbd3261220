// Every way a file reaches the application, with every kind of file, in
// every state of the account: what the page is told and what the store the
// learner sees holds after.
//
//   roads:    opened with the application at the window's start (the file
//             manager), handed over the window's socket by a second start,
//             chosen on the copy screen (sent in pieces as the page sends it)
//   who:      nobody signed in and no online service, the service set up but
//             nobody signed in, signed in with the notebooks kept online (a
//             stand-in online notebook: a real service of its own behind the
//             loopback fake, signed in to the same account)
//   files:    a good copy of the account's pages, an export of one notebook,
//             a damaged copy, a newer application's copy, another account's
//             copy, a file the disk cannot read
//
// In the corrector each cell goes on as the page goes on: the copy is read,
// and a good one restored. The notebook interface restores no copies: the
// page is told what the file is and nothing is taken in. The page's words
// for each answer are the browser tests' (corrector-account.e2e.test.js).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/account/account.hpp"
#include "app/copy/format.hpp"
#include "app/copy/place.hpp"
#include "app/pages/base64.hpp"
#include "app/store/archive.hpp"
#include "app/store/store.hpp"
#include "app/zip/zip.hpp"
#include "core/json/json.hpp"
#include "desktop/copies.hpp"
#include "desktop/hand_off.hpp"
#include "tests/desktop/copies_place.hpp"
#include "tests/desktop/shell_fixture.hpp"
#include "tests/support/fake_notebook.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::desktop {
namespace copy_roads_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lumaro::testing::FakeNotebook;
using lumaro::testing::ServiceFixture;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}


// The entries of a ZIP in order, and the file packed again from them.
std::vector<std::pair<std::string, std::string>> entries_of(const fs::path& path) {
  std::vector<std::pair<std::string, std::string>> out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  auto reader = zip::Reader::open(fd);
  if (reader)
    for (const zip::Entry& entry : reader->entries())
      out.emplace_back(entry.name, reader->read_whole(entry, std::uint64_t{1} << 32).value_or(""));
  ::close(fd);
  return out;
}
void pack(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  zip::Writer writer(fd);
  for (const auto& [name, bytes] : entries) {
    (void)writer.start(name);
    (void)writer.write(bytes);
  }
  (void)writer.finish();
  ::close(fd);
}

enum class Road { Start, SecondStart, Chooser };
enum class Who { NoService, NobodySignedIn, SignedIn };
enum class Kind { Good, Export, Damaged, Newer, OtherAccount, Unreadable };

const char* name_of(Road road) {
  return road == Road::Start ? "opened at start" : road == Road::SecondStart ? "handed by a second start" : "chosen";
}
const char* name_of(Who who) {
  return who == Who::NoService ? "no service" : who == Who::NobodySignedIn ? "nobody signed in" : "signed in";
}
const char* name_of(Kind kind) {
  switch (kind) {
    case Kind::Good: return "a good copy";
    case Kind::Export: return "an export";
    case Kind::Damaged: return "a damaged file";
    case Kind::Newer: return "a newer application's copy";
    case Kind::OtherAccount: return "another account's copy";
    case Kind::Unreadable: return "a file the disk cannot read";
  }
  return "";
}

const json::Value kSession = "s1";

// One state of the account with the window's shell over the real service,
// and the online notebook's stand-in when the notebooks live online.
class Learner {
 public:
  Learner(Who who, bool corrector, const fs::path& outside) : who_(who), outside_(outside) {
    std::map<std::string, std::string> environment;
    if (who != Who::NoService) environment["LUMARO_SERVICE_URL"] = fake_.base();
    shell_ = std::make_unique<testing::ShellFixture>(environment);
    shell_->state.production = corrector;
    // Copies opened with the application are received into the process's
    // copies place; the service reads them there.
    shell_->services.folders(shell_->services.data(), std::nullopt);
    shell_->register_ready();
    if (who == Who::SignedIn) sign_in_online();
  }

  // Signs in to the account "acct-1", whose notebooks live online: in the
  // stand-in, a real service signed in to the same account.
  void sign_in_online() {
    std::map<std::string, std::string> environment{{"LUMARO_SERVICE_URL", fake_.base()}};
    online_ = std::make_unique<ServiceFixture>(environment);
    sign_in(online_->service());
    online_->service().account().set_notebooks_online(false);
    fake_.serve([this](const std::string& name, const json::Value& args) {
      const service::Answer answer = online_->run(name, args);
      if (!answer)
        return json::Value{{"ok", false}, {"error", {{"code", answer.error().code}, {"message", answer.error().message}}}};
      return json::Value{{"ok", true}, {"value", *answer}};
    });
    service::AppService& own = *shell_->service();
    sign_in(own);
    fake_.set_notebooks(0);
    // The first command that is not local carries the empty store up: from
    // then on the notebooks live online.
    (void)shell_->call("rename_notebook", testing::args(json::Value::object()));
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (!own.account().remote() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(own.account().remote());
    who_ = Who::SignedIn;
  }

  // The account a copy of this learner's pages names ("" for none).
  std::string account() {
    const json::Value status = shell_->call("account_status").value;
    return status["account"].is_string() ? status["account"].get<std::string>() : std::string();
  }

  json::Value call(std::string_view name, json::Value args) {
    const Reply reply = shell_->call(name, testing::args(std::move(args)));
    EXPECT_TRUE(reply.ok) << name << ": " << json::write(reply.value);
    return reply.value;
  }
  // A command the service refuses: its error's code.
  std::string refused(std::string_view name, json::Value args) {
    const Reply reply = shell_->call(name, testing::args(std::move(args)));
    EXPECT_FALSE(reply.ok) << name << ": " << json::write(reply.value);
    return reply.ok ? std::string() : reply.value.value("code", std::string());
  }

  // The titles in the store the learner sees (the online one when signed in).
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const json::Value& one : call("list_notebooks", json::Value::object()))
      out.push_back(one["title"].get<std::string>());
    return out;
  }
  void empty_store() {
    for (const json::Value& one : call("list_notebooks", json::Value::object()))
      call("delete_page", {{"notebookId", one["id"]}});
  }

  // The record the page is told of a file opened with the application by
  // `road` (Start or SecondStart).
  json::Value opened(Road road, const fs::path& file) {
    if (road == Road::Start) {
      copy_opened_by_system(shell_->state, "file://" + file.string());
    } else {
      const fs::path folder = outside_ / "window";
      fs::create_directories(folder);
      fs::permissions(folder, fs::perms::owner_all);
      Claimed first = claim_window(folder, HandOff{});
      EXPECT_EQ(first.kind, Claimed::Kind::First);
      if (!first.door) return nullptr;
      std::future<Claimed> later = std::async(std::launch::async, [&] {
        return claim_window(folder, HandOff{{file}, ""}, 20s, std::chrono::minutes(5), std::chrono::minutes(2));
      });
      pollfd one{first.door->listener(), POLLIN, 0};
      EXPECT_EQ(::poll(&one, 1, 60'000), 1);
      const int connection = first.door->accept();
      EXPECT_GE(connection, 0);
      EXPECT_TRUE(take_hand_off(shell_->state, connection).has_value());
      // The later start ends once the page has collected the copy.
      const Reply queued = shell_->call("copy_opened");
      EXPECT_EQ(later.get().kind, Claimed::Kind::Handed);
      EXPECT_TRUE(queued.ok);
      EXPECT_TRUE(shell_->call("copy_opened").value.is_null());
      return queued.value;
    }
    const Reply queued = shell_->call("copy_opened");
    EXPECT_TRUE(queued.ok);
    EXPECT_TRUE(shell_->call("copy_opened").value.is_null());
    return queued.value;
  }

  // A chosen file sent as the page sends it: in pieces of 1 MiB, an empty
  // one when the page could not read the file. The received copy's id.
  std::string chosen(const std::string& bytes) {
    constexpr std::size_t kPiece = 1u << 20;
    std::string id;
    std::size_t offset = 0;
    do {
      const std::string piece = bytes.substr(offset, kPiece);
      const std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
      const json::Value taken = call("copy_receive", {{"id", id}, {"offset", offset}, {"bytes", pages::base64_encode(raw)}});
      EXPECT_EQ(taken["ok"], true) << json::write(taken);
      id = taken["id"].is_string() ? taken["id"].get<std::string>() : std::string();
      offset += piece.size();
    } while (offset < bytes.size() && !id.empty());
    return id;
  }

  FakeNotebook& fake() { return fake_; }
  Who who() const { return who_; }

 private:
  void sign_in(service::AppService& service) {
    const fs::path folder = service.account().data_folder() / "accounts" / "acct-1";
    fs::create_directories(folder);
    ASSERT_TRUE(store::Store::open_in(folder));
    service.account().set_kept(account::Kept{.session = "s1", .contact = std::nullopt, .locale = std::nullopt});
    service.account().set_folder(folder);
    ASSERT_TRUE(service.follow_account());
  }

  Who who_;
  fs::path outside_;
  FakeNotebook fake_;  // outlives both services
  std::unique_ptr<ServiceFixture> online_;
  std::unique_ptr<testing::ShellFixture> shell_;
};

// The files of each kind, for a learner whose copies name `account`.
struct Files {
  std::map<Kind, fs::path> path;
};

Files files_for(const fs::path& folder, const std::string& account) {
  fs::create_directories(folder);
  // A real copy and a real export of a store holding one notebook.
  ServiceFixture writer;
  const json::Value made = writer.run("create_notebook", {{"commandId", "c-1"}, {"title", "Álgebra"}, {"notation", "pt"}}).value();
  const json::Value copied = writer.run("copy_make", {{"day", "2026-12-31"}, {"id", "m-1"}}).value();
  const std::vector<std::pair<std::string, std::string>> entries = entries_of(copied["path"].get<std::string>());
  const auto variant = [&](const std::string& name, const std::string& id, const std::string& shown, std::uint32_t store) {
    auto changed = entries;
    json::Value first = json::parse(changed.at(0).second).value();
    first["account"]["id"] = id;
    first["account"]["shown"] = shown;
    first["store"] = store;
    changed.at(0).second = json::write(first);
    pack(folder / name, changed);
    return folder / name;
  };
  Files files;
  files.path[Kind::Good] = variant("A copia da Ana.lumaro", account, "ana", copy::kStore);
  files.path[Kind::Newer] = variant("Newer.lumaro", account, "ana", copy::kStore + 1);
  files.path[Kind::OtherAccount] = variant("Rui.lumaro", "acct-other", "rui", copy::kStore);
  {
    std::string bytes = slurp(files.path[Kind::Good]);
    bytes[bytes.size() / 2] ^= 0x5a;
    std::ofstream(folder / "Damaged.lumaro", std::ios::binary) << bytes;
    files.path[Kind::Damaged] = folder / "Damaged.lumaro";
  }
  {
    const fs::path path = folder / "Lumaro-n1-1767225600000000000.lumaro";
    auto snapshot = writer.service().export_snapshot(made["notebook"]["id"].get<std::string>(),
                                                     std::make_shared<std::atomic<bool>>(false));
    EXPECT_TRUE(snapshot);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_TRUE(store::ExportSnapshot::write(std::move(*snapshot), fd));
    ::close(fd);
    files.path[Kind::Export] = path;
  }
  // A name the system reads as a file that reads fail on (a folder: every
  // read answers EISDIR, whoever runs the test).
  fs::create_directories(folder / "Unreadable.lumaro");
  files.path[Kind::Unreadable] = folder / "Unreadable.lumaro";
  return files;
}

// What each kind is read as in the corrector; "" for a copy that reads.
std::string refusal(Kind kind) {
  switch (kind) {
    case Kind::Good: return "";
    case Kind::Export: return "export";
    case Kind::Damaged: return "broken";
    case Kind::Newer: return "newer";
    case Kind::OtherAccount: return "account";
    case Kind::Unreadable: return "broken";  // chosen: the page sends what it could read, nothing
  }
  return "";
}

class CopyRoads : public ::testing::TestWithParam<Who> {};

// What the corrector makes of a file that reached it as the copy `id`: the
// read's answer, the restore of a good copy into the store the learner sees,
// and what is left of it in the cache.
void goes_on(Learner& learner, Kind kind, Road road, const std::string& id) {
  const json::Value read = learner.call("copy_read", {{"id", id}});
  const std::string refused = refusal(kind);
  if (refused.empty()) {
    EXPECT_EQ(read.value("ok", false), true) << json::write(read);
    EXPECT_EQ(read.value("missing", -1), 1) << json::write(read);
    const json::Value restored = learner.call("copy_restore", {{"id", id}});
    EXPECT_EQ(restored.value("ok", false), true) << json::write(restored);
    EXPECT_EQ(restored.value("entered", -1), 1) << json::write(restored);
    EXPECT_EQ(learner.titles(), std::vector<std::string>{"Álgebra"});
    learner.empty_store();
  } else {
    EXPECT_EQ(read.value("ok", true), false) << json::write(read);
    EXPECT_EQ(read.value("refused", std::string()), refused) << json::write(read);
    if (kind == Kind::OtherAccount) {
      EXPECT_EQ(read.value("shown", std::string()), "rui") << json::write(read);
    }
    EXPECT_TRUE(learner.titles().empty());
  }
  // A copy restored, a broken one and an export go from the cache at once; a
  // newer or another account's copy stays, for after an update or a change
  // of account (a chosen file, signed in, is received by the online notebook,
  // not here).
  const bool stays = kind == Kind::Newer || kind == Kind::OtherAccount;
  const bool here = road != Road::Chooser || learner.who() != Who::SignedIn;
  EXPECT_EQ(testing::received_copies().size(), here && stays ? 1u : 0u);
  for (const fs::path& left : testing::received_copies()) fs::remove(left);
}

// The copy a file became on `road`: its id, or "" when it could not be taken
// in (and the page was told why).
std::string taken_in(Learner& learner, Road road, Kind kind, const fs::path& file) {
  if (road == Road::Chooser) return learner.chosen(fs::is_regular_file(file) ? slurp(file) : std::string());
  const std::size_t earlier = testing::received_copies().size();
  const json::Value record = learner.opened(road, file);
  EXPECT_EQ(record.value("name", std::string()), file.filename().string()) << json::write(record);
  if (kind == Kind::Unreadable) {
    EXPECT_FALSE(record.contains("id")) << json::write(record);
    EXPECT_TRUE(record.contains("error") && record["error"].value("code", std::string()) == "copy_error")
        << json::write(record);
    EXPECT_EQ(testing::received_copies().size(), earlier);
    return "";
  }
  EXPECT_TRUE(record.contains("id") && record["id"].is_string()) << json::write(record);
  return record.value("id", std::string());
}

// The account "acct-1" names its copies so.
constexpr std::string_view kAccount = "acct-1";

TEST_P(CopyRoads, TheCorrectorTellsEachFileForWhatItIsAndRestoresAGoodCopyIntoTheStoreTheLearnerSees) {
  ::lumaro::testing::TempDir dir;
  const testing::CopiesIn place(dir / "tmp");
  fs::create_directories(dir / "tmp");
  Learner learner(GetParam(), true, dir.path());
  const std::string account = GetParam() == Who::NoService ? learner.account() : std::string(kAccount);
  if (GetParam() == Who::SignedIn) {
    ASSERT_EQ(learner.account(), account);
  }
  const Files files = files_for(dir / "files", account);
  struct Waiting {
    Road road;
    Kind kind;
    std::string id;
  };
  std::vector<Waiting> waiting;
  for (const Road road : {Road::Start, Road::SecondStart, Road::Chooser}) {
    // With the service set up and nobody signed in the copy screen is behind
    // the sign-in: nothing can be chosen yet.
    if (GetParam() == Who::NobodySignedIn && road == Road::Chooser) continue;
    for (const auto& [kind, file] : files.path) {
      SCOPED_TRACE(std::string(name_of(GetParam())) + ", " + name_of(road) + ", " + name_of(kind));
      const std::string before = fs::is_regular_file(file) ? slurp(file) : std::string();
      const std::size_t sent_before = learner.fake().sent_to("/v1/notebook/copy_receive").size();
      const std::string id = taken_in(learner, road, kind, file);
      if (id.empty()) continue;
      if (GetParam() == Who::NobodySignedIn) {
        // Opened before signing in: the copy waits for the account.
        EXPECT_EQ(learner.refused("copy_read", {{"id", id}}), "signed_out");
        waiting.push_back({road, kind, id});
        continue;
      }
      goes_on(learner, kind, road, id);
      // The learner's own file stays as it was, and an export opened with the
      // application is told here: nothing of it reaches the online notebook.
      if (fs::is_regular_file(file)) {
        EXPECT_EQ(slurp(file), before);
      }
      if (kind == Kind::Export && road != Road::Chooser) {
        EXPECT_EQ(learner.fake().sent_to("/v1/notebook/copy_receive").size(), sent_before);
      }
    }
  }
  if (GetParam() != Who::NobodySignedIn) return;
  // Each copy opened before signing in is offered after it, and goes on as
  // one opened then.
  EXPECT_EQ(testing::received_copies().size(), waiting.size());
  std::vector<std::pair<fs::path, std::string>> kept;
  for (const fs::path& one : testing::received_copies()) kept.emplace_back(one, slurp(one));
  learner.sign_in_online();
  ASSERT_EQ(learner.account(), account);
  for (const Waiting& one : waiting) {
    SCOPED_TRACE(std::string("opened before signing in, ") + name_of(one.road) + ", " + name_of(one.kind));
    // Only this copy in the cache, as in a cell of its own.
    for (const fs::path& left : testing::received_copies()) fs::remove(left);
    for (const auto& [path, bytes] : kept)
      if (path.filename().string().find(one.id) != std::string::npos) std::ofstream(path, std::ios::binary) << bytes;
    goes_on(learner, one.kind, one.road, one.id);
  }
}

TEST_P(CopyRoads, TheNotebookInterfaceTakesNothingInAndSaysWhatTheFileIs) {
  ::lumaro::testing::TempDir dir;
  const testing::CopiesIn place(dir / "tmp");
  fs::create_directories(dir / "tmp");
  Learner learner(GetParam(), false, dir.path());
  const Files files = files_for(dir / "files", learner.account());
  for (const Road road : {Road::Start, Road::SecondStart}) {
    for (const auto& [kind, file] : files.path) {
      SCOPED_TRACE(std::string(name_of(GetParam())) + ", " + name_of(road) + ", " + name_of(kind));
      const json::Value record = learner.opened(road, file);
      EXPECT_EQ(record["name"], file.filename().string()) << json::write(record);
      EXPECT_EQ(record["notHere"], true) << json::write(record);
      EXPECT_EQ(record["export"], kind == Kind::Export) << json::write(record);
      EXPECT_FALSE(record.contains("id")) << json::write(record);
      EXPECT_TRUE(testing::received_copies().empty());
      // The store is as it was (with nobody signed in, there is none to see).
      if (GetParam() == Who::NobodySignedIn) {
        EXPECT_EQ(learner.refused("list_notebooks", json::Value::object()), "signed_out");
      } else {
        EXPECT_TRUE(learner.titles().empty());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStateOfTheAccount, CopyRoads,
                         ::testing::Values(Who::NoService, Who::NobodySignedIn, Who::SignedIn),
                         [](const ::testing::TestParamInfo<Who>& info) {
                           return info.param == Who::NoService        ? std::string("NoService")
                                  : info.param == Who::NobodySignedIn ? std::string("NobodySignedIn")
                                                                      : std::string("SignedIn");
                         });

}  // namespace
}  // namespace copy_roads_test
}  // namespace lumaro::desktop
