// The delimited reader and the number-text reader beside Python's csv module
// and fractions.Fraction, over 200 generated files recorded in
// tests/cases/data_csv_python.json by python_csv.py beside this file: the same
// headers, records and exact values wherever Python reads a file as the
// engine must, and the engine's refusal, with the recorded reason, exactly
// where it must not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data/parsing/delimited.hpp"
#include "core/data/parsing/number_text.hpp"
#include "core/json/json.hpp"
#include "tests/support/cases.hpp"

namespace lumaro::data::agreement_tests {
namespace {

std::vector<std::string> texts(const json::Value& list) {
  std::vector<std::string> out;
  for (const json::Value& text : list) out.push_back(text.get<std::string>());
  return out;
}

TEST(DataAgreement, PythonCsvAndFractionReadTheSameTables) {
  const json::Value table = test::case_table("data_csv_python.json");
  ASSERT_EQ(table.size(), 200u);
  std::size_t refused = 0, cells = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const json::Value& c = table[i];
    SCOPED_TRACE("file " + std::to_string(i));
    const std::string& text = c["text"].get_ref<const std::string&>();
    const std::string& delimiter = c["delimiter"].get_ref<const std::string&>();
    const std::string& mark = c["mark"].get_ref<const std::string&>();
    const auto parsed = parsing::parse_delimited_guarded(text, static_cast<char32_t>(delimiter.front()),
                                                         c["header"].get<bool>(), [] { return false; });
    if (c.contains("refused")) {
      ++refused;
      ASSERT_FALSE(parsed.has_value()) << c["refused"]["reason"];
      EXPECT_EQ(parsed.error().code, c["refused"]["code"].get<std::string>());
      EXPECT_EQ(parsed.error().message, c["refused"]["message"].get<std::string>()) << c["refused"]["reason"];
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(parsed->headers, texts(c["headers"]));
    ASSERT_EQ(parsed->records.size(), c["records"].size());
    for (std::size_t r = 0; r < parsed->records.size(); ++r) {
      const parsing::Record& record = parsed->records[r];
      ASSERT_EQ(record, texts(c["records"][r])) << "record " << r;
      for (std::size_t f = 0; f < record.size(); ++f) {
        ++cells;
        const json::Value& expected = c["values"][r][f];
        const auto number = parsing::parse_number(record[f], mark);
        if (expected.is_null()) {
          EXPECT_FALSE(number.has_value()) << record[f] << " read as " << number->text();
        } else {
          ASSERT_TRUE(number.has_value()) << record[f] << ": " << number.error().message;
          EXPECT_EQ(number->text(), expected.get<std::string>()) << record[f];
        }
      }
    }
  }
  // The table exercises both sides.
  EXPECT_GT(refused, 30u);
  EXPECT_GT(cells, 2000u);
}

}  // namespace
}  // namespace lumaro::data::agreement_tests
