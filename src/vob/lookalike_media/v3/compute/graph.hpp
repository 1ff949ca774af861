// The compute compiler of lookalike-media compute versions 1 to 3: the node graph of a version 3
// room (dataset leaves, the validation of the advertiser's audiences, ingestion, the lookalike
// pipeline, insights and activated-audience views, the optional model-quality and debug nodes),
// the permission table of the four roles, the role checks and one user-permission element per
// user.
//
// The three versions differ only in data, held by a ComputePolicy: the enclave package archive
// (versions 1 and 2 share one), the two insights scripts (counts rounded in versions 1 and 2,
// noisy in version 3) and whether the leaf "activated_audiences.json" is rate limited (version 1).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/lookalike_media/records.hpp"
#include "vob/models/feature.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::lookalike_media::v3::compute {

struct ComputePolicy {
    std::string_view package_archive;                     // the static node "qj_media_dcr"
    std::string_view consentless_overlap_insights_script;  // "consentless_overlap_insights_script.py"
    std::string_view modelled_audience_insights_script;    // "modelled_audience_insights_script.py"
    bool rate_limit_activated_audiences;                   // the leaf "activated_audiences.json"
};

// The DataRoom of a version 1, 2 or 3 computation with the room's features; the requirements
// are not consulted by these versions.
template <unsigned V>
error::Result<proto::data_room::DataRoom> compile_compute(const ComputePolicy& policy,
                                                          const records::LookalikeMediaDcrCompute<V>& compute,
                                                          const std::vector<std::string>& features,
                                                          const feature::Requirements& requirements);

extern template error::Result<proto::data_room::DataRoom> compile_compute<1>(
    const ComputePolicy&, const records::LookalikeMediaDcrCompute<1>&, const std::vector<std::string>&,
    const feature::Requirements&);
extern template error::Result<proto::data_room::DataRoom> compile_compute<2>(
    const ComputePolicy&, const records::LookalikeMediaDcrCompute<2>&, const std::vector<std::string>&,
    const feature::Requirements&);
extern template error::Result<proto::data_room::DataRoom> compile_compute<3>(
    const ComputePolicy&, const records::LookalikeMediaDcrCompute<3>&, const std::vector<std::string>&,
    const feature::Requirements&);

// A compute version of this compiler: its records and its policy's compile.
template <unsigned N, const ComputePolicy& policy>
struct GraphVersion {
    static constexpr unsigned number = N;
    using Compute = records::LookalikeMediaDcrCompute<N>;
    using Create = records::CreateLookalikeMediaDcrCompute<N>;

    static error::Result<proto::data_room::DataRoom> compile(const Compute& compute, const std::vector<std::string>& features,
                                                             const feature::Requirements& requirements) {
        return compile_compute<N>(policy, compute, features, requirements);
    }
};

}  // namespace vob::lookalike_media::v3::compute
