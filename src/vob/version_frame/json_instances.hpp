// One translation unit per version: a record's JSON reading and writing compiled once, in the
// source file of the version (or shared code) that owns the record, and only declared everywhere
// else. Envelopes over all versions then pass a version's record on to code compiled elsewhere,
// so the cost of compiling grows per file, not per family.
//
// In the header that describes the record, at namespace scope outside any namespace:
//
//     VOB_JSON_EXTERN(vob::data_science::v16::data_room::DataScienceDataRoomV16);
//
// and in exactly one source file of the library:
//
//     VOB_JSON_INSTANTIATE(vob::data_science::v16::data_room::DataScienceDataRoomV16);
//
// The type must be one name (use an alias for a template with several arguments).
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
