// "copy_make" for an account whose notebooks live online: the online service
// (a fake on 127.0.0.1) makes the copy and the device keeps it in a new
// owner-only file of its own, named from the answer's content-disposition
// when that name is safe; every way the exchange can go wrong leaves no file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/account/accounts.hpp"
#include "app/base/folders.hpp"
#include "app/copy/make.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/support/folder_flushes.hpp"
#include "tests/support/service_fixture.hpp"

namespace lumaro {
namespace {

namespace fs = std::filesystem;
using testing::FakeService;
using testing::ServiceFixture;

std::string downloaded_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_account_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A real copy of a store of one notebook, made on a device of its own.
std::string real_copy() {
  ServiceFixture source;
  auto created = source.run("create_notebook", {{"commandId", "create-1"}, {"title", "Álgebra"}});
  if (!created) throw std::runtime_error("create_notebook failed");
  auto made = source.run("copy_make", {{"day", "2025-03-14 10:20"}, {"id", "local"}});
  if (!made) throw std::runtime_error("copy_make failed: " + made.error().code);
  return downloaded_bytes((*made)["path"].get<std::string>());
}

// How the fake answers the next copy request.
struct Serving {
  int status = 200;
  std::string disposition = R"(attachment; filename="Lumaro-copy-2025-03-14.lumaro")";
  std::size_t cut = std::string::npos;  // the body breaks off after this many bytes
  bool hold = false;                     // the body pauses after its first piece until the test lets go
};

class CopyDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    copy_ = real_copy();
    fake_.server().Get("/v1/notebook/copy", [this](const httplib::Request& request, httplib::Response& response) {
      fake_.keep(request);
      photographs_ = request.get_param_value("photographs");
      const Serving serving = serving_;
      response.status = serving.status;
      if (serving.status != 200) {
        response.set_content(R"({"error":"busy"})", "application/json");
        return;
      }
      if (!serving.disposition.empty()) response.set_header("content-disposition", serving.disposition);
      // The answer serves the bytes as they were when it was asked: the
      // server's thread may still be sending a cut answer's body after the
      // device gave up on it, while the test changes the bytes for the next.
      const auto body = std::make_shared<const std::string>(copy_);
      response.set_content_provider(body->size(), "application/octet-stream",
                                    [this, serving, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset >= serving.cut) return false;
                                      if (serving.hold && offset > 0)
                                        while (!released_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                      const std::size_t end = std::min({body->size(), offset + 4096, serving.cut});
                                      return sink.write(body->data() + offset, end - offset);
                                    });
    });
    // One request per connection, so that the fake stops at once.
    fake_.server().set_keep_alive_max_count(1);
    fake_.start();
    // The device is signed in to acct-1, whose store was carried up.
    ServiceFixture& device = *device_;
    const fs::path folder = device.data() / "accounts" / "acct-1";
    write_account_file(folder / "account.json", R"({"session":"session-1","contact":"ana@example.org","locale":"pt-PT"})");
    write_account_file(folder / "carried.json", R"({"keptAs":"notebooks.carried-20260101.sqlite3","keptUntil":4102444800})");
    write_account_file(folder / "notebooks.carried-20260101.sqlite3", "the set-aside store");
    accounts::Known known;
    known.current = "acct-1";
    known.accounts.push_back(accounts::KnownAccount{.id = "acct-1", .shown = "Ana", .digest = "", .pages = {}, .used = 1});
    ASSERT_TRUE(accounts::write_known(device.data(), known));
    ASSERT_TRUE(device.service().account().remote());
  }

  void TearDown() override {
    released_.store(true);
    fake_.stop();
  }

  service::Answer make(json::Value args = json::Value::object()) { return device_->run("copy_make", std::move(args)); }
  fs::path place() const { return device_->dir().path() / "copies"; }
  // The copy files left anywhere under the copies place.
  std::vector<fs::path> left() const {
    std::vector<fs::path> out;
    std::error_code ignored;
    if (!fs::exists(place(), ignored)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(place()))
      if (entry.is_regular_file()) out.push_back(entry.path());
    return out;
  }

  std::string copy_;
  FakeService fake_;
  Serving serving_;
  std::string photographs_;
  std::atomic<bool> released_{false};
  std::unique_ptr<ServiceFixture> device_ = std::make_unique<ServiceFixture>(
      std::map<std::string, std::string>{{"LUMARO_SERVICE_URL", fake_.url("")}});
};

