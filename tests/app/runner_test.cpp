// The command runner's reading of one line: bounded, strict, and saying what
// is wrong with a line it refuses.
#include "app/service/runner.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "core/json/json.hpp"

namespace lumaro::service {
namespace {

std::string refusal(std::string_view line) {
  auto read = read_command_line(line);
  if (!read) return "(blank)";
  if (*read) return "(read)";
  EXPECT_EQ(read->error().code, "invalid_request") << line;
  return read->error().message;
}

TEST(RunnerLine, MalformedJsonInsideArgsIsNamed) {
  const std::string shape =
      "A command line is one JSON object with the text member \"command\" and the member \"args\".";
  struct Case {
    std::string line;
    std::string message;
  };
  const Case cases[] = {
      {R"({"command":"list_notebooks","args":{"t":"\udc00"}})",
       "The JSON text holds an unpaired UTF-16 surrogate escape at byte 46."},
      {R"({"command":"list_notebooks","args":{"n":1e400}})", "The JSON text holds a number too large to represent."},
      {"{\"command\":\"list_notebooks\",\"args\":{\"t\":\"\xc3\x28\"}}",
       "The JSON text holds bytes that are not valid UTF-8 at byte 42."},
      {R"({"command":"list_notebooks","command":"clear_thought"})",
       R"(The JSON text repeats the key "command" in one object.)"},
      {R"({"command":"list_notebooks","args":{"a":[1,2}})", "The JSON text is malformed at byte 44."},
      {std::string(200, '[') + std::string(200, ']'), "The JSON text nests arrays and objects deeper than 127 levels."},
      {R"({"command":"list_notebooks","args":{},"more":1})", shape},
      {R"("list_notebooks")", shape},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.line), c.message) << c.line;
  EXPECT_EQ(refusal(R"({"command":"list_notebooks"})"), "(read)");
  EXPECT_EQ(refusal("  \t"), "(blank)");
}

TEST(RunnerLine, ALineOverTheBoundIsRefusedBeforeReading) {
  // Just over the bound, with a repeated key and broken JSON further in: the
  // length alone decides.
  std::string line = R"({"command":"list_notebooks","command":"x","args":")";
  line.resize(json::kMaxCommandBytes + 1, 'a');
  EXPECT_EQ(refusal(line), "The JSON text is larger than 16 MiB, the most a command may hold.");
  // At the bound exactly, the line is read.
  std::string within = R"({"command":"list_notebooks","args":")";
  within.resize(json::kMaxCommandBytes - 2, 'a');
  within += "\"}";
  ASSERT_EQ(within.size(), json::kMaxCommandBytes);
  EXPECT_EQ(refusal(within), "(read)");
}

// A list of `count` bytes as the page writes it.
json::Value byte_list(std::size_t count) {
  json::Value list = json::Value::array();
  for (std::size_t i = 0; i < count; ++i) list.push_back(i * 31 % 256);
  return list;
}

// How many binary values a value holds.
std::size_t binaries(const json::Value& value) {
  if (value.is_binary()) return 1;
  std::size_t found = 0;
  if (value.is_structured())
    for (const json::Value& inner : value) found += binaries(inner);
  return found;
}

TEST(RunnerLine, OnlyAnUploadsPieceKeepsItsBytesAsOneValue) {
  const json::Value piece = byte_list(4096);
  const json::Value payload{{"bytes", piece}, {"importId", "up"}, {"offset", 0}, {"other", piece}};
  const json::Value object_form{
      {"commandId", "c1"}, {"expectedRevision", 1}, {"notebookId", "book"}, {"payload", payload}};
  const json::Value array_form = json::Value::array({"c1", "book", 1, payload});
  struct Case {
    std::string command;
    json::Value args;
    std::size_t kept;  // binary values left in the arguments
  };
  const Case cases[] = {
      {"write_data_import_chunk", object_form, 1},
      {"write_data_import_chunk", array_form, 1},
      {"write_data_import_chunk", json::Value{{"payload", {{"bytes", byte_list(10)}, {"other", piece}}}}, 0},
      {"accept_data", object_form, 0},
      {"list_notebooks", json::Value{{"rows", json::Value::array({piece, piece})}}, 0},
  };
  for (const Case& c : cases) {
    const std::string line = json::write(json::Value{{"args", c.args}, {"command", c.command}});
    SCOPED_TRACE(c.command + " " + line.substr(0, 80));
    auto read = read_command_line(line);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ((*read)->command, c.command);
    EXPECT_EQ(binaries((*read)->args), c.kept);
    // The arguments write, and so hash, as the line gave them.
    EXPECT_EQ(json::write((*read)->args), json::write(c.args));
    EXPECT_TRUE(json::equal((*read)->args, c.args));
  }
}

}  // namespace
}  // namespace lumaro::service
