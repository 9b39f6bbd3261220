// Handwriting recognition: the checked body, its signature, and the answers of
// a fake recognition service that checks the signature itself.
#include <gtest/gtest.h>

#include "app/providers/providers.hpp"
#include "app/providers/recognition.hpp"
#include "tests/support/fake_service.hpp"
#include "tests/support/reference_hmac.hpp"

namespace lumaro::providers {
namespace {

using lumaro::testing::FakeService;
using lumaro::testing::reference_hmac;
using namespace std::chrono_literals;

// Every sample sits at the same point with a pressure of 0.5, so strokes differ just in id, times
// and surface unless a test edits them.
model::Stroke stroke(std::string id, std::vector<double> times, double width = 300, double height = 200) {
  model::Stroke s{std::move(id), {width, height}, "pen", {}};
  for (const double t : times) s.samples.push_back({1, 2, t, 0.5});
  return s;
}

TEST(RecognitionBody, WritesOneTimeLineAndClampsPressure) {
  // The surface sent is the largest width and height over all strokes, rounded up: 300.2 and 250
  // give 301, while 100 and 150 give 150.
  model::Stroke first = stroke("a", {0, 60, 120.5}, 300.2, 100);
  // The two ends of the pressure range, which are written as 0.001 and 0.999; the untouched 0.5
  // passes through.
  first.samples[0].pressure = 0;
  first.samples[1].pressure = 1;
  model::Stroke second = stroke("b", {0, 80}, 250, 150);
  second.pointer_type = "touch";
  const std::string body = *recognition_body({first, second});
  const json::Value value = json::Value::parse(body);
  EXPECT_EQ(value["width"], 301);
  EXPECT_EQ(value["height"], 150);
  const json::Value& strokes = value["strokeGroups"][0]["strokes"];
  // Times are rounded to whole numbers, halves upwards: 120.5 becomes 121. In the second stroke 0
  // + 121.5 gives 122 and 80 + 121.5 gives 202, so time keeps rising from one stroke to the next.
  EXPECT_EQ(strokes[0]["t"], json::Value::parse("[0,60,121]"));
  EXPECT_EQ(strokes[1]["t"], json::Value::parse("[122,202]"));  // 120.5 + 1 is the second offset
  EXPECT_EQ(strokes[0]["p"], json::Value::parse("[0.001,0.999,0.5]"));
  EXPECT_EQ(strokes[0]["pointerType"], "PEN");
  EXPECT_EQ(strokes[1]["pointerType"], "TOUCH");
  EXPECT_TRUE(body.starts_with(R"({"configuration":{"math":{"solver":{"enable":false}}},"contentType":"Math",)"));
  EXPECT_EQ(body.find(' '), std::string::npos);
}

TEST(RecognitionBody, RefusesWritingOutOfRange) {
  // Folds the result into one string, either "ok" or the code and message, so a single comparison
  // covers both.
  const auto code_of = [](const std::vector<model::Stroke>& strokes) {
    auto body = recognition_body(strokes);
    return body ? std::string("ok") : body.error().code + ": " + body.error().message;
  };
  const std::string bad_stroke = "invalid_ink: The writing contains an invalid stroke or surface.";
  const std::string bad_sample = "invalid_ink: The writing contains an invalid sample.";
  EXPECT_EQ(code_of({}), "empty_source: Write an expression before asking for its interpretation.");
  // The low end of the sample ranges: position, time and pressure may all be zero.
  EXPECT_EQ(code_of({model::Stroke{"a", {1, 1}, "pen", {{0, 0, 0, 0}}}}), "ok");
  // All 1000 strokes share the id "a", so repeated ids are accepted and the count alone decides
  // the next case.
  EXPECT_EQ(code_of(std::vector<model::Stroke>(1000, stroke("a", {0}))), "ok");
  EXPECT_TRUE(code_of(std::vector<model::Stroke>(1001, stroke("a", {0}))).starts_with("recognition_limit"));
  std::vector<double> many(100001, 0);
  EXPECT_TRUE(code_of({stroke("", many)}).starts_with("recognition_limit"));  // counted before any stroke is looked at

  model::Stroke mouse = stroke("m", {0});
  mouse.pointer_type = "mouse";
  EXPECT_EQ(code_of({mouse}), "ok");
  // Pointer types are matched by exact case, so "Pen" is refused although "pen" is valid.
  mouse.pointer_type = "Pen";
  EXPECT_EQ(code_of({mouse}), bad_stroke);
  EXPECT_EQ(code_of({stroke(std::string(128, 'i'), {0})}), "ok");
  EXPECT_EQ(code_of({stroke(std::string(129, 'i'), {0})}), bad_stroke);
  // 100 characters but 200 bytes. It is refused, so the limit of 128 on ids counts bytes.
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(code_of({stroke(wide, {0})}), bad_stroke);
  EXPECT_EQ(code_of({stroke("s", {0}, 100000, 100000)}), "ok");
  // Surface sides must be above zero and at most 100000, the upper end included.
  EXPECT_EQ(code_of({stroke("s", {0}, 100000.5, 10)}), bad_stroke);
  EXPECT_EQ(code_of({stroke("s", {0}, 0, 10)}), bad_stroke);
  // Two samples may share a time, but a time may not go backwards, as 5 then 4 does.
  EXPECT_EQ(code_of({stroke("s", {0, 5, 5, 9})}), "ok");
  EXPECT_EQ(code_of({stroke("s", {0, 5, 4})}), bad_sample);
  EXPECT_EQ(code_of({stroke("s", {-1})}), bad_sample);
  EXPECT_EQ(code_of({stroke("s", {86400000})}), "ok");
  EXPECT_EQ(code_of({stroke("s", {86400000.5})}), bad_sample);
  model::Stroke edge = stroke("e", {0});
  // The right edge belongs to the surface: x may equal the width of 300, and 300.01 lies outside.
  edge.samples[0].x = 300;
  EXPECT_EQ(code_of({edge}), "ok");
  edge.samples[0].x = 300.01;
  EXPECT_EQ(code_of({edge}), bad_sample);
}

TEST(RecognitionSignature, IsTheHmacOfTheBodyUnderBothKeysJoined) {
  const std::string body = R"({"a":1})";
  const auto signature = sign(body, "app-key", "hmac-key");
  ASSERT_TRUE(signature.has_value());
  EXPECT_EQ(signature->size(), 128U);
  // The signing key is the application key followed directly by the HMAC key, with no separator.
  // The expected value comes from a separate test implementation, not from sign().
  EXPECT_EQ(*signature, reference_hmac("app-keyhmac-key", body));
}

// The tests change answer_, type_, delay_ and the keys between calls, and each request is answered
// with the values it finds then.
class RecognitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.server().Post("/api/v4.0/iink/batch", [this](const httplib::Request& request, httplib::Response& response) {
      fake_.keep(request);
      // Computed over the bytes that arrived, so a body that changed after signing would be
      // answered with 401.
      const std::string expected = reference_hmac("app-keyhmac-key", request.body);
      if (request.get_header_value("applicationKey") != "app-key" || request.get_header_value("hmac") != expected) {
        response.status = 401;
        return;
      }
      if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
      response.set_header("x-request-id", "ink-7");
      response.set_content(answer_, type_);
    });
    fake_.start();
    providers_.client = HttpClient::make();
    providers_.ink_endpoint = fake_.url("/api/v4.0/iink/batch");
    providers_.myscript_api_key = "app-key";
    providers_.myscript_hmac_key = "hmac-key";
  }

