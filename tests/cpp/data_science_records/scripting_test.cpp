/*
 * Tables of cases for the scripting records: a ScriptingComputationNode with its language, main
 * and additional scripts, dependencies, two log flags and two optional resource keys, plus
 * ScriptingLanguage and Script on their own. r_node is the node in its written form without the
 * optional keys, and with_tail builds variants of it by adding keys at its end, so several
 * expected texts are themselves built with with_tail.
 */
#include <gtest/gtest.h>

#include "outcome.hpp"
#include "vob/data_science/shared/records/scripting.hpp"

namespace {

using namespace vob::data_science::shared;
using dsr::check_cases;

// The nine always-written keys of a node, as written.
constexpr std::string_view r_node =
    R"({"staticContentSpecificationId":"static-spec","scriptingSpecificationId":"r-spec",)"
    R"j("scriptingLanguage":"r","output":"/output","mainScript":{"name":"main.R","content":"print(1)"},)j"
    R"("additionalScripts":[],"dependencies":[],"enableLogsOnError":false,"enableLogsOnSuccess":false})";

// Drops the closing brace of r_node, appends tail and puts the brace back, so tail has to start
// with a comma: a tail of ,"x":1 turns the ending false} into false,"x":1}.
std::string with_tail(std::string_view tail) {
    std::string text(r_node);
    text.pop_back();
    text += tail;
    text += '}';
    return text;
}

// The optional keys minimumContainerMemorySize and extraChunkCacheSizeToAvailableMemoryRatio are
// written after the nine fixed keys, memory size first whatever the input order, and left out when
// null. Memory size reads as u64 up to 18446744073709551615 and the ratio as a finite f32; 1 is
// written back as 1.0 and 1e-7 as 1e-7.
TEST(ScriptingRecords, ScriptingComputationNode) {
    const std::string null_memory = with_tail(R"(,"minimumContainerMemorySize":null)");
    const std::string zero_memory = with_tail(R"(,"minimumContainerMemorySize":0)");
    const std::string ratio_only = with_tail(R"(,"extraChunkCacheSizeToAvailableMemoryRatio":1)");
    const std::string both = with_tail(
        R"(,"extraChunkCacheSizeToAvailableMemoryRatio":0.25,"minimumContainerMemorySize":18446744073709551615)");
    // Each bad number ends just before the closing brace, so its last character sits at 1-based
    // column size() - 1, which is where the errors for negative, fraction and huge are expected;
    // for negative that character is the 1 of -1.
    const std::string negative = with_tail(R"(,"minimumContainerMemorySize":-1)");
    const std::string fraction = with_tail(R"(,"minimumContainerMemorySize":1.5)");
    const std::string tiny = with_tail(R"(,"extraChunkCacheSizeToAvailableMemoryRatio":1e-7)");
    const std::string huge = with_tail(R"(,"extraChunkCacheSizeToAvailableMemoryRatio":1e40)");
    // The last error cases leave out most keys: a bad scriptingLanguage or dependency is refused
    // as it is read, before missing fields are checked, and language names are case-sensitive, so
    // R and Python fail.
    check_cases<ScriptingComputationNode>({
        {R"({"staticContentSpecificationId":"static-spec","scriptingSpecificationId":"python-spec",)"
         R"("scriptingLanguage":"python","output":"/output","mainScript":{"name":"main.py","content":"print(42)\n"},)"
         R"("additionalScripts":[{"name":"util.py","content":"X = 1\n"}],"dependencies":["customers-table"],)"
         R"("enableLogsOnError":true,"enableLogsOnSuccess":false,"minimumContainerMemorySize":4096,)"
         R"("extraChunkCacheSizeToAvailableMemoryRatio":0.25})",
         R"({"staticContentSpecificationId":"static-spec","scriptingSpecificationId":"python-spec",)"
         R"("scriptingLanguage":"python","output":"/output","mainScript":{"name":"main.py","content":"print(42)\n"},)"
         R"("additionalScripts":[{"name":"util.py","content":"X = 1\n"}],"dependencies":["customers-table"],)"
         R"("enableLogsOnError":true,"enableLogsOnSuccess":false,"minimumContainerMemorySize":4096,)"
         R"("extraChunkCacheSizeToAvailableMemoryRatio":0.25})"},
        // Without a value the two optional keys are left out, never written as null.
        {r_node, r_node},
        {null_memory, r_node},
        {zero_memory, with_tail(R"(,"minimumContainerMemorySize":0)")},
        {ratio_only, with_tail(R"(,"extraChunkCacheSizeToAvailableMemoryRatio":1.0)")},
        {both, with_tail(R"(,"minimumContainerMemorySize":18446744073709551615,)"
                         R"("extraChunkCacheSizeToAvailableMemoryRatio":0.25)")},
        {tiny, with_tail(R"(,"extraChunkCacheSizeToAvailableMemoryRatio":1e-7)")},
        {negative, "invalid value: integer `-1`, expected u64 at line 1 column " +
                       std::to_string(negative.size() - 1)},
        {fraction, "invalid type: floating point `1.5`, expected u64 at line 1 column " +
                       std::to_string(fraction.size() - 1)},
        // A ratio beyond the 32-bit range would become an infinity, written as null and read
        // back as no value: refused instead.
        {huge, "invalid value: floating point `1e40`, expected a finite f32 at line 1 column " +
                   std::to_string(huge.size() - 1)},
        // The array form needs all eleven elements, the optional ones included.
        {R"(["st","sp","r","/output",["m","c"],[],[],false,true,null,null])",
         R"({"staticContentSpecificationId":"st","scriptingSpecificationId":"sp","scriptingLanguage":"r",)"
         R"("output":"/output","mainScript":{"name":"m","content":"c"},"additionalScripts":[],)"
         R"("dependencies":[],"enableLogsOnError":false,"enableLogsOnSuccess":true})"},
        {R"(["st","sp","r","/output",["m","c"],[],[],false,true])",
         "invalid length 9, expected struct ScriptingComputationNode with 11 elements at line 1 column 52"},
        {R"({"staticContentSpecificationId":"st","scriptingSpecificationId":"sp","scriptingLanguage":"r",)"
         R"("mainScript":["m","c"],"additionalScripts":[],"dependencies":[],"enableLogsOnError":false,)"
         R"("enableLogsOnSuccess":true})",
         "missing field `output` at line 1 column 210"},
        {R"({"staticContentSpecificationId":"st","scriptingSpecificationId":"sp","scriptingLanguage":"r",)"
         R"("output":"o","mainScript":["m","c"],"additionalScripts":[],"dependencies":[],"enableLogsOnError":false})",
         "missing field `enableLogsOnSuccess` at line 1 column 196"},
        {R"({"scriptingLanguage":"R"})",
         "unknown variant `R`, expected `python` or `r` at line 1 column 24"},
        {R"({"scriptingLanguage":"Python"})",
         "unknown variant `Python`, expected `python` or `r` at line 1 column 29"},
        {R"({"dependencies":[{"name":"a"}]})",
         "invalid type: map, expected a string at line 1 column 17"},
    });
}

// A language reads from a string or from a one-key object whose value is null, and is written as
// the string. A payload other than null, two keys, or a number are refused.
TEST(ScriptingRecords, LanguageForms) {
    check_cases<ScriptingLanguage>({
        {R"("python")", R"("python")"},
        {R"({"r":null})", R"("r")"},
        {R"({"r":1})", "invalid type: integer `1`, expected unit at line 1 column 6"},
        {R"({"r":null,"python":null})", "expected value at line 1 column 9"},
        {"1", "expected value at line 1 column 1"},
    });
}

TEST(ScriptingRecords, Script) {
    check_cases<Script>({
        {R"j({"name":"main.py","content":"print(\"hi\")\n\t\u0001é"})j",
         R"j({"name":"main.py","content":"print(\"hi\")\n\t\u0001é"})j"},
        {R"({"language":"x","content":"","name":"n"})", R"({"name":"n","content":""})"},
        {R"(["n","c"])", R"({"name":"n","content":"c"})"},
        {R"(["n"])", "invalid length 1, expected struct Script with 2 elements at line 1 column 5"},
        {R"({"name":"n"})", "missing field `content` at line 1 column 12"},
        {R"({"name":"n","content":null})", "invalid type: null, expected a string at line 1 column 26"},
        {R"("main.py")", "invalid type: string \"main.py\", expected struct Script at line 1 column 9"},
    });
}

}  // namespace
