/*
 * Checks how the five stored records are read from JSON and written back: Document, Item, Context,
 * Step and Batch. Most checks run text through from_text and to_text, with reread choosing the
 * record by name and turning a refusal into a marker string, so one table can list accepted and
 * refused inputs side by side. The named stored texts serve both as inputs and as the expected
 * canonical output, which makes key order and spacing part of what is checked. Later tests take
 * the other routes: to_value and from_value, lists of records, equality, and the reading of an
 * item's scalar meaning, which happens after the item itself has been read.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/batch.hpp"
#include "app/foundation/context.hpp"
#include "app/foundation/document.hpp"
#include "app/foundation/item.hpp"
#include "app/foundation/step.hpp"
#include "app/model/error.hpp"
#include "core/json/record.hpp"

namespace lumaro::foundation {
namespace document_records_test {
namespace {

// Stands in for the written text when a record is refused. It cannot be mistaken for an accepted
// record, because the expected record texts all begin with an opening brace.
const std::string kRefused = "refused";

// Folds a result into one string, so that success and failure can be compared with the same kind
// of expectation. R needs only a to_text method.
template <class R>
std::string shown(const json::Result<R>& record) {
  // The error is dropped here, so table rows tell only that a text was refused, not why. The code
  // and message are checked in ReadingFailuresBecomeInvalidData.
  return record ? record->to_text() : kRefused;
}

// Reads `text` as the named record and writes it back as stored text.
std::string reread(std::string_view record, std::string_view text) {
  if (record == "Document") return shown(Document::from_text(text));
  if (record == "Item") return shown(Item::from_text(text));
  if (record == "Context") return shown(Context::from_text(text));
  if (record == "Step") return shown(Step::from_text(text));
  if (record == "Batch") return shown(Batch::from_text(text));
  // The recorded failure is needed because the empty string returned next differs from kRefused:
  // the nesting test's EXPECT_NE would otherwise pass for a misspelt record name.
  ADD_FAILURE() << "no record " << record;
  return {};
}

// Wraps `inner` in `levels` nested arrays.
std::string nested(int levels, std::string_view inner = "0") {
  // nested(2) gives [[0]], and nested(0) gives just the inner text. The level count must not be
  // negative, since the cast would turn it into an enormous length.
  return std::string(static_cast<std::size_t>(levels), '[') + std::string(inner) +
         std::string(static_cast<std::size_t>(levels), ']');
}

// Minimal and complete stored texts of each record, in declared key order.
const std::string kDocMin = R"({"reviewBatchId":null,"id":"d2","notebookId":"n","parentId":null,"items":[],"workingStepIds":[]})";
// The four leading reference lists are written only when they hold something, which is why kDocMin
// has none of them. Leaving one out or giving an empty array reads the same, but null in its place
// is refused, both as a named member and in the positional form. The two nullable ids are
// different: they are written as null when absent.
const std::string kDocFull =
    R"({"constructions":[{"constructionId":"c","versionId":"cv"}],"algebraScopes":[{"scopeId":"s","versionId":"sv"}],)"
    R"("algebraSystems":[{"systemId":"y","versionId":"yv"}],"proofs":[{"proofId":"p","versionId":"pv"}],)"
    R"("reviewBatchId":"b","id":"d2","notebookId":"n","parentId":"d1","items":[{"itemId":"i","versionId":"iv"}],)"
    R"("workingStepIds":["w1","w2"]})";

// Absent nullable members are written out as null here rather than dropped. The empty createdAt is
// deliberate input too: the record requires the member to be present but accepts an empty string.
const std::string kItemMin =
    R"({"id":"v1","notebookId":"n","itemId":"i","parentVersionId":null,"authoredText":"x+1","sources":[],"scopeId":"s",)"
    R"("meaning":null,"interpretationDiagnostic":null,"contextVersionId":null,"createdAt":""})";
// The members inside sources and meaning stand in byte order, such as draftVersionId before kind
// and family before payload. Kept JSON values are written that way, so any other order here would
// break the exact text comparison.
const std::string kItemFull =
    R"({"id":"v2","notebookId":"n","itemId":"i","parentVersionId":"v1","authoredText":"x=1",)"
    R"("sources":[{"draftVersionId":"dv","kind":"typed"}],"scopeId":"s",)"
    R"("meaning":{"family":{"id":"scalar-v1","version":1},"payload":{"kind":"expression","value":{"id":"s:x","kind":"symbol"}}},)"
    R"("interpretationDiagnostic":{"code":"syntax","message":"No."},"contextVersionId":"c1","createdAt":"2026-01-02T03:04:05.678Z"})";

// A context without a version leaves that key out, while its other nullable members appear as
// null. Rows reuse this text by cutting its opening brace with substr(1) and putting a version in
// front.
const std::string kContextMin =
    R"({"id":"c1","notebookId":"n","parentId":null,"scopeId":"s","domain":"real","symbols":[],"givenValues":[],)"
    R"("evaluationArgument":null,"assumptions":[],"targetSymbolId":null})";
// The version comes first in declared order and must be written as an unsigned integer that fits
// 32 bits: 4294967295 is read, while 4294967296, -1, 1.5, 7.0 and 1e3 are all refused. Within the
// given values, denominator precedes numerator because of byte order.
const std::string kContextFull =
    R"({"version":7,"id":"c2","notebookId":"n","parentId":"c1","scopeId":"s","domain":"complex",)"
    R"("symbols":[{"id":"s:x","name":"x","role":"scalar"}],)"
    R"("givenValues":[{"sources":[],"symbolId":"s:a","value":{"denominator":"1","numerator":"2"}}],)"
    R"("evaluationArgument":{"sources":[],"value":{"denominator":"2","numerator":"1"}},)"
    R"("assumptions":[{"itemId":"i","versionId":"iv"}],"targetSymbolId":"s:x"})";

// The conclusion is null yet must be present: the same text without that key is refused. Rule and
// explanation may be left out and come back as null.
const std::string kStepMin =
    R"({"id":"w","notebookId":"n","premises":[],"conclusion":null,"contextVersionId":"c","relation":"equivalent",)"
    R"("rule":null,"explanation":null,"evidenceIds":[]})";
// This text has no opening brace, so that a test can put one in front together with optional parts
// such as data, counting or algebra. These parts precede id in declared order, so the joined text
// is already in the order to_text uses.
const std::string kStepTail =
    R"("id":"w","notebookId":"n","premises":[{"itemId":"i","versionId":"iv"}],"conclusion":{"kind":"expression"},)"
    R"("contextVersionId":"c","relation":"implies","rule":"mp","explanation":"because","evidenceIds":["e"]})";

const std::string kBatchMin = R"({"id":"b","notebookId":"n","baseDocumentId":null,"draftVersionId":null,"items":[],"createdAt":""})";
// The items mix a number, a string, null, an array and an object, because a batch keeps its items
// as plain JSON values without checking their shape.
const std::string kBatchFull =
    R"({"id":"b","notebookId":"n","baseDocumentId":"d","draftVersionId":"dv","items":[1,"two",null,[3],{"a":{"b":false}}],"createdAt":"t"})";

// One row of the table: a text to read and the exact text expected back.
struct Case {
  // Must be one of the names reread knows, in the same spelling. A view is enough because the rows
  // pass string literals, which live as long as the program.
  std::string_view record;
  // Object inputs may list members in any order, omit nullable ones and carry unknown ones, which
  // are dropped. Names are case-sensitive, so Id beside id is just an unknown member and not a
  // repeat. Repeating a known member refuses the text even when both values are equal, and the
  // same holds inside item references, symbols and diagnostics.
  std::string input;
  std::string written;  // kRefused when the text must be refused
};

// Each record from its object form and its positional form, with the refusals
// every record shares and the member rules peculiar to it.
const std::vector<Case>& cases() {
  // The positional form is an array in declared key order with every place filled, null standing
  // for an absent value: ten places for Document, eleven each for Item and Context, sixteen for
  // Step and six for Batch. One place too few or too many refuses the text. References may
  // themselves be positional, so ["i","iv"] reads as an item and version, while symbols and
  // diagnostics must be objects. Trailing whitespace is accepted, but any other text after the
  // record is refused.
  static const std::vector<Case> table = {
      // Document
      {"Document", kDocFull, kDocFull},
      {"Document", R"({"workingStepIds":[],"items":[],"notebookId":"n","id":"d2"})", kDocMin},
      {"Document", R"({"algebraScopes":[["s","sv"]],"id":"d2","notebookId":"n","items":[],"workingStepIds":[]})",
       R"({"algebraScopes":[{"scopeId":"s","versionId":"sv"}],"reviewBatchId":null,"id":"d2","notebookId":"n","parentId":null,"items":[],"workingStepIds":[]})"},
      {"Document", R"({"constructions":[],"proofs":[],"id":"d2","notebookId":"n","items":[],"workingStepIds":[],"extra":{"k":1}})", kDocMin},
      {"Document", R"({"constructions":null,"id":"d2","notebookId":"n","items":[],"workingStepIds":[]})", kRefused},
      {"Document", R"({"id":"d2","notebookId":"n","workingStepIds":[]})", kRefused},
      {"Document", R"({"id":"d2","notebookId":"n","items":[]})", kRefused},
      {"Document", R"({"id":"d2","notebookId":"n","items":[],"workingStepIds":[],"id":"d3"})", kRefused},
      {"Document", R"({"id":"d2","notebookId":"n","items":[{"itemId":"i","itemId":"i","versionId":"v"}],"workingStepIds":[]})", kRefused},
      {"Document", R"({"id":"d2","Id":"x","notebookId":"n","items":[],"workingStepIds":[]})", kDocMin},
      {"Document", R"({"id":"d2","notebookId":"n","items":[["i"]],"workingStepIds":[]})", kRefused},
      {"Document", R"({"id":"d2","notebookId":"n","items":[],"workingStepIds":[1]})", kRefused},
      {"Document",
       R"([[{"constructionId":"c","versionId":"cv"}],[["s","sv"]],[["y","yv"]],[["p","pv"]],"b","d2","n","d1",[["i","iv"]],["w1","w2"]])",
       kDocFull},
      {"Document", R"([[],[],[],[],null,"d2","n",null,[],[]])", kDocMin},
      {"Document", R"([[],[],[],null,null,"d2","n",null,[],[]])", kRefused},
      {"Document", R"([[],[],[],null,"d2","n",null,[],[]])", kRefused},
      {"Document", R"([[],[],[],[],null,"d2","n",null,[],[],null])", kRefused},
      {"Document", kDocMin + " \t\r\n", kDocMin},
      {"Document", kDocMin + " x", kRefused},
      {"Document", kDocMin + kDocMin, kRefused},
      {"Document", R"("d2")", kRefused},
      {"Document", "null", kRefused},
      // Item
      {"Item", kItemFull, kItemFull},
      {"Item", R"({"createdAt":"","scopeId":"s","sources":[],"authoredText":"x+1","itemId":"i","notebookId":"n","id":"v1"})", kItemMin},
      {"Item", R"({"id":"v1","notebookId":"n","itemId":"i","authoredText":"x+1","sources":[],"scopeId":"s","createdAt":"","meaning":null,"other":[1,2]})", kItemMin},
      {"Item", R"({"id":"v1","notebookId":"n","itemId":"i","authoredText":"x+1","scopeId":"s","createdAt":""})", kRefused},
      {"Item", R"({"id":"v1","notebookId":"n","itemId":"i","authoredText":"x+1","sources":null,"scopeId":"s","createdAt":""})", kRefused},
      {"Item", R"({"id":"v1","id":"v1","notebookId":"n","itemId":"i","authoredText":"x+1","sources":[],"scopeId":"s","createdAt":""})", kRefused},
      {"Item", R"({"id":"v1","notebookId":"n","itemId":"i","authoredText":7,"sources":[],"scopeId":"s","createdAt":""})", kRefused},
      {"Item", R"({"id":"v1","notebookId":"n","itemId":"i","authoredText":"x+1","sources":[],"scopeId":"s","createdAt":"","interpretationDiagnostic":{"code":"a","code":"b","message":"m"}})", kRefused},
      {"Item", R"({"id":"v1","notebookId":"n","itemId":"i","authoredText":"x+1","sources":[],"scopeId":"s","createdAt":"","interpretationDiagnostic":["a","m"]})", kRefused},
      // A repeated key inside a kept value is not the item's: the last one stays.
      {"Item", R"({"id":"v1","notebookId":"n","itemId":"i","authoredText":"x+1","sources":[{"kind":"ink","kind":"typed"}],"scopeId":"s","createdAt":"","meaning":{"a":1,"a":2}})",
       R"({"id":"v1","notebookId":"n","itemId":"i","parentVersionId":null,"authoredText":"x+1","sources":[{"kind":"typed"}],"scopeId":"s","meaning":{"a":2},"interpretationDiagnostic":null,"contextVersionId":null,"createdAt":""})"},
      {"Item",
       R"(["v2","n","i","v1","x=1",[{"kind":"typed","draftVersionId":"dv"}],"s",{"payload":{"value":{"kind":"symbol","id":"s:x"},"kind":"expression"},"family":{"version":1,"id":"scalar-v1"}},{"code":"syntax","message":"No."},"c1","2026-01-02T03:04:05.678Z"])",
       kItemFull},
      {"Item", R"(["v1","n","i",null,"x+1",[],"s",null,null,null,""])", kItemMin},
      {"Item", R"(["v1","n","i",null,"x+1",[],"s",null,{"code":"a","message":"m","code":"b"},null,""])", kRefused},
      {"Item", R"(["v1","n","i",null,"x+1",[],"s",{"a":1,"a":[2]},null,null,""])",
       R"({"id":"v1","notebookId":"n","itemId":"i","parentVersionId":null,"authoredText":"x+1","sources":[],"scopeId":"s","meaning":{"a":[2]},"interpretationDiagnostic":null,"contextVersionId":null,"createdAt":""})"},
      {"Item", R"(["v1","n","i",null,"x+1",[],"s",null,null,null])", kRefused},
      {"Item", R"(["v1","n","i",null,"x+1",[],"s",null,null,null,"",null])", kRefused},
      {"Item", kItemMin + "\n", kItemMin},
      {"Item", kItemMin + ",", kRefused},
      {"Item", "true", kRefused},
      // Context
      {"Context", kContextFull, kContextFull},
      {"Context", R"({"assumptions":[],"givenValues":[],"symbols":[],"domain":"real","scopeId":"s","notebookId":"n","id":"c1"})", kContextMin},
      {"Context", R"({"version":null,"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[],"givenValues":[],"assumptions":[],"evaluationArgument":null})", kContextMin},
      {"Context", R"({"version":4294967295,"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[],"givenValues":[],"assumptions":[]})",
       R"({"version":4294967295,)" + kContextMin.substr(1)},
      {"Context", R"({"version":4294967296,"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[],"givenValues":[],"assumptions":[]})", kRefused},
      {"Context", R"({"version":-1,"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[],"givenValues":[],"assumptions":[]})", kRefused},
      {"Context", R"({"version":1.5,"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[],"givenValues":[],"assumptions":[]})", kRefused},
      {"Context", R"({"version":7.0,"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[],"givenValues":[],"assumptions":[]})", kRefused},
      {"Context", R"({"version":1e3,"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[],"givenValues":[],"assumptions":[]})", kRefused},
      {"Context", R"({"id":"c1","notebookId":"n","scopeId":"s","domain":"Complex","symbols":[],"givenValues":[],"assumptions":[]})", kRefused},
      {"Context", R"({"id":"c1","notebookId":"n","scopeId":"s","domain":"","symbols":[],"givenValues":[],"assumptions":[]})", kRefused},
      {"Context", R"({"id":"c1","notebookId":"n","scopeId":"s","symbols":[],"givenValues":[],"assumptions":[]})", kRefused},
      {"Context", R"({"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[],"givenValues":null,"assumptions":[]})", kRefused},
      {"Context", R"({"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[],"assumptions":[]})", kRefused},
      {"Context", R"({"id":"c1","notebookId":"n","scopeId":"s","scopeId":"s","domain":"real","symbols":[],"givenValues":[],"assumptions":[]})", kRefused},
      {"Context", R"({"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[{"id":"a","id":"a","name":"a","role":"scalar"}],"givenValues":[],"assumptions":[]})", kRefused},
      {"Context", R"({"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[],"givenValues":[],"assumptions":[{"itemId":"i","versionId":"v","versionId":"v"}]})", kRefused},
      {"Context", R"({"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[["s:x","x","scalar"]],"givenValues":[],"assumptions":[]})", kRefused},
      // The record checks none of the builders' rules; kept values stay whole,
      // their members in byte order, a repeated key keeping its last value.
      {"Context", R"({"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[],"givenValues":[3,{"value":1,"symbolId":"s:q","symbolId":"s:z"},{"symbolId":"s:z"}],"assumptions":[],"targetSymbolId":"s:none"})",
       R"({"id":"c1","notebookId":"n","parentId":null,"scopeId":"s","domain":"real","symbols":[],"givenValues":[3,{"symbolId":"s:z","value":1},{"symbolId":"s:z"}],"evaluationArgument":null,"assumptions":[],"targetSymbolId":"s:none"})"},
      {"Context",
       R"([7,"c2","n","c1","s","complex",[{"role":"scalar","name":"x","id":"s:x"}],[{"value":{"numerator":"2","denominator":"1"},"symbolId":"s:a","sources":[]}],{"value":{"numerator":"1","denominator":"2"},"sources":[]},[["i","iv"]],"s:x"])",
       kContextFull},
      {"Context", R"([null,"c1","n",null,"s","real",[],[],null,[],null])", kContextMin},
      {"Context", R"([null,"c1","n",null,"s","real",[],[],null,[{"itemId":"i","itemId":"j","versionId":"v"}],null])", kRefused},
      {"Context", R"([null,"c1","n",null,"s","real",[],[{"v":1,"v":2}],{"w":1,"w":2},[],null])",
       R"({"id":"c1","notebookId":"n","parentId":null,"scopeId":"s","domain":"real","symbols":[],"givenValues":[{"v":2}],"evaluationArgument":{"w":2},"assumptions":[],"targetSymbolId":null})"},
      {"Context", R"(["c1","n",null,"s","real",[],[],null,[],null])", kRefused},
      {"Context", R"([null,"c1","n",null,"s","real",[],[],null,[],null,null])", kRefused},
      {"Context", kContextMin + "\t", kContextMin},
      {"Context", kContextMin + "}", kRefused},
      {"Context", "\"c1\"", kRefused},
      // Step
      {"Step", R"({"id":"w","notebookId":"n","premises":[],"conclusion":null,"contextVersionId":"c","relation":"equivalent","evidenceIds":[]})", kStepMin},
      {"Step", R"({"evidenceIds":[],"relation":"equivalent","contextVersionId":"c","conclusion":null,"premises":[],"notebookId":"n","id":"w","data":null,"rule":null,"x":{}})", kStepMin},
      {"Step", R"({"logic":{"z":1,"a":0},"counting":[1],"data":"d",)" + kStepTail,
       R"({"data":"d","counting":[1],"logic":{"a":0,"z":1},)" + kStepTail},
      {"Step", R"({"algebra":{"family":"functions-geometry","inputs":[]},)" + kStepTail,
       R"({"algebra":{"family":"functions-geometry","inputs":[]},)" + kStepTail},
      {"Step", R"({"id":"w","notebookId":"n","premises":[],"contextVersionId":"c","relation":"equivalent","evidenceIds":[]})", kRefused},
      {"Step", R"({"id":"w","notebookId":"n","premises":[],"conclusion":null,"contextVersionId":"c","relation":"equivalent"})", kRefused},
      {"Step", R"({"id":"w","notebookId":"n","premises":{},"conclusion":null,"contextVersionId":"c","relation":"equivalent","evidenceIds":[]})", kRefused},
      {"Step", R"({"id":"w","notebookId":"n","premises":[],"conclusion":null,"contextVersionId":"c","relation":"a","relation":"b","evidenceIds":[]})", kRefused},
      {"Step", R"({"id":"w","notebookId":"n","premises":[{"itemId":"i","itemId":"i","versionId":"v"}],"conclusion":null,"contextVersionId":"c","relation":"r","evidenceIds":[]})", kRefused},
      {"Step", R"({"id":"w","notebookId":"n","premises":[],"conclusion":{"k":1,"k":2},"contextVersionId":"c","relation":"equivalent","evidenceIds":[]})",
       R"({"id":"w","notebookId":"n","premises":[],"conclusion":{"k":2},"contextVersionId":"c","relation":"equivalent","rule":null,"explanation":null,"evidenceIds":[]})"},
      {"Step", R"(["d",null,null,null,null,null,"l","w","n",[["i","iv"]],{"kind":"expression"},"c","implies","mp","because",["e"]])",
       R"({"data":"d","logic":"l",)" + kStepTail},
      {"Step", R"([null,null,null,null,null,null,null,"w","n",[],null,"c","equivalent",null,null,[]])", kStepMin},
      {"Step", R"([null,null,null,null,null,null,"w","n",[],null,"c","equivalent",null,null,[]])", kRefused},
      {"Step", R"([null,null,null,null,null,null,null,"w","n",[],null,"c","equivalent",null,null,[],null])", kRefused},
      {"Step", kStepMin + " {}", kRefused},
      {"Step", kStepMin + "\r\n", kStepMin},
      {"Step", "[]", kRefused},
      // Batch
      {"Batch", kBatchFull, kBatchFull},
      {"Batch", R"({"createdAt":"","items":[],"notebookId":"n","id":"b"})", kBatchMin},
      {"Batch", R"({"id":"b","notebookId":"n","items":[],"createdAt":"","baseDocumentId":null,"other":1})", kBatchMin},
      {"Batch", R"({"id":"b","notebookId":"n","items":[]})", kRefused},
      {"Batch", R"({"id":"b","notebookId":"n","createdAt":""})", kRefused},
      {"Batch", R"({"id":"b","notebookId":"n","items":[],"createdAt":"","createdAt":""})", kRefused},
      {"Batch", R"({"id":"b","notebookId":"n","items":[{"text":"x","sources":[],"scopeId":"s","text":"y"}],"createdAt":""})",
       R"({"id":"b","notebookId":"n","baseDocumentId":null,"draftVersionId":null,"items":[{"scopeId":"s","sources":[],"text":"y"}],"createdAt":""})"},
      {"Batch", R"(["b","n","d","dv",[1,"two",null,[3],{"a":{"b":false}}],"t"])", kBatchFull},
      {"Batch", R"(["b","n",null,null,[],""])", kBatchMin},
      {"Batch", R"(["b","n",null,[],""])", kRefused},
      {"Batch", R"(["b","n",null,null,[],"",""])", kRefused},
      {"Batch", kBatchMin + " 1", kRefused},
      {"Batch", "1", kRefused},
  };
  // The table is built on the first call, after the namespace-scope texts it copies have been
  // initialised, and lives until the program ends, so the returned reference stays valid for the
  // test's loop.
  return table;
}

// Comparing whole texts rather than fields also pins the key order, the nulls that are written and
// the members that are left out.
TEST(DocumentRecords, ReadFromEachFormAndWrittenBackInDeclaredOrder) {
  // EXPECT lets the remaining rows run after a mismatch, and the streamed record name and input
  // identify the row, which has no name of its own.
  for (const Case& c : cases()) EXPECT_EQ(reread(c.record, c.input), c.written) << c.record << ": " << c.input;
}

// 127 levels of arrays and objects, the record's own object counted, are read;
// the 128th refuses the record, wherever the nesting stands.
TEST(DocumentRecords, NestingOver127LevelsIsRefused) {
  // These are the required members of each record without the enclosing braces, so that the loop
  // can append one more member before closing the object.
  const std::pair<std::string_view, std::string> records[] = {
      {"Document", R"("id":"d2","notebookId":"n","items":[],"workingStepIds":[])"},
      {"Item", R"("id":"v1","notebookId":"n","itemId":"i","authoredText":"x+1","sources":[],"scopeId":"s","createdAt":"")"},
      {"Context", R"("id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[],"givenValues":[],"assumptions":[])"},
      {"Step", R"("id":"w","notebookId":"n","premises":[],"conclusion":null,"contextVersionId":"c","relation":"equivalent","evidenceIds":[])"},
      {"Batch", R"("id":"b","notebookId":"n","items":[],"createdAt":"")"},
  };
  // The added member deep is unknown to all five records and would be dropped on reading, yet its
  // nesting still counts towards the limit.
  for (const auto& [record, members] : records) {
    // The record's object is one level and the arrays add 126, which makes exactly 127. Only the
    // fact of being read matters here, hence the comparison with kRefused instead of an expected
    // text.
    EXPECT_NE(reread(record, "{" + members + R"(,"deep":)" + nested(126) + "}"), kRefused) << record;
    // One more array gives 1 + 127 = 128 levels, the first depth that is refused.
    EXPECT_EQ(reread(record, "{" + members + R"(,"deep":)" + nested(127) + "}"), kRefused) << record;
  }
  // Inside a kept value the limit is the same.
  const std::string given = R"({"id":"c1","notebookId":"n","scopeId":"s","domain":"real","symbols":[],"assumptions":[],"givenValues":)";
  // The nested text is itself the givenValues array, so its outermost bracket is the list and the
  // count is again 1 + 126 = 127.
  EXPECT_NE(reread("Context", given + nested(126) + "}"), kRefused);
  EXPECT_EQ(reread("Context", given + nested(127) + "}"), kRefused);
}

TEST(DocumentRecords, ReadingFailuresBecomeInvalidData) {
  // An empty object lacks required members such as sources, so reading must fail. The error is
  // copied because the result holding it is a temporary that ends with this statement.
  const model::AppError error = Item::from_text("{}").error();
  EXPECT_EQ(error.code, "invalid_data");
  EXPECT_EQ(error.message, "The notebook command or stored record is invalid.");
}

// Round trips alone would not notice a member lost on the first read, since both sides would then
// lack it. Some fields are therefore also compared with literal values.
TEST(DocumentRecords, TextRoundTripsEqualFieldByField) {
  const Document doc = Document::from_text(kDocFull).value();
  EXPECT_EQ(Document::from_text(doc.to_text()).value(), doc);
  EXPECT_EQ(doc.items, (std::vector<ItemRef>{{"i", "iv"}}));
  EXPECT_EQ(doc.working_step_ids, (std::vector<std::string>{"w1", "w2"}));
  const Document minimal = Document::from_text(kDocMin).value();
  // Lists missing from the text become empty lists, which is also the state in which to_text
  // leaves them out again.
  EXPECT_TRUE(minimal.constructions.empty() && minimal.algebra_scopes.empty() && minimal.algebra_systems.empty() &&
              minimal.proofs.empty());
  // A stored null becomes an id that holds no value, rather than an empty string.
  EXPECT_FALSE(minimal.parent_id || minimal.review_batch_id);

  const Item item = Item::from_text(kItemFull).value();
  EXPECT_EQ(Item::from_text(item.to_text()).value(), item);
  // The JSON value route is checked separately from the text route, since the two forms order
  // their keys differently.
  EXPECT_EQ(Item::from_value(item.to_value()).value(), item);
  EXPECT_TRUE(item.interpretation_diagnostic == model::AppError("syntax", "No."));

  const Context context = Context::from_text(kContextFull).value();
  EXPECT_EQ(Context::from_text(context.to_text()).value(), context);
  EXPECT_EQ(Context::from_value(context.to_value()).value(), context);
  // The assertion must stop the test before the next line dereferences the version.
  ASSERT_TRUE(context.version.has_value());
  EXPECT_EQ(*context.version, 7U);
  // A copied context must write the same text as its source, including the kept JSON values.
  const Context copy = context;
  EXPECT_EQ(copy.to_text(), kContextFull);

  // Two optional parts are added in front so that the comparison covers parts that hold a string
  // and an array, as well as the plain members.
  const Step step = Step::from_text(R"({"data":"d","counting":[1],)" + kStepTail).value();
  EXPECT_EQ(Step::from_text(step.to_text()).value(), step);

  const Batch batch = Batch::from_text(kBatchFull).value();
  EXPECT_EQ(Batch::from_text(batch.to_text()).value(), batch);
}

// Kept values compare as they are written: 1 and 1.0 are different values.
TEST(DocumentRecords, EqualityTellsNumberKindsApart) {
  Batch one{.id = "b", .notebook_id = "n", .items = {json::Value(1)}};
  // The copy is changed through its items below while the first batch keeps the integer 1, so each
  // comparison is against the same value.
  Batch other = one;
  other.items[0] = json::Value(1.0);
  EXPECT_NE(one, other);
  // Signedness does not separate integers: a signed 1 and an unsigned 1 are equal, while the
  // floating 1.0 above is not.
  other.items[0] = json::Value(1U);
  EXPECT_EQ(one, other);
}

// A part or rule held as the JSON null value is written as null and read back
// absent; an absent one is left out (parts) or written as null (rule).
TEST(DocumentRecords, StepNullPartsAndRule) {
  // The members not named here keep their defaults, and the result must be exactly the minimal
  // text: no leading parts, a null conclusion, a null rule and empty lists.
  Step step{.id = "w", .notebook_id = "n", .context_version_id = "c", .relation = "equivalent"};
  EXPECT_EQ(step.to_text(), kStepMin);
  // The part now holds a value, and that value is JSON null. This differs from holding nothing, in
  // which case the key would not be written.
  step.integer = json::Value(nullptr);
  step.rule = json::Value(nullptr);
  const std::string text = step.to_text();
  // Only the integer key is new. The rule was already written as null when absent, so holding a
  // JSON null changes nothing in the text.
  EXPECT_EQ(text, R"({"integer":null,)" + kStepMin.substr(1));
  const Step back = Step::from_text(text).value();
  EXPECT_FALSE(back.integer.has_value());
  EXPECT_FALSE(back.rule.has_value());
  // The conclusion is a plain JSON value and not an optional one, so null is read as a value it
  // holds rather than as absence.
  EXPECT_TRUE(back.conclusion.is_null());
}

// to_value gives objects whose keys come out sorted by bytes when written, unlike to_text, which
// follows declared order. Code comparing stored text must therefore not swap one form for the
// other.
TEST(DocumentRecords, ValueFormsListKeysInByteOrder) {
  Document doc = Document::from_text(kDocFull).value();
  EXPECT_EQ(json::write(doc.to_value()),
            R"({"algebraScopes":[{"scopeId":"s","versionId":"sv"}],"algebraSystems":[{"systemId":"y","versionId":"yv"}],)"
            R"("constructions":[{"constructionId":"c","versionId":"cv"}],"id":"d2","items":[{"itemId":"i","versionId":"iv"}],)"
            R"("notebookId":"n","parentId":"d1","proofs":[{"proofId":"p","versionId":"pv"}],"reviewBatchId":"b","workingStepIds":["w1","w2"]})");
  // The rule for omission is the same as in the text form: empty reference lists disappear, while
  // absent ids stay as null.
  EXPECT_EQ(json::write(Document::from_text(kDocMin).value().to_value()),
            R"({"id":"d2","items":[],"notebookId":"n","parentId":null,"reviewBatchId":null,"workingStepIds":[]})");

  // The algebra part is given with b before a to show that sorting reaches into kept values as
  // well as the record's own keys.
  const Step step = Step::from_text(R"({"algebra":{"b":1,"a":2},)" + kStepTail).value();
  EXPECT_EQ(json::write(step.to_value()),
            R"({"algebra":{"a":2,"b":1},"conclusion":{"kind":"expression"},"contextVersionId":"c","evidenceIds":["e"],)"
            R"("explanation":"because","id":"w","notebookId":"n","premises":[{"itemId":"i","versionId":"iv"}],"relation":"implies","rule":"mp"})");

  // The version moves from the first place in the stored text to the last here, since it sorts
  // after targetSymbolId.
  const Context context = Context::from_text(kContextFull).value();
  EXPECT_EQ(json::write(context.to_value()),
            R"({"assumptions":[{"itemId":"i","versionId":"iv"}],"domain":"complex",)"
            R"("evaluationArgument":{"sources":[],"value":{"denominator":"2","numerator":"1"}},)"
            R"("givenValues":[{"sources":[],"symbolId":"s:a","value":{"denominator":"1","numerator":"2"}}],"id":"c2",)"
            R"("notebookId":"n","parentId":"c1","scopeId":"s","symbols":[{"id":"s:x","name":"x","role":"scalar"}],)"
            R"("targetSymbolId":"s:x","version":7})");

  EXPECT_EQ(json::write(Item::from_text(kItemMin).value().to_value()),
            R"({"authoredText":"x+1","contextVersionId":null,"createdAt":"","id":"v1","interpretationDiagnostic":null,)"
            R"("itemId":"i","meaning":null,"notebookId":"n","parentVersionId":null,"scopeId":"s","sources":[]})");
}

TEST(DocumentRecords, ListsOfRecords) {
  const Item a = Item::from_text(kItemMin).value();
  const Item b = Item::from_text(kItemFull).value();
  // The list is passed as pointers with a null in the middle, to check that a gap keeps its place.
  const Item* with_gap[] = {&a, nullptr, &b};
  const json::Value written = items_value(with_gap);
  // The size must be right before the elements are indexed. Three entries show that the null
  // pointer was written as a JSON null and not skipped, so the second item stays at index 2.
  ASSERT_EQ(written.size(), 3U);
  EXPECT_TRUE(written[1].is_null());
  EXPECT_EQ(Item::from_value(written[2]).value(), b);

  const std::vector<Context> contexts{Context::from_text(kContextFull).value(), Context::from_text(kContextMin).value()};
  EXPECT_EQ(json::from_value<std::vector<Context>>(json::to_value(contexts)).value(), contexts);
  json::Value broken = json::to_value(contexts);
  // One element that is not a context refuses the whole list, although the first element is still
  // readable.
  broken[1] = "c1";
  EXPECT_FALSE(json::from_value<std::vector<Context>>(broken).has_value());
  // A single record object is not taken as a list of one.
  EXPECT_FALSE(json::from_value<std::vector<Context>>(json::to_value(contexts[0])).has_value());

  const Step s = Step::from_text(kStepMin).value();
  // The same step appears twice and must be written twice: the list follows the pointers and does
  // not merge duplicates.
  const Step* steps[] = {&s, &s};
  EXPECT_EQ(json::write(steps_value(steps)), "[" + json::write(s.to_value()) + "," + json::write(s.to_value()) + "]");
}

TEST(ItemRecord, ReferenceNamesTheVersion) {
  const Item item{.id = "A", .item_id = "B"};
  // The reference puts the item id first and the version second, and the version is the item's own
  // id member. Both are strings, so the compiler would not notice them being swapped; the distinct
  // values A and B do.
  EXPECT_EQ(item.reference(), (ItemRef{"B", "A"}));
}

// The scalar meaning: the family must be exactly {"id": "scalar-v1",
// "version": 1} before the payload is read.
TEST(ItemRecord, ScalarMeaningChecksTheFamilyFirst) {
  const std::string payload = R"({"kind":"relation","operator":"eq","left":{"kind":"symbol","id":"s:x"},"right":{"kind":"symbol","id":"s:y"}})";
  struct ScalarCase {
    std::string meaning;  // empty: no meaning
    std::string_view code;  // empty: read
  };
  // A missing or null meaning asks for an interpretation, a family that is not an exact match is
  // unavailable, and only a payload behind a matching family can be invalid data. Member order is
  // free, but an extra family member, version 1.0 instead of 1 or a capital letter in the id
  // breaks the match.
  const ScalarCase table[] = {
      {"", "interpretation_needed"},
      {"null", "interpretation_needed"},
      {R"({"family":{"id":"scalar-v1","version":1},"payload":)" + payload + "}", ""},
      {R"({"payload":)" + payload + R"(,"family":{"version":1,"id":"scalar-v1"}})", ""},
      {R"("scalar-v1")", "family_unavailable"},
      {R"({"payload":)" + payload + "}", "family_unavailable"},
      {R"({"family":{"id":"scalar-v1","version":2},"payload":)" + payload + "}", "family_unavailable"},
      {R"({"family":{"id":"scalar-v1","version":1.0},"payload":)" + payload + "}", "family_unavailable"},
      {R"({"family":{"id":"scalar-v1","version":1,"extra":true},"payload":)" + payload + "}", "family_unavailable"},
      {R"({"family":{"id":"Scalar-v1","version":1},"payload":)" + payload + "}", "family_unavailable"},
      {R"({"family":{"id":"scalar-v1","version":1}})", "invalid_data"},
      {R"({"family":{"id":"scalar-v1","version":1},"payload":{"kind":"sentence"}})", "invalid_data"},
  };
  const std::pair<std::string_view, std::string_view> messages[] = {
      {"interpretation_needed", "This item needs an interpretation."},
      {"family_unavailable", "This mathematical family needs a compatible reader."},
      {"invalid_data", "The notebook command or stored record is invalid."},
  };
  // The item itself is read in every row, because from_text keeps the meaning without judging its
  // family or payload. The outcome under test comes only from scalar().
  for (const ScalarCase& c : table) {
    // The object is left open so that a meaning can be appended; the closing brace is added when
    // the text is read.
    std::string text = R"({"id":"v","notebookId":"n","itemId":"i","authoredText":"x=y","sources":[],"scopeId":"s","createdAt":"")";
    if (!c.meaning.empty()) text += R"(,"meaning":)" + c.meaning;
    const Item item = Item::from_text(text + "}").value();
    const auto scalar = item.scalar();
    if (c.code.empty()) {
      // The error is streamed only when the assertion fails, so a successful result is never asked
      // for one.
      ASSERT_TRUE(scalar.has_value()) << c.meaning << ": " << scalar.error().code;
      // Parsed values are compared instead of texts, as the payload above is not written in byte
      // order.
      EXPECT_TRUE(json::equal(scalar->json_value(), json::parse(payload).value()));
      continue;
    }
    // The assertion must hold before error() is used below, and it ends the test if a row is
    // unexpectedly read.
    ASSERT_FALSE(scalar.has_value()) << c.meaning;
    EXPECT_EQ(scalar.error().code, c.code) << c.meaning;
    // Each failure code in the table has its message in this list, so exactly one entry matches
    // per row.
    for (const auto& [code, message] : messages)
      if (code == c.code) {
        EXPECT_EQ(scalar.error().message, message);
      }
    // These failures carry just a code and a message; the three optional details stay unset.
    EXPECT_FALSE(scalar.error().transport || scalar.error().statement_index || scalar.error().statement_text);
  }
}

}  // namespace
}  // namespace document_records_test
}  // namespace lumaro::foundation
