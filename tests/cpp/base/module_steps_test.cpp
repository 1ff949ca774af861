// The failing steps of the Python module's function bodies: prefixes, renderings and the
// chaining of steps. The steps know nothing of Python, so they are checked here.
#include "python/steps.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>

#include "vob/base/error.hpp"

namespace {

using vob::error::CompileError;
using vob::error::Result;
using vob::error::VerificationError;
using vob::error::VerifyResult;
using namespace vob::python;

// Fails only on empty text and otherwise yields the text's length, so "abc" gives 3 and "" fails
// with the message "empty", which the prefixed messages below are built from.
Result<int> parse(std::string_view text) {
    if (text.empty()) return vob::error::fail("empty");
    return static_cast<int>(text.size());
}

// Fails for numbers above 3 with a message that echoes `context`, so a long context makes a long
// error for the bound test; 2 with "room" gives "2 in room".
Result<std::string> describe(int number, std::string context) {
    if (number > 3) return vob::error::fail("too long for " + context);
    return std::to_string(number) + " in " + context;
}

// Fails only for 2, with an encoding VerificationError; the expected texts show it displays as
// "encoding to encoded type failed: " followed by the inner message "M".
VerifyResult<int> verify(int number) {
    if (number == 2) return std::unexpected(VerificationError::encoding(CompileError("M")));
    return number;
}

// Renderer given as Step's third argument: it wraps the message as Error("..."), so the expected
// text shows that the renderer's output, not the bare message, follows the prefix.
struct Debug {
    std::string operator()(const CompileError& error) const { return "Error(\"" + error.message + "\")"; }
};

// Cannot fail, so it is wrapped by Lookup rather than Step.
int twice(int number) { return 2 * number; }

TEST(ModuleSteps, StepPutsItsPrefixBeforeTheDisplayedError) {
    EXPECT_EQ((Step<"Failed to compile: ", &parse>::run("abc").value()), 3);
    // Parse fails on empty input, and the step puts its prefix before "empty" with no separator of
    // its own.
    EXPECT_EQ((Step<"Failed to compile: ", &parse>::run("").error().message), "Failed to compile: empty");
    EXPECT_EQ((Step<"Failed to verify: ", &verify>::run(2).error().message),
              "Failed to verify: encoding to encoded type failed: M");
    EXPECT_EQ((Step<"Failed to decode input: ", &parse, Debug>::run("").error().message),
              "Failed to decode input: Error(\"empty\")");
}

// An error that echoes a large input (or a driver's failure text) is cut with its prefix; the
// prefix counts towards the bound.
TEST(ModuleSteps, FailureTextsAreBounded) {
    const std::string marker = " ... (debug text cut at 1048576 bytes)";
    const std::string prefix = "Failed to compile: too long for ";
    // Echoed characters that exactly fill 2^20 bytes together with the prefix: the prefix has 32
    // characters, so fits is 1048576 - 32 = 1048544.
    const std::size_t fits = (std::size_t{1} << 20) - prefix.size();
    using Body = Step<"Failed to compile: ", &describe>;
    // At exactly the bound the message is kept whole and gets no marker.
    EXPECT_EQ(Body::run(4, std::string(fits, 'x')).error().message, prefix + std::string(fits, 'x'));
    // One byte over the bound: the message is cut back to 2^20 bytes and the marker is appended
    // after the cut, so the result exceeds the bound by the marker's length.
    EXPECT_EQ(Body::run(4, std::string(fits + 1, 'x')).error().message, prefix + std::string(fits, 'x') + marker);
    // Four times too long gives the same text as one byte over: the cut keeps a fixed head of the
    // message, not a share of it.
    EXPECT_EQ(Body::run(4, std::string(4 * fits, 'x')).error().message, prefix + std::string(fits, 'x') + marker);
}

TEST(ModuleSteps, WholeReplacesAnyErrorByItsText) {
    using Convert = Whole<"Failed to convert audience", &parse>;
    // Whole drops parse's own "empty" entirely and yields only its fixed text.
    EXPECT_EQ(Convert::run("").error().message, "Failed to convert audience");
    EXPECT_EQ(Convert::run("ab").value(), 2);
}

// Lookup wraps a plain function's value in a successful result: 4 doubled is 8.
TEST(ModuleSteps, LookupCannotFail) { EXPECT_EQ(Lookup<&twice>::run(4).value(), 8); }

TEST(ModuleSteps, ThenStopsAtTheFirstFailingStep) {
    using Body = Then<Step<"Failed to decode input: ", &parse>, Lookup<&twice>, Step<"Failed to verify: ", &verify>>;
    // "abc" parses to 3, doubles to 6, and verify lets 6 through.
    EXPECT_EQ(Body::run("abc").value(), 6);
    EXPECT_EQ(Body::run("").error().message, "Failed to decode input: empty");
    // "a" parses to 1 and doubles to 2, which verify rejects, so the error carries the third
    // step's prefix.
    EXPECT_EQ(Body::run("a").error().message, "Failed to verify: encoding to encoded type failed: M");
}

TEST(ModuleSteps, AtConvertsOneArgumentAndPassesTheOthersOn) {
    using Body = Then<At<0, Step<"Failed to decode input: ", &parse>>, Step<"Failed to compile: ", &describe>>;
    // At<0> converts only the first argument: "ab" becomes 2 and is passed on with the untouched
    // "room", giving "2 in room".
    EXPECT_EQ(Body::run("ab", std::string("room")).value(), "2 in room");
    EXPECT_EQ(Body::run("", std::string("room")).error().message, "Failed to decode input: empty");
    // "abcd" parses to 4, which passes the first step, so the failure is describe's, under the
    // second step's prefix.
    EXPECT_EQ(Body::run("abcd", std::string("room")).error().message, "Failed to compile: too long for room");

    // Run alone, At yields all its arguments as a tuple with only index 1 replaced: 5 becomes 10
    // and "kept" is unchanged.
    const auto both = At<1, Lookup<&twice>>::run(std::string("kept"), 5).value();
    EXPECT_EQ(both, std::make_tuple(std::string("kept"), 10));
}

}  // namespace
