// RA-vazev compute version 0: the plain graph (no Python environment, "audiences" alone
// validated), the version's package archive and scripts.
#pragma once

#include <array>
#include <string_view>

#include "vob/ab_media/compiler/version.hpp"

namespace vob::ab_media::v0 {

inline constexpr std::array<std::string_view, 1> directories{"scripts/ab_media/v0/"};

inline constexpr compiler::CompilerPolicy policy{
    .layout = compiler::Layout::Plain,
    .report_grants = {.room_environment = false,
                      .validation = compiler::ValidationGrants::AudiencesOnly,
                      .ingest_audiences_report = compiler::IngestReportGrant::Always},
    .package_archive = "scripts/ab_media/v0/qj_media_dcr.tar.gz",
    .nodes = compiler::plain_node_table,
    .scripts = {directories},
};

using Version = compiler::CompilerVersion<0, policy>;

}  // namespace vob::ab_media::v0
