/*
 * Turns the JSON arguments of a command into a Mutation and refuses every shape but the two
 * accepted ones. The object and the array form go through the same two member readers, so a bad
 * identifier or revision fails alike in both. envelope_object only rewrites the array form as an
 * object; judging the members is left to read_mutation, which takes either form.
 */
#include "app/store/frame/envelope.hpp"

#include <string_view>
#include <utility>

#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

json::Status read_text(const json::Value& value, std::string& into) {
  if (!value.is_string()) return json::fail("invalid type: expected a string");
  into = value.get_ref<const std::string&>();
  return {};
}

// The reader keeps integers and floats apart, so "3.0" and "1e2" arrive here
// as floats and are refused; so is an integer beyond 64 bits, which it reads
// as a float.
json::Status read_revision(const json::Value& value, std::uint64_t& into) {
  // is_number_integer also holds for unsigned values, so this test has to come first: 2^63 read as
  // a signed 64-bit integer would turn negative and be refused below.
  if (value.is_number_unsigned()) {
    into = value.get<std::uint64_t>();
    return {};
  }
  if (value.is_number_integer()) {
    const auto signed_value = value.get<std::int64_t>();
    if (signed_value < 0) return json::fail("invalid value: a negative revision");
    into = static_cast<std::uint64_t>(signed_value);
    return {};
  }
  return json::fail("invalid type: expected an unsigned integer");
}

}  // namespace

json::Result<Mutation> read_mutation(json::Value arguments) {
  Mutation mutation;
  if (arguments.is_array()) {
    if (arguments.size() != 4) return json::fail("invalid length: expected four elements");
    LUMARO_CHECK(read_text(arguments[0], mutation.command_id));
    LUMARO_CHECK(read_text(arguments[1], mutation.notebook_id));
    LUMARO_CHECK(read_revision(arguments[2], mutation.expected_revision));
    mutation.payload = std::move(arguments[3]);
    return mutation;
  }
  if (!arguments.is_object()) return json::fail("invalid type: expected an object or an array");

  // One flag for each member, because the values cannot show what was given: an empty identifier,
  // revision 0 and a null payload are also what an untouched Mutation holds.
  bool command_id = false, notebook_id = false, revision = false, payload = false;
  for (auto& [key, value] : arguments.get_ref<json::Value::object_t&>()) {
    if (key == "commandId") {
      LUMARO_CHECK(read_text(value, mutation.command_id));
      command_id = true;
    } else if (key == "notebookId") {
      LUMARO_CHECK(read_text(value, mutation.notebook_id));
      notebook_id = true;
    } else if (key == "expectedRevision") {
      LUMARO_CHECK(read_revision(value, mutation.expected_revision));
      revision = true;
    } else if (key == "payload") {
      mutation.payload = std::move(value);
      payload = true;
    } else {
      return json::fail("unknown field `" + key + "`");
    }
  }
  if (!command_id) return json::fail("missing field `commandId`");
  if (!notebook_id) return json::fail("missing field `notebookId`");
  if (!revision) return json::fail("missing field `expectedRevision`");
  if (!payload) return json::fail("missing field `payload`");
  return mutation;
}

json::Value envelope_object(json::Value arguments) {
  if (!arguments.is_array() || arguments.size() != 4) return arguments;
  json::Value object = json::Value::object();
  // Elements are named by position alone: ["c1","n1",3,{}] becomes commandId "c1", notebookId
  // "n1", expectedRevision 3 and an empty payload object.
  object["commandId"] = std::move(arguments[0]);
  object["notebookId"] = std::move(arguments[1]);
  object["expectedRevision"] = std::move(arguments[2]);
  object["payload"] = std::move(arguments[3]);
  return object;
}

}  // namespace lumaro::store
