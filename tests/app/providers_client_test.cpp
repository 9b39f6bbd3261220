// The outside-service client against fake services on 127.0.0.1: the status
// rule, request ids, bounded bodies, transport failures, the cancel signal and
// the time limit of a call.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include "app/providers/client.hpp"
#include "app/runtime/watch.hpp"
#include "tests/support/fake_service.hpp"

namespace lumaro::providers {
namespace {

using lumaro::testing::FakeService;
using namespace std::chrono_literals;

// The request body is a fixed empty JSON object, because these tests judge the answer and not what
// was asked.
Request post(const std::string& url) { return Request{url, {"Content-Type: application/json"}, "{}"}; }

TEST(ProviderStatus, FollowsTheStatusRule) {
  // A null code means the status is no failure. 413 gets a code of its own, apart from 400, 404
  // and 422, while 101 and the 3xx statuses end up with the 5xx ones under provider_error.
  const std::pair<long, const char*> cases[] = {
      {200, nullptr},          {299, nullptr},          {300, "provider_error"},   {302, "provider_error"},
      {304, "provider_error"}, {400, "provider_request"}, {404, "provider_request"}, {422, "provider_request"},
      {401, "provider_authentication"}, {402, "provider_access"}, {403, "provider_access"}, {429, "provider_access"},
      {413, "provider_limit"}, {500, "provider_error"}, {503, "provider_error"}, {101, "provider_error"}};
  for (const auto& [status, code] : cases) {
    const auto failure = status_error(status);
    // A missing failure is replaced by a default error below, so a wrong result shows up as a
    // mismatched code instead of a read from an empty optional.
    if (code == nullptr)
      EXPECT_FALSE(failure.has_value()) << status;
    else
      EXPECT_EQ(failure.value_or(ProviderError{}).code, code) << status;
  }
}

TEST(ProviderRequestIds, KeepOnlySafeIds) {
  const std::vector<std::string_view> secrets = {"sk-secret"};
  EXPECT_TRUE(safe_request_id("req_1.a-B", secrets));
  EXPECT_FALSE(safe_request_id("", secrets));
  // The length limit is inclusive: 129 characters are refused and 128 pass.
  EXPECT_FALSE(safe_request_id(std::string(129, 'a'), secrets));
  EXPECT_TRUE(safe_request_id(std::string(128, 'a'), secrets));
  EXPECT_FALSE(safe_request_id("with space", secrets));
  // The secret is searched for inside the id, so wrapping it in other characters does not get it
  // through.
  EXPECT_FALSE(safe_request_id("x-sk-secret-y", secrets));

  Head head;
  // An unfit x-request-id does not end the search; the plain request-id is tried next.
  head.headers = {{"x-request-id", "has space"}, {"request-id", "fine-1"}};
  EXPECT_EQ(header_request_id(head, secrets), "fine-1");
  // x-request-id is preferred by name. It comes second in the list here and still wins.
  head.headers = {{"request-id", "second"}, {"x-request-id", "first"}};
  EXPECT_EQ(header_request_id(head, secrets), "first");
  head.headers = {{"x-request-id", "sk-secret"}};
  EXPECT_EQ(header_request_id(head, secrets), std::nullopt);
}

// Holds a real client and a fake service for each test. Tests that call run() first register their
// routes on fake_, then start it.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client_ = HttpClient::make();
    ASSERT_NE(client_, nullptr);
  }
  // Turns a relative limit into the absolute steady_clock deadline that exchange takes: 150ms
  // becomes now + 150ms. Without a limit the call gets no deadline, and the default receiver has
  // no sender that could cancel it.
  Ended run(const std::string& path, Receiver& receiver, std::optional<std::chrono::milliseconds> limit = std::nullopt,
            service::WatchReceiver cancel = {}) {
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (limit) deadline = std::chrono::steady_clock::now() + *limit;
    return client_->exchange(post(fake_.url(path)), receiver, cancel, deadline);
  }

  FakeService fake_;
  std::shared_ptr<HttpClient> client_;
};

TEST_F(ClientTest, BoundedBodyTakesExactlyItsLimit) {
  fake_.server().Post("/body", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(std::string(std::stoul(request.get_param_value("n")), 'x'), "text/plain");
  });
  // A chunked answer declares no length in advance, so its size is known only by counting what
  // arrives: four writes of four bytes, 16 in all.
  fake_.server().Post("/chunked", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
      for (int i = 0; i < 4; ++i) sink.write("abcd", 4);
      sink.done();
      return true;
    });
  });
  fake_.start();
  {
    BoundedBody body(16);
    const Ended ended = run("/body?n=16", body);
    EXPECT_EQ(ended.how, Ended::How::Finished);
    EXPECT_EQ(body.bytes(), std::string(16, 'x'));
  }
  {
    // One byte over the limit stops the call, where 16 bytes into a limit of 16 finished normally.
    BoundedBody body(16);
    EXPECT_EQ(run("/body?n=17", body).how, Ended::How::Stopped);
    ASSERT_TRUE(body.failure().has_value());
    EXPECT_EQ(body.failure()->code, "response_limit");
  }
  {
    // The same 16 chunked bytes against a limit of 15, so the overrun comes with the last chunk.
    BoundedBody body(15);
    EXPECT_EQ(run("/chunked", body).how, Ended::How::Stopped);
    EXPECT_EQ(body.failure()->code, "response_limit");
  }
}