  std::expected<RecognitionResult, ProviderError> recognize() {
    return providers_.recognize({stroke("a", {0, 10, 20})}, {});
  }

  Providers providers_;
  // The surrounding blanks and newline are there to be trimmed.
  std::string answer_ = "  x^{2}+1\n";
  std::string type_ = "text/plain; charset=utf-8";
  std::chrono::milliseconds delay_{0};
  FakeService fake_;  // last: stopped before what its handlers read
};

TEST_F(RecognitionTest, ASignedRequestGivesTheTrimmedLatex) {
  const auto result = recognize();
  ASSERT_TRUE(result.has_value()) << result.error().code;
  EXPECT_EQ(result->latex, "x^{2}+1");
  EXPECT_EQ(result->provider_request_id, "ink-7");
  const auto received = fake_.received();
  ASSERT_EQ(received.size(), 1U);
  EXPECT_EQ(received[0].headers.find("Accept")->second, "application/x-latex,application/json");
}

TEST_F(RecognitionTest, EachFailureHasItsOwnError) {
  // A wrong key still signs and sends the request; the service refuses it with 401. With no key at
  // all, the next call gives recognition_unavailable instead.
  providers_.myscript_hmac_key = "wrong";
  EXPECT_EQ(recognize().error().code, "provider_authentication");
  providers_.myscript_hmac_key.reset();
  EXPECT_EQ(recognize().error().code, "recognition_unavailable");
  // The right key has to be back before the cases below, or they would all end in the
  // authentication error.
  providers_.myscript_hmac_key = "hmac-key";

  type_ = "application/json";
  EXPECT_EQ(recognize().error().code, "invalid_provider_response");
  answer_ = std::string(131073, 'x');  // the media type is checked before the body is read
  EXPECT_EQ(recognize().error().code, "invalid_provider_response");
  answer_ = "x";
  // The media type is compared by case, so the upper-case form is refused.
  type_ = "TEXT/PLAIN";
  EXPECT_EQ(recognize().error().code, "invalid_provider_response");
  type_ = "application/x-latex";
  // The byte 0xFF never occurs in valid UTF-8, so this answer is refused although its media type
  // is accepted.
  answer_ = "\xFF";
  EXPECT_EQ(recognize().error().code, "invalid_provider_response");
  answer_ = "   ";
  EXPECT_EQ(recognize().error().code, "empty_recognition");
  // Well within the limit on the answer's size, but too long for a recognized expression, which
  // has its own code.
  answer_ = std::string(1025, 'x');
  EXPECT_EQ(recognize().error().code, "recognition_limit");
  // The same oversized answer as above, now under an accepted media type, so this time the size
  // limit is reached.
  answer_ = std::string(131073, 'x');
  EXPECT_EQ(recognize().error().code, "response_limit");

  answer_ = "x";
  // Four times the limit set below. The handler may still be asleep when the test ends, which is
  // why the order of the fixture's members matters.
  delay_ = 400ms;
  providers_.recognition_timeout = 100ms;
  EXPECT_EQ(recognize().error().code, "timeout");
}

}  // namespace
}  // namespace lumaro::providers