TEST_F(CopyDownload, KeepsTheServicesCopyInAnOwnerOnlyFileAndReadsItsFirstEntry) {
  const service::Answer made = make({{"withPhotographs", false}, {"id", "d-1"}});
  ASSERT_TRUE(made) << made.error().code << " " << made.error().message;
  EXPECT_EQ((*made)["ok"], true);
  EXPECT_EQ((*made)["name"], "Lumaro-copy-2025-03-14.lumaro");
  EXPECT_EQ((*made)["bytes"], copy_.size());
  EXPECT_EQ((*made)["pages"], 1);
  const fs::path path = (*made)["path"].get<std::string>();
  EXPECT_EQ(downloaded_bytes(path), copy_);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(photographs_, "no");
  // The request carried the version and the session, and nothing else of the account.
  const auto received = fake_.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].headers.find("lumaro-version")->second, "0.1.7");
  EXPECT_EQ(received[0].headers.find("Authorization")->second, "Bearer session-1");

  ASSERT_TRUE(make());
  EXPECT_EQ(photographs_, "yes");
}

TEST_F(CopyDownload, NamesTheFileOnlyFromASafeDisposition) {
  struct Case {
    std::string disposition;
    std::string name;
  };
  const std::vector<Case> cases = {
      {R"(attachment; filename="A minha cópia.lumaro")", "Lumaro-copy.lumaro"},  // not visible ASCII
      {R"(attachment; filename="../../escape.lumaro")", "Lumaro-copy.lumaro"},
      {R"(attachment; filename="copy.zip")", "Lumaro-copy.lumaro"},
      {R"(attachment; filename=copy.lumaro)", "Lumaro-copy.lumaro"},  // no quote after the marker
      {"", "Lumaro-copy.lumaro"},
      {R"(attachment; filename="x.lumaro"; filename="y.lumaro")", "x.lumaro"},
      {R"(attachment; filename="week 3.lumaro)", "week 3.lumaro"},  // unclosed: to the end
  };
  for (const Case& c : cases) {
    serving_.disposition = c.disposition;
    const service::Answer made = make();
    ASSERT_TRUE(made) << c.disposition << ": " << made.error().code;
    EXPECT_EQ((*made)["name"], c.name) << c.disposition;
    EXPECT_EQ(fs::path((*made)["path"].get<std::string>()).parent_path().parent_path(), place() / "lumaro-copias")
        << c.disposition;
  }
  EXPECT_EQ(copy::downloaded_name(std::nullopt), "Lumaro-copy.lumaro");
  EXPECT_EQ(copy::downloaded_name("filename=\"a\\b.lumaro\""), "Lumaro-copy.lumaro");
}

TEST_F(CopyDownload, EveryFailureIsItsOwnAnswerAndLeavesNoFile) {
  serving_.status = 503;
  service::Answer made = make();
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().code, "copy_error");
  EXPECT_EQ(made.error().message, "The service did not make the copy.");

  serving_ = Serving{};
  serving_.cut = copy_.size() / 2;
  made = make();
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().code, "offline");
  EXPECT_EQ(made.error().message, "The copy stopped coming.");

  // A whole answer that is no copy.
  serving_ = Serving{};
  const std::string kept = copy_;
  copy_ = "not a copy at all";
  made = make();
  copy_ = kept;
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().code, "copy_error");
  EXPECT_TRUE(left().empty());

  // No service to answer.
  fake_.stop();
  made = make();
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().code, "offline");
  EXPECT_EQ(made.error().message, "The copy needs the network.");
  EXPECT_TRUE(left().empty());
}

// As a copy made on the device: a fetched copy whose folder cannot be flushed
// once it took its name is not answered made, and leaves no file.
TEST_F(CopyDownload, AFetchedCopyWhoseFolderCannotBeFlushedFailsAndLeavesNoFile) {
  testing::FolderFlushes flushes;
  flushes.fail_inside(place() / "lumaro-copias");
  const service::Answer made = make();
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().code, "copy_error");
  EXPECT_EQ(made.error().message, "Permission denied");
  EXPECT_TRUE(left().empty());
}

// A fetched copy whose own flush fails is answered with the disk's words, as
// a copy made on the device is: the disk did not keep it, which is not the
// want of room that a full disk answers.
TEST_F(CopyDownload, AFetchedCopyWhoseFlushFailsIsAnsweredWithTheDisksOwnWordsAndLeavesNoFile) {
  struct Case {
    int error;
    std::string code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {EIO, "copy_error", "Input/output error"},
      {ENOSPC, "storage_unwritable", "There is no room for the copy."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const fs::path under = place();
    const base::FileSyncWatch earlier = base::watch_file_syncs([&](const fs::path& file) -> std::error_code {
      if (file.string().starts_with(under.string())) return {c.error, std::generic_category()};
      return {};
    });
    const service::Answer made = make();
    base::watch_file_syncs(earlier);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().code, c.code);
    EXPECT_EQ(made.error().message, c.message);
    EXPECT_TRUE(left().empty());
  }
}