TEST_F(ClientTest, FailingStatusStopsBeforeTheBodyAndRedirectsAreNotFollowed) {
  fake_.server().Post("/401", [](const httplib::Request&, httplib::Response& response) {
    response.status = 401;
    response.set_header("x-request-id", "kept-nowhere");
    response.set_content("no", "text/plain");
  });
  // The redirect points at the 401 route on purpose. Following it would give
  // provider_authentication, so provider_error below shows that the redirect status itself was
  // judged.
  fake_.server().Post("/moved", [this](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(fake_.url("/401"));
  });
  fake_.start();
  BoundedBody body(100);
  EXPECT_EQ(run("/401", body).how, Ended::How::Stopped);
  EXPECT_EQ(body.failure()->code, "provider_authentication");
  // The two bytes of the answer would fit in the limit of 100, so an empty body means the status
  // ended the call before they were stored.
  EXPECT_TRUE(body.bytes().empty());
  BoundedBody moved(100);
  run("/moved", moved);
  EXPECT_EQ(moved.failure()->code, "provider_error");
}

TEST_F(ClientTest, RefusedConnectionIsANetworkErrorWhileConnecting) {
  // A port that was free a moment ago and has no listener now.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, which lets bind pick a free one; getsockname then reads it back. The
  // socket never listens, and ntohs puts the port in host order for the URL.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  BoundedBody body(10);
  const Ended ended = client_->exchange(
      post("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"), body, {}, std::nullopt);
  // Fatal, because the checks after it read through ended.error.
  ASSERT_EQ(ended.how, Ended::How::Failed);
  EXPECT_EQ(ended.error->code, "network_error");
  ASSERT_TRUE(ended.error->transport.has_value());
  EXPECT_EQ(ended.error->transport->phase, model::TransportPhase::Connect);
  EXPECT_EQ(ended.error->transport->io_kind, model::TransportIoKind::ConnectionRefused);
}

TEST_F(ClientTest, CancelAndTimeLimitEndACallInProgress) {
  std::atomic<int> calls = 0;
  fake_.server().Post("/slow", [&calls](const httplib::Request&, httplib::Response& response) {
    ++calls;
    // Sends one byte about every 50ms and never calls done, so the answer has no end of its own.
    // Returning the result of write lets the handler finish once the client has gone.
    response.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(50ms);
      return sink.write("x", 1);
    });
  });
  fake_.start();
  {
    // Already cancelled: nothing is sent.
    auto [sender, receiver] = service::watch();
    sender.send(true);
    BoundedBody body(1000);
    const Ended ended = run("/slow", body, std::nullopt, receiver);
    EXPECT_EQ(ended.error->code, "canceled");
    EXPECT_EQ(calls.load(), 0);
  }
  {
    auto [sender, receiver] = service::watch();
    // Cancels after some bytes have probably arrived. At this pace the body limit of 1,000,000 is
    // far out of reach, so it cannot be what ends the call.
    std::thread later([sender = sender] {
      std::this_thread::sleep_for(150ms);
      sender.send(true);
    });
    BoundedBody body(1000000);
    const Ended ended = run("/slow", body, std::nullopt, receiver);
    // Joined before the block ends, since destroying a joinable thread calls std::terminate.
    later.join();
    EXPECT_EQ(ended.error->code, "canceled");
    EXPECT_EQ(ended.error->message, "The request was interrupted.");
  }
  {
    BoundedBody body(1000000);
    // Bytes keep arriving every 50ms, yet the call ends: the limit covers the whole call and is
    // not renewed by progress.
    const Ended ended = run("/slow", body, 150ms);
    EXPECT_EQ(ended.error->code, "timeout");
    EXPECT_EQ(ended.error->message,
              "The provider request timed out. The received text has been kept; you can request another attempt "
              "explicitly.");
  }
  {
    // A sender that went away never cancels: the limit still ends the call.
    service::WatchReceiver orphan;
    {
      auto [sender, receiver] = service::watch();
      // The copied receiver outlives the inner block, while the sender is destroyed with it.
      orphan = receiver;
    }
    BoundedBody body(1000000);
    EXPECT_EQ(run("/slow", body, 100ms, orphan).error->code, "timeout");
  }
  fake_.stop();  // before `calls` goes
}

}  // namespace
}  // namespace lumaro::providers
