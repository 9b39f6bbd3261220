// The JSON texts that every reader of JSON text in the tree is held to: the
// reader's quick road and its general reader (tests/core/json/json_test.cpp)
// and the copy check's reading without building a value
// (tests/app/json_readers_test.cpp). Each reader must give every text the
// same verdict as the general reader, and the same value where it gives one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lumaro::test {

inline std::vector<std::string> json_texts() {
  std::vector<std::string> texts = {
      "0", "-0", "7", "-7", "01", "-01", "1.0", "1e2", "1E2", "-", "--1", "+1",
      "18446744073709551615", "18446744073709551616", "9999999999999999999", "10000000000000000000",
      "-9223372036854775808", "-9223372036854775809", "-999999999999999999", "-1000000000000000000",
      "true", "false", "null", "tru", "nul", "truex", "\"\"", "\"a b\"", "\"a\\\"b\"", "\"\\u0041\"", "\"caf\xc3\xa9\"",
      "\"\xff\"", "\"tab\there\"", "\"\x7f\"", "\"open", "[]", "[ ]", "[1,2,3]", "[1,2,]", "[,1]", "[1 2]", "[[[]]]",
      "{}", "{ }", "{\"a\":1}", "{\"a\":1,}", "{\"a\" : [1, {\"b\":null}] }", "{\"a\":1,\"a\":2}", "{\"b\":1,\"a\":2}",
      "{a:1}", "{\"a\"1}", "{\"a\":}", " \t\r\n[1]\n ", "[1] x", "", "   ", "[1]]", "{\"k\":[0,255,256,-1]}",
      "[0,00]", "[1.5]", "{\"x\":\"\\n\"}", "[\"a\",\"b\",[\"c\",{\"d\":[true,false,null]}]]",
      // Strings: every escape, UTF-8 of each length and its bounds, and the
      // faults either reader must refuse alike.
      R"("\" \\ \/ \b \f \n \r \t")", R"("a\u0000b")", R"("\u007f\u0080\u07FF\u0800\uffff\uFfFe")",
      R"("\uD83D\uDE00")", R"("\ud800")", R"("\udc00x")", R"("\uD800\u0041")", R"("\u12G4")", R"("\u12")",
      R"("\x")", R"("\")", R"("\'")", R"({"k\n\u00e9y":"v"})", R"({"a\u0062":1,"ab":2})",
      "\"\xc2\x80 \xdf\xbf \xe0\xa0\x80 \xed\x9f\xbf \xee\x80\x80 \xef\xbf\xbf\"",
      "\"\xf0\x90\x80\x80 \xf3\xbf\xbf\xbf \xf4\x8f\xbf\xbf\"", "\"\xc0\x80\"", "\"\xc1\xbf\"", "\"\xe0\x9f\xbf\"",
      "\"\xed\xa0\x80\"", "\"\xf0\x8f\xbf\xbf\"", "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"", "\"\x80\"",
      "\"\xc3\"", "\"\xe2\x82\"", "\"\xe2\x82\xac\"", "\"\xe2\x28\xa1\"", "\"\xf0\x9f\x98\"", "\"a\x01" "b\"",
      "\"\x1f\"", "\"line\nbreak\"", "\"\xc3\xa9\\n\xc3\xa9\"", "[\"\\n\",\"\xc3\xa9\",1.5]",
      // Numbers with a fraction or an exponent, at the bounds of a double.
      "0.1", "-0.0", "0.30000000000000004", "-1.5e-3", "1E+2", "1e-2", "2.5E2", "1e308", "1e309", "-1e309",
      "1.7976931348623157e308", "1.7976931348623159e308", "2.2250738585072011e-308", "5e-324", "1e-400",
      "123456789012345678901234567890", "12345678901234567890.5", "1.", ".5", "1.e5", "1e", "1e+", "-.5", "00.5",
      "-01.5", "1.5.2", "1e5e5", "[1.25,-2E-2,{\"x\":3.0}]",
      // Numbers past a double's range, and the zeros and fractions beside them.
      "-1e400", "0.5e-3", "[1.5,2E+2,-0.0]",
      // Repeated keys, at one level and at two.
      "{\"a\":{\"b\":1},\"b\":{\"b\":2}}", "{\"a\":{\"b\":1,\"b\":2}}", "[{\"a\":1},{\"a\":2}]",
      // White space around and inside.
      " [ ] ", "{\"a\" :1 }", "\t{ \"a\" : [ 1 , 2 ] }\r\n",
      // Source revisions as the store writes them, and their near misses.
      R"({"id":"s1","activeStrokeIds":[]})", R"({"id":"s1","parentId":null,"activeStrokeIds":["k1","k2"]})",
      R"({"activeStrokeIds":[ "k1" ,"k2" ],"parentId":"s0","id":"s1"})", R"({"id":"s1","activeStrokeIds":["k1"],"id":"s2"})",
      R"({"id":"s1","activeStrokeIds":["k\u0031"]})", R"({"id":"s1","activeStrokeIds":[1]})",
      R"({"id":"s1","parentId":nul,"activeStrokeIds":[]})", R"({"id":"s1"})", R"({"id":"s1","activeStrokeIds":[],"x":1})",
      R"({"id":"s1","activeStrokeIds":[]} [])"};
  // Nesting at and past the reader's bound, in lists and in objects.
  for (const std::size_t depth : {126u, 127u, 128u}) {
    texts.push_back(std::string(depth, '[') + std::string(depth, ']'));
    std::string objects;
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"k\":";
    texts.push_back(objects + "1" + std::string(depth, '}'));
  }
  // Objects of many members, with and without a repeated name past the 32nd.
  for (const int members : {32, 33, 40}) {
    std::string text = "{";
    for (int m = 0; m < members; ++m) text += (m ? ",\"k" : "\"k") + std::to_string(m % 36) + "\":0";
    texts.push_back(text + "}");
  }
  return texts;
}

}  // namespace lumaro::test
