// One translation unit per version: a record's JSON reading and writing compiled once, in one
// source file, and only declared everywhere else. Envelopes over all versions then pass a
// version's record on to code compiled elsewhere, so the cost of compiling grows per file, not
// per family.
//
// The records of a family's versions (the templates over the version number that the family's
// cmake part names, vob_version_instances in cmake/version_instances.cmake) need nothing written:
// the build writes these lines for every version directory present, the `extern` declarations
// into "vob/<family>/version_json.hpp", which the family's records.hpp includes, and the
// instantiations into the slices it compiles, version_json_slice<K>.cpp (cmake/version_instances.cmake). Any other record (an envelope, a
// record the versions share) is declared in the header that describes it, at namespace scope
// outside any namespace:
//
//     VOB_JSON_EXTERN(vob::media_insights::MediaInsightsDcr);
//
// and instantiated in exactly one source file of the library:
//
//     VOB_JSON_INSTANTIATE(vob::media_insights::MediaInsightsDcr);
//
// The type must be one macro argument: a name, or a template with one argument
// (`Compute<5>`); use an alias for a template with several.
#pragma once

#include <string>

#include "vob/json/json.hpp"

#define VOB_JSON_INSTANTIATIONS_(prefix, T)                                                                   \
    prefix template bool ::vob::json::detail::from_text_reader<T>(::vob::json::detail::TextReader&, T&);     \
    prefix template bool ::vob::json::detail::from_dom<::vob::json::detail::ValueRules, T>(   \
        const ::vob::json::Value&, T&, std::string&);                                                    \
    prefix template void ::vob::json::write<T>(::vob::json::Writer&, const T&)

#define VOB_JSON_EXTERN(T) VOB_JSON_INSTANTIATIONS_(extern, T)
#define VOB_JSON_INSTANTIATE(T) VOB_JSON_INSTANTIATIONS_(, T)
