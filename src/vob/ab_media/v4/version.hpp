// RA-vazev compute version 4: version 3 without the data partners' grant on
// "ingest_audiences_report", with the package archive it shares with version 5.
#pragma once

#include "vob/ab_media/v3/version.hpp"

namespace vob::ab_media::v4 {

inline constexpr compiler::CompilerPolicy policy = [] {
    compiler::CompilerPolicy p = v3::policy;
    p.report_grants.ingest_audiences_report = compiler::IngestReportGrant::Never;
    p.package_archive = "scripts/ab_media/v4/qj_media_dcr.tar.gz";
    return p;
}();

using Version = compiler::CompilerVersion<4, policy>;

}  // namespace vob::ab_media::v4
