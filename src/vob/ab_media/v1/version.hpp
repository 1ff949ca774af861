// RA-vazev compute version 1: version 0 with its own package archive and its own four scripts
// that deliver user lists (they refuse an advertiser audience in a room without remarketing);
// its other scripts are those of version 0.
#pragma once

#include <array>
#include <string_view>

#include "vob/ab_media/v0/version.hpp"

namespace vob::ab_media::v1 {

inline constexpr std::array<std::string_view, 2> directories{"scripts/ab_media/v1/", "scripts/ab_media/v0/"};
inline constexpr std::array<std::string_view, 4> own_scripts{
    "get_audience_user_list_for_publisher", "get_audience_user_list_for_advertiser",
    "get_audience_user_list_for_publisher_lal", "get_audience_user_list_for_advertiser_lal"};

inline constexpr compiler::CompilerPolicy policy = [] {
    compiler::CompilerPolicy p = v0::policy;
    p.package_archive = "scripts/ab_media/v1/qj_media_dcr.tar.gz";
    p.scripts = {directories, own_scripts};
    return p;
}();

using Version = compiler::CompilerVersion<1, policy>;

}  // namespace vob::ab_media::v1
