// The bridge reads the page's messages with the reader of every command
// entry: bounded, strict, and saying what is wrong.
#include <gtest/gtest.h>

#include <string>

#include "desktop/bridge.hpp"

namespace lumaro::desktop {
namespace {

TEST(PageCall, ReadsTheCommandAndItsPayload) {
  auto call = read_page_call(R"({"command":"list_notebooks","payload":{"args":{"a":1}}})");
  ASSERT_TRUE(call.has_value()) << call.error();
  EXPECT_EQ(call->name, "list_notebooks");
  EXPECT_EQ(json::write(call->payload), R"({"args":{"a":1}})");

  auto bare = read_page_call(R"({"command":"startup_status"})");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(json::write(bare->payload), "{}");
}

TEST(PageCall, RefusesWhatTheRunnerRefuses) {
  const std::string shape = "A call names its command and carries one payload object.";
  struct Case {
    std::string text;
    std::string refusal;
  };
  const Case cases[] = {
      // A repeated key must not let the last one win and run another command.
      {R"({"command":"list_notebooks","command":"clear_thought"})",
       R"(The JSON text repeats the key "command" in one object.)"},
      {R"({"command":"rename_notebook","payload":{"args":{"title":"a","title":"b"}}})",
       R"(The JSON text repeats the key "title" in one object.)"},
      {R"({"command":"x","payload":{"args":{"n":1e400}}})", "The JSON text holds a number too large to represent."},
      {R"({"command":"x","payload":{"args":{"t":"\ud800"}}})",
       "The JSON text holds an unpaired UTF-16 surrogate escape at byte 45."},
      {"{\"command\":\"x\",\"payload\":{\"args\":{\"t\":\"\xff\"}}}",
       "The JSON text holds bytes that are not valid UTF-8 at byte 39."},
      {R"({"command":"x","payload":{"args":{"t":tru}}})", "The JSON text is malformed at byte 41."},
      {R"(["list_notebooks"])", shape},
      {R"({"payload":{}})", shape},
      {R"({"command":7})", shape},
      {R"({"command":"list_notebooks","extra":1})", shape},
  };
  for (const Case& c : cases) {
    auto call = read_page_call(c.text);
    ASSERT_FALSE(call.has_value()) << c.text;
    EXPECT_EQ(call.error(), c.refusal) << c.text;
  }
}

TEST(PageCall, AMessageOverTheBoundIsRefusedBeforeReading) {
  // Over the bound and, further in, not JSON at all: the length decides first.
  std::string text = R"({"command":"apply_ink_edit","payload":{"args":")";
  text.append(json::kMaxCommandBytes, 'a');
  text += "\"\"";
  auto call = read_page_call(text);
  ASSERT_FALSE(call.has_value());
  EXPECT_EQ(call.error(), "The JSON text is larger than 16 MiB, the most a command may hold.");
}

}  // namespace
}  // namespace lumaro::desktop
