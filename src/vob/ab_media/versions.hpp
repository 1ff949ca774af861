// The hook by which each RA-vazev compute version plugs into the family core.
//
// A version N is two free functions in namespace vob::ab_media::vN, declared here once for all
// eight versions and defined by the version's compiler in one source file of the library:
//
//     error::Result<data_room::AbMediaDcr> vN::create_wrapper(CreateAbMediaVN request);
//         The room of a creation request: its feature list, its consumer requirements and its
//         compute definition tagged "vN". Build the result with
//         `data_room::room_of<N>(features, consumes, records::compute_of(request))`.
//
//     error::Result<proto::data_room::DataRoom> vN::compile(const AbMediaComputeVN& compute,
//                                                         const std::vector<std::string>& features,
//                                                         const ConsumerRequirements& consumes);
//         The platform room of a stored compute definition with the room's features and
//         requirements (the caller keeps its own copies).
//
// The core (data_room.cpp) calls the pair of the version a request or room holds and returns
// its result unchanged; nothing else is needed to plug a version in.
//
// Every version is defined by the shared compiler (compiler/versions.cpp). Every source file
// under src/vob/ab_media is part of the library, so no build file needs to change.
#pragma once

#include <string>
#include <vector>

#include "vob/ab_media/data_room.hpp"
#include "vob/ab_media/records.hpp"
#include "vob/base/error.hpp"
#include "vob/models/consumer_requirements.hpp"
#include "vob/proto/messages/data_room.hpp"

namespace vob::ab_media {

#define VOB_AB_MEDIA_VERSION_HOOK(N)                                                                   \
    namespace v##N {                                                                                   \
    error::Result<data_room::AbMediaDcr> create_wrapper(CreateAbMediaV##N request);                   \
    error::Result<proto::data_room::DataRoom> compile(const AbMediaComputeV##N& compute,               \
                                                      const std::vector<std::string>& features,        \
                                                      const feature::ConsumerRequirements& consumes); \
    }

VOB_AB_MEDIA_VERSION_HOOK(0)
VOB_AB_MEDIA_VERSION_HOOK(1)
VOB_AB_MEDIA_VERSION_HOOK(2)
VOB_AB_MEDIA_VERSION_HOOK(3)
VOB_AB_MEDIA_VERSION_HOOK(4)
VOB_AB_MEDIA_VERSION_HOOK(5)
VOB_AB_MEDIA_VERSION_HOOK(6)
VOB_AB_MEDIA_VERSION_HOOK(7)

#undef VOB_AB_MEDIA_VERSION_HOOK

namespace records {

// The hook of version N, for the core's dispatch.
template <unsigned N>
struct Hook;

#define VOB_AB_MEDIA_HOOK_ENTRY(N)                                                                              \
    template <>                                                                                                 \
    struct Hook<N> {                                                                                            \
        static error::Result<data_room::AbMediaDcr> create(CreateAbMediaRecord<N> r) {                          \
            return v##N::create_wrapper(std::move(r));                                                          \
        }                                                                                                       \
        static error::Result<proto::data_room::DataRoom> compile(const AbMediaComputeRecord<N>& c,              \
                                                                 const std::vector<std::string>& features,      \
                                                                 const feature::ConsumerRequirements& consumes) { \
            return v##N::compile(c, features, consumes);                                                        \
        }                                                                                                       \
    };

VOB_AB_MEDIA_HOOK_ENTRY(0)
VOB_AB_MEDIA_HOOK_ENTRY(1)
VOB_AB_MEDIA_HOOK_ENTRY(2)
VOB_AB_MEDIA_HOOK_ENTRY(3)
VOB_AB_MEDIA_HOOK_ENTRY(4)
VOB_AB_MEDIA_HOOK_ENTRY(5)
VOB_AB_MEDIA_HOOK_ENTRY(6)
VOB_AB_MEDIA_HOOK_ENTRY(7)

#undef VOB_AB_MEDIA_HOOK_ENTRY

}  // namespace records

}  // namespace vob::ab_media
