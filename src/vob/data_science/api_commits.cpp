// The data-science entry points on commits (api.cpp has those on rooms).
#include "vob/data_science/api.hpp"

#include <utility>

namespace vob::data_science {

error::Result<DataScienceCommit> read_commit(std::string_view input) {
    // A failed parse returns the JSON reader's error in its Debug form as the error text.
    return detail::read_whole<DataScienceCommit>(input);
}

error::Result<CommitCompileOutput> compile_commit(DataScienceCommit commit, CommitCompileContext context) {
    // If the commit and context hold different versions, this fails with "Incompatible compile
    // context". Otherwise it returns the encoded commit and the next commit's context.
    return commit::compile(std::move(commit), std::move(context));
}

error::VerifyResult<DataScienceCommit> verify_configuration_commit(std::string low_level, std::string high_level,
                                                                   CommitCompileContext context) {
    // A failure to decode low_level is reported before one in high_level. A version that differs
    // from the context fails as "Incompatible commit version".
    return commit::verify(std::move(low_level), std::move(high_level), std::move(context));
}

std::string write_commit(const DataScienceCommit& commit) { return json::to_text(commit); }

}  // namespace vob::data_science
