// A copy opened with the application while the account keeps its notebooks
// online: the shell received it on this device, where the online notebook
// that reads and restores it has never seen it. It is sent up first, in the
// pieces a chosen file is sent in, once for the read and the restore that
// follows, and the commands go on with the online notebook's identifier. An
// export of one notebook is told for what it is, here as on this device, and
// nothing of it is sent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/copy/places.hpp"
#include "app/pages/base64.hpp"
#include "app/service/service.hpp"
#include "app/store/archive.hpp"
#include "app/store/store.hpp"
#include "app/zip/zip.hpp"
#include "core/json/json.hpp"
#include "tests/support/fake_notebook.hpp"
#include "tests/support/service_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace lumaro::service {
namespace online_copies_test {
namespace {

namespace fs = std::filesystem;
using lumaro::testing::FakeNotebook;
using lumaro::testing::ServiceFixture;

json::Value parsed(std::string_view text) { return json::parse(text).value(); }

// A ZIP archive of stored entries at `path`.
void archive(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  zip::Writer writer(fd);
  for (const auto& [name, bytes] : entries) {
    ASSERT_TRUE(writer.start(name));
    ASSERT_TRUE(writer.write(bytes));
  }
  ASSERT_TRUE(writer.finish());
  ::close(fd);
}

class OnlineCopies : public ::testing::Test {
 protected:
  fs::path folder() const { return fixture_->data() / "accounts" / "acct-1"; }

  void SetUp() override {
    fixture_ = std::make_unique<ServiceFixture>(std::map<std::string, std::string>{{"LUMARO_SERVICE_URL", fake_.base()}});
    fs::create_directories(folder());
    ASSERT_TRUE(store::Store::open_in(folder()));
    AppService& service = fixture_->service();
    service.account().set_kept(account::Kept{.session = "s1", .contact = std::nullopt, .locale = std::nullopt});
    service.account().set_folder(folder());
    ASSERT_TRUE(service.follow_account());
    fake_.set_notebooks(0);
    // The first command that is not local carries the empty store up: from
    // then on the notebooks live online.
    ASSERT_TRUE(fixture_->run("rename_notebook", json::Value::object()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!service.account().remote() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(service.account().remote());
  }

  // The file received as the shell receives one opened with the application.
  std::string received(const fs::path& file) {
    auto taken = copy::receive_from_in(fixture_->service().copies_place(), file);
    EXPECT_TRUE(taken) << (taken ? "" : taken.error().message);
    return taken ? taken->first : std::string();
  }
  fs::path received_path(const std::string& id) {
    return copy::received_in(fixture_->service().copies_place(), id).value();
  }

  FakeNotebook fake_;  // outlives the service
  std::unique_ptr<ServiceFixture> fixture_;
  ::lumaro::testing::TempDir outside_;
};

TEST_F(OnlineCopies, AReceivedCopyIsSentUpOnceAndReadAndRestoredByTheOnlineNotebook) {
  // Longer than one piece, so that it goes in two.
  const std::string bytes = std::string(1u << 20, 'a') + "the rest";
  const fs::path file = outside_ / "copia.lumaro";
  std::ofstream(file, std::ios::binary) << bytes;
  const std::string id = received(file);
  fake_.answer("copy_receive", 200, R"({"ok":true,"value":{"ok":true,"id":"online-7","received":1}})");

  const Answer read = fixture_->run("copy_read", {{"id", id}});
  ASSERT_TRUE(read) << read.error().code << " " << read.error().message;
  // The online notebook read the copy it was sent, by its own identifier.
  EXPECT_EQ((*read)["name"], "copy_read") << json::write(*read);
  EXPECT_EQ((*read)["args"]["id"], "online-7") << json::write(*read);

  const std::vector<FakeNotebook::Sent> pieces = fake_.sent_to("/v1/notebook/copy_receive");
  ASSERT_EQ(pieces.size(), 2u);
  std::string sent;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const json::Value args = parsed(pieces[i].body);
    EXPECT_EQ(args["id"], i == 0 ? "" : "online-7") << pieces[i].body.substr(0, 80);
    EXPECT_EQ(args["offset"], sent.size());
    const auto decoded = pages::base64_decode(args["bytes"].get<std::string>());
    ASSERT_TRUE(decoded);
    sent.append(decoded->begin(), decoded->end());
  }
  EXPECT_EQ(sent, bytes);
  EXPECT_TRUE(fs::exists(received_path(id)));

  // The restore names the copy the read sent, which is not sent again; once
  // restored, the copy received here has had its use.
  fake_.answer("copy_restore", 200, R"({"ok":true,"value":{"ok":true,"entered":1,"total":1}})");
  const Answer restored = fixture_->run("copy_restore", {{"id", id}});
  ASSERT_TRUE(restored) << restored.error().code;
  EXPECT_EQ((*restored)["entered"], 1);
  EXPECT_EQ(fake_.sent_to("/v1/notebook/copy_receive").size(), 2u);
  ASSERT_EQ(fake_.sent_to("/v1/notebook/copy_restore").size(), 1u);
  EXPECT_EQ(parsed(fake_.sent_to("/v1/notebook/copy_restore")[0].body)["id"], "online-7");
  EXPECT_FALSE(fs::exists(received_path(id)));
}

TEST_F(OnlineCopies, AnIdentifierNotReceivedHereIsTheOnlineNotebooksAndAPieceRefusedIsTheAnswer) {
  // A chosen file the page sent to the online notebook itself.
  const Answer read = fixture_->run("copy_read", {{"id", "sent-by-the-page"}});
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["args"]["id"], "sent-by-the-page");
  EXPECT_TRUE(fake_.sent_to("/v1/notebook/copy_receive").empty());

