#include "app/foundation/record_text.hpp"

#include <set>
#include <utility>
#include <vector>

#include "core/support/result.hpp"

namespace lumaro::foundation {
namespace {

// Walks text already known to be valid JSON, keeping the path to the current
// container, and stops at the first repeated key of an object that the record
// claims as its own. Builds no value.
class RepeatFinder final : public nlohmann::json_sax<json::Value> {
 public:
  explicit RepeatFinder(OwnObject own) : own_(own) {}

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool string(string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }

  bool start_object(std::size_t) override { return enter(true); }
  bool start_array(std::size_t) override { return enter(false); }
  bool end_object() override { return leave(); }
  bool end_array() override { return leave(); }

  bool key(string_t& k) override {
    Frame& f = frames_.back();
    if (!f.keys.insert(k).second && claims_top()) {
      repeated_ = k;
      return false;
    }
    f.key = std::move(k);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  // The repeated key found in one of the record's own objects.
  const std::string& repeated() const { return repeated_; }

 private:
  struct Frame {
    bool object = false;
    std::size_t next_index = 0;  // arrays: index of the next element
    std::string key;             // objects: key of the member being read
    std::set<std::string> keys;  // objects: keys seen so far
    PathStep at;                 // the step from the enclosing container
  };

  // The step from the current container to the value that starts now.
  PathStep step_into() {
    Frame& parent = frames_.back();
    if (parent.object) return PathStep{.key = parent.key};
    return PathStep{.is_index = true, .index = parent.next_index++};
  }

  bool scalar() {
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().next_index;
    return true;
  }

  bool enter(bool object) {
    Frame f{.object = object};
    if (!frames_.empty()) f.at = step_into();
    frames_.push_back(std::move(f));
    return true;
  }

  bool leave() {
    frames_.pop_back();
    return true;
  }

  bool claims_top() {
    std::vector<PathStep> path;
    path.reserve(frames_.size());
    for (std::size_t i = 1; i < frames_.size(); ++i) path.push_back(frames_[i].at);
    return own_(path);
  }

  OwnObject own_;
  std::vector<Frame> frames_;
  std::string repeated_;
};

}  // namespace

json::Result<json::Value> parse_record_text(std::string_view text, OwnObject own) {
  if (auto strict = json::parse(text, json::ParseOptions{.refuse_duplicates = true})) return strict;
  // Either the text is not JSON within the limits, or a key repeats somewhere.
  json::Value loose = LUMARO_TRY(json::parse(text));
  RepeatFinder finder(own);
  // The text parsed above, so the walk stops early only at a repeat it refuses.
  if (!json::Value::sax_parse(text.begin(), text.end(), &finder, nlohmann::json::input_format_t::json, true))
    return json::fail("duplicate key \"" + finder.repeated() + "\" in a record");
  return loose;
}

}  // namespace lumaro::foundation
