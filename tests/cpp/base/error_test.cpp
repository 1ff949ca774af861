/*
 * Checks that CompileError displays its message verbatim, empty included, that fail yields a
 * failed Result holding an equal CompileError, and that VerificationError's display depends on its
 * alternative.
 */
#include "vob/base/error.hpp"

#include <gtest/gtest.h>

namespace {

using vob::error::CompileError;
using vob::error::VerificationError;

TEST(CompileError, DisplaysItsMessageUnchanged) {
    EXPECT_EQ(CompileError::from("Incompatible compile context").display(), "Incompatible compile context");
    EXPECT_EQ(CompileError::from("").display(), "");
    const vob::error::Result<int> failed = vob::error::fail("boom");
    EXPECT_EQ(failed.error(), CompileError("boom"));
}

TEST(VerificationError, DisplaysByAlternative) {
    // Only the encoding alternative adds a prefix to the wrapped message.
    EXPECT_EQ(VerificationError::encoding(CompileError("M")).display(), "encoding to encoded type failed: M");
    EXPECT_EQ(VerificationError::message("M").display(), "M");
}

}  // namespace