  const fs::path file = outside_ / "copia.lumaro";
  std::ofstream(file, std::ios::binary) << "a copy";
  const std::string id = received(file);
  fake_.answer("copy_receive", 200, R"({"ok":true,"value":{"ok":false,"refused":"size","received":0}})");
  const Answer refused = fixture_->run("copy_read", {{"id", id}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, parsed(R"({"ok":false,"refused":"size","received":0})"));
  // Only the first read reached the online notebook.
  EXPECT_EQ(fake_.sent_to("/v1/notebook/copy_read").size(), 1u);
}

TEST_F(OnlineCopies, AnExportIsToldForWhatItIsAndNothingOfItIsSent) {
  const fs::path file = outside_ / "Lumaro-n1-1.lumaro";
  archive(file, {{std::string(store::kExportFirstEntry), "{}"}, {"assets/x", "image"}});
  const std::string id = received(file);
  const Answer read = fixture_->run("copy_read", {{"id", id}});
  ASSERT_TRUE(read) << read.error().code;
  EXPECT_EQ(*read, parsed(R"({"ok":false,"refused":"export"})"));
  EXPECT_TRUE(fake_.sent_to("/v1/notebook/copy_receive").empty());
  EXPECT_TRUE(fake_.sent_to("/v1/notebook/copy_read").empty());
  // The received file goes; the learner's own stays where it is.
  EXPECT_FALSE(fs::exists(received_path(id)));
  EXPECT_TRUE(fs::exists(file));
}

// Signed out, or with the notebooks on this device, an export is told the
// same way by the copy's own reading.
TEST(LocalCopies, AnExportIsToldForWhatItIs) {
  ServiceFixture fixture;
  ::lumaro::testing::TempDir outside;
  const fs::path file = outside / "Lumaro-n1-1.lumaro";
  archive(file, {{std::string(store::kExportFirstEntry), "{}"}});
  auto taken = copy::receive_from_in(fixture.service().copies_place(), file);
  ASSERT_TRUE(taken);
  for (const char* command : {"copy_read", "copy_restore"}) {
    SCOPED_TRACE(command);
    if (!fs::exists(copy::received_in(fixture.service().copies_place(), taken->first).value()))
      taken = copy::receive_from_in(fixture.service().copies_place(), file);
    const Answer answer = fixture.run(command, {{"id", taken->first}});
    ASSERT_TRUE(answer) << answer.error().code << " " << answer.error().message;
    EXPECT_EQ(*answer, parsed(R"({"ok":false,"refused":"export"})"));
    EXPECT_FALSE(fs::exists(copy::received_in(fixture.service().copies_place(), taken->first).value()));
  }
  EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace online_copies_test
}  // namespace lumaro::service
