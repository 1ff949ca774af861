#include "vob/data_science/verify.hpp"

namespace vob::data_science {

error::VerificationError mismatch(const std::string& stored, const std::string& recompiled) {
    return error::VerificationError::message("Expected: " + stored + " but got: " + recompiled);
}

}  // namespace vob::data_science