// A full disk is one answer whichever road writes the copy, here or fetched
// from the service; any other failure of the disk is said in its own words.
TEST_F(CopyDownload, AFullDiskIsTheSameAnswerForACopyMadeHereAndAFetchedOne) {
  struct Case {
    std::string road;
    int error;
    std::string code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"made here", ENOSPC, "storage_unwritable", "There is no room for the copy."},
      {"made here", EDQUOT, "storage_unwritable", "There is no room for the copy."},
      {"made here", EIO, "copy_error", "Input/output error"},
      {"fetched", ENOSPC, "storage_unwritable", "There is no room for the copy."},
      {"fetched", EDQUOT, "storage_unwritable", "There is no room for the copy."},
  };
  ServiceFixture here;
  ASSERT_TRUE(here.run("create_notebook", {{"commandId", "create-1"}, {"title", "Álgebra"}}));
  const fs::path here_place = here.dir().path() / "copies";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road + " " + c.message);
    const bool fetched = c.road == "fetched";
    const fs::path under = fetched ? place() : here_place;
    const base::FileSyncWatch earlier = base::watch_file_syncs([&](const fs::path& file) -> std::error_code {
      if (file.string().starts_with(under.string())) return {c.error, std::generic_category()};
      return {};
    });
    const service::Answer made = fetched ? make() : here.run("copy_make", {{"day", "2025-03-14 10:20"}, {"id", "full"}});
    base::watch_file_syncs(earlier);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().code, c.code);
    EXPECT_EQ(made.error().message, c.message);
    std::error_code ignored;
    if (fs::exists(under, ignored)) {
      for (const auto& entry : fs::recursive_directory_iterator(under)) {
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
      }
    }
  }
}

// The copies' own folders are where every copy road writes first: a full
// disk met as the copies place, or the made-copies folder inside it, is made
// and flushed into the folder above is the same answer as one met a folder
// deeper, for a copy made here, a copy the page sends and a fetched one; any
// other failure keeps the disk's own words.
TEST_F(CopyDownload, AFullDiskWhereTheCopiesFoldersAreMadeIsTheSameAnswerAsDeeper) {
  struct Case {
    std::string road;
    std::string where;  // the folder whose flush fails
    int error;
    std::string code;
    std::string message;
  };
  const std::string room = "There is no room for the copy.";
  std::vector<Case> cases;
  for (const std::string road : {"made here", "received", "fetched"}) {
    for (const std::string where : {"place", "made copies", "one copy's"}) {
      if (road == "received" && where != "place") continue;
      cases.push_back({road, where, ENOSPC, "storage_unwritable", room});
      cases.push_back({road, where, EDQUOT, "storage_unwritable", room});
    }
    cases.push_back({road, "place", EIO, "copy_error", "Input/output error"});
  }
  ServiceFixture here;
  ASSERT_TRUE(here.run("create_notebook", {{"commandId", "create-1"}, {"title", "Álgebra"}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road + ", " + c.where + ": " + c.message);
    const fs::path copies = c.road == "fetched" ? place() : here.dir().path() / "copies";
    // Made afresh by this command, and flushed into its parent as it is.
    fs::remove_all(copies);
    const fs::path flushed = c.where == "place"         ? copies.parent_path()
                             : c.where == "made copies" ? copies
                                                        : copies / "lumaro-copias";
    service::Answer answer;
    {
      testing::FolderFlushes flushes;
      flushes.fail(flushed, c.error);
      if (c.road == "made here")
        answer = here.run("copy_make", {{"day", "2025-03-14 10:20"}, {"id", "full"}});
      else if (c.road == "received")
        answer = here.run("copy_receive", {{"offset", 0}, {"bytes", "AAAA"}});
      else
        answer = make();
    }
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, c.code);
    EXPECT_EQ(answer.error().message, c.message);
    std::error_code ignored;
    if (fs::exists(copies, ignored)) {
      for (const auto& entry : fs::recursive_directory_iterator(copies)) EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    }
  }
}

TEST_F(CopyDownload, ACallOffStopsTheDownloadAndLeavesNoFile) {
  serving_.hold = true;
  std::optional<service::Answer> made;
  std::thread making([&] { made = make({{"id", "d-2"}}); });
  // Once the body has begun, the learner calls the copy off.
  for (int i = 0; i < 2000 && left().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const bool begun = !left().empty();
  const service::Answer called_off = device_->run("copy_cancel", {{"id", "d-2"}});
  if (!called_off) released_.store(true);
  making.join();
  released_.store(true);
  EXPECT_TRUE(begun);
  ASSERT_TRUE(called_off) << called_off.error().code << " " << called_off.error().message;
  ASSERT_TRUE(made.has_value());
  ASSERT_FALSE(*made);
  EXPECT_EQ(made->error().code, "copy_canceled");
  EXPECT_TRUE(left().empty());
}

}  // namespace
}  // namespace lumaro
