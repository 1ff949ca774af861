// The records of the media families' requests (media insights, lookalike media, RA-vazev) on the
// JSON layer: the request kinds of a family's tables, one record per kind and the request over
// all kinds (see vob/media/engine.hpp for the tables and the engine that reads them). This part
// needs no platform messages, so that the sources compiling a family's request JSON stay small.
//
// A family compiles the JSON of its kinds' records in a few source files of its own, a slice of
// its kinds to a file. Beside its table it lists the kinds' indexes once, one list macro per
// slice taking (X, F), and declares every listed record extern; that declaration does not compile
// unless the list holds every kind of the table, once, in table order. For a table of five kinds
// in two slices:
//
//     #define VOB_AB_MEDIA_REQUEST_KINDS_SLICE1(X, F) X(F, 0) X(F, 1) X(F, 2)
//     #define VOB_AB_MEDIA_REQUEST_KINDS_SLICE2(X, F) X(F, 3) X(F, 4)
//     #define VOB_AB_MEDIA_REQUEST_KINDS(X, F) VOB_AB_MEDIA_REQUEST_KINDS_SLICE1(X, F) VOB_AB_MEDIA_REQUEST_KINDS_SLICE2(X, F)
//     VOB_MEDIA_REQUEST_RECORDS_EXTERN(vob::ab_media::AbMediaRequestKinds, VOB_AB_MEDIA_REQUEST_KINDS);
//
// and each slice's source file compiles the records of its slice:
//
//     VOB_MEDIA_REQUEST_RECORDS_INSTANTIATE(vob::ab_media::AbMediaRequestKinds, VOB_AB_MEDIA_REQUEST_KINDS_SLICE1)
//
// (a slice no source file takes leaves its records undefined when the library links).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "vob/json/json.hpp"

namespace vob::media {

// What a request kind asks of the driver; it also fixes the kind's members and its answer.
enum class Driver : unsigned char {
    CreateDataRoom,             // dataRoom, showOrganizationLogo, requirePassword
    RetrieveDataRoom,           // dataRoomIdHex
    RetrievePublishedDatasets,  // dataRoomIdHex
    PublishDataset,             // dataRoomIdHex, datasetHashHex, encryptionKeyHex, scopeIdHex
    RemovePublishedDataset,     // dataRoomIdHex
    ExecuteCompute,             // dataRoomIdHex, scopeIdHex, and the payload if a parameter is named
};

struct RequestKind {
    std::string_view name;       // JSON name, e.g. "computeInsights"
    std::string_view record;     // record name in reading errors, e.g. "ComputeInsights"
    Driver driver;
    std::string_view node{};       // the leaf (publish, remove) or compute node (execute) addressed
    std::string_view parameter{};  // execute: the parameter file holding the written payload
    std::string_view second_parameter{};  // execute: the parameter file of the second payload, if any
};

// A published dataset's leaf and the response member that reports its hash.
struct DatasetHash {
    std::string_view leaf;
    std::string_view member;
};

// A share of an audience in a requested-audience payload, as a 32-bit float: any JSON number
// reads, rounded to the nearest float (an infinity beyond the float range, written as null).
struct Reach {
    float value = 0;
    friend bool operator==(const Reach&, const Reach&) = default;
};

json::Converted<Reach> read_reach(const json::Value& value);
void write_reach(json::Writer& w, const Reach& reach);

constexpr auto describe(json::For<Reach>) { return json::custom<Reach>(&read_reach, &write_reach); }


namespace detail {

// The keys of a family's payload members: its own, or "requestedAudience" (one payload).
template <class F>
constexpr std::array<std::string_view, 2> payload_members() {
    if constexpr (requires { F::payload_members; }) return F::payload_members;
    else return {"requestedAudience", ""};
}

// "variant <Union>::<Record>", kept for the life of the program.
template <class F, std::size_t K>
struct RecordName {
    static constexpr auto buffer = [] {
        constexpr std::string_view head = "variant ";
        constexpr std::string_view a = F::request_name;
        constexpr std::string_view b = F::kinds[K].record;
        std::array<char, head.size() + a.size() + 2 + b.size()> out{};
        std::size_t n = 0;
        for (char c : head) out[n++] = c;
        for (char c : a) out[n++] = c;
        out[n++] = ':';
        out[n++] = ':';
        for (char c : b) out[n++] = c;
        return out;
    }();
    static constexpr std::string_view value{buffer.data(), buffer.size()};
};

}  // namespace detail

// One kind's record: the members its driver request needs (the others stay empty, never read).
template <class F, std::size_t K>
struct RequestRecord {
    static constexpr RequestKind kind = F::kinds[K];
    typename F::Room data_room{};
    bool show_organization_logo = false;
    bool require_password = false;
    std::string data_room_id_hex;
    std::string dataset_hash_hex;
    std::string encryption_key_hex;
    std::string scope_id_hex;
    typename F::Payload requested_audience{};
    typename F::Payload second_payload{};
};

template <class F, std::size_t K>
constexpr auto describe(json::For<RequestRecord<F, K>>) {
    using T = RequestRecord<F, K>;
    constexpr RequestKind kind = F::kinds[K];
    constexpr std::string_view name = detail::RecordName<F, K>::value;
    const auto room_id = json::required("dataRoomIdHex", &T::data_room_id_hex);
    if constexpr (kind.driver == Driver::CreateDataRoom) {
        return json::record<T>(name, json::required("dataRoom", &T::data_room),
                               json::required("showOrganizationLogo", &T::show_organization_logo),
                               json::required("requirePassword", &T::require_password));
    } else if constexpr (kind.driver == Driver::PublishDataset) {
        return json::record<T>(name, room_id, json::required("datasetHashHex", &T::dataset_hash_hex),
                               json::required("encryptionKeyHex", &T::encryption_key_hex),
                               json::required("scopeIdHex", &T::scope_id_hex));
    } else if constexpr (kind.driver == Driver::ExecuteCompute && !kind.second_parameter.empty()) {
        constexpr auto keys = detail::payload_members<F>();
        return json::record<T>(name, room_id, json::required("scopeIdHex", &T::scope_id_hex),
                               json::required(keys[0], &T::requested_audience),
                               json::required(keys[1], &T::second_payload));
    } else if constexpr (kind.driver == Driver::ExecuteCompute && !kind.parameter.empty()) {
        return json::record<T>(name, room_id, json::required("scopeIdHex", &T::scope_id_hex),
                               json::required(detail::payload_members<F>()[0], &T::requested_audience));
    } else if constexpr (kind.driver == Driver::ExecuteCompute) {
        return json::record<T>(name, room_id, json::required("scopeIdHex", &T::scope_id_hex));
    } else {
        return json::record<T>(name, room_id);
    }
}

namespace detail {
template <class F, class Is>
struct RequestVariant;
template <class F, std::size_t... K>
struct RequestVariant<F, std::index_sequence<K...>> {
    using type = std::variant<RequestRecord<F, K>...>;
};

// Whether a family's list of kind indexes is 0, 1, ... up to the last kind of its table: every
// kind once, in table order.
template <class F, std::size_t N>
consteval bool lists_every_kind(const std::size_t (&listed)[N]) {
    if (N != F::kinds.size()) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (listed[i] != i) return false;
    }
    return true;
}

}  // namespace detail

// A request of the family: one of its kinds, externally tagged by the kind's JSON name.
template <class F>
struct Request : detail::RequestVariant<F, std::make_index_sequence<F::kinds.size()>>::type {
    using Base = typename detail::RequestVariant<F, std::make_index_sequence<F::kinds.size()>>::type;
    using Base::Base;
};

template <class F>
constexpr auto describe(json::For<Request<F>>) {
    return [&]<std::size_t... K>(std::index_sequence<K...>) {
        return json::tagged<Request<F>>(F::request_name, json::newtype<K>(F::kinds[K].name)...);
    }(std::make_index_sequence<F::kinds.size()>{});
}

}  // namespace vob::media

#define VOB_MEDIA_REQUEST_RECORD_(prefix, F, K)                                                                      \
    prefix template bool ::vob::json::detail::from_text_reader<::vob::media::RequestRecord<F, K>>(                   \
        ::vob::json::detail::TextReader&, ::vob::media::RequestRecord<F, K>&);                                       \
    prefix template bool ::vob::json::detail::from_dom<::vob::json::detail::ValueRules, ::vob::media::RequestRecord<F, K>>( \
        const ::vob::json::Value&, ::vob::media::RequestRecord<F, K>&, std::string&);                                \
    prefix template void ::vob::json::write<::vob::media::RequestRecord<F, K>>(::vob::json::Writer&,                  \
                                                                              const ::vob::media::RequestRecord<F, K>&)

#define VOB_MEDIA_REQUEST_RECORD_EXTERN_(F, K) VOB_MEDIA_REQUEST_RECORD_(extern, F, K);
#define VOB_MEDIA_REQUEST_RECORD_INSTANTIATE_(F, K) VOB_MEDIA_REQUEST_RECORD_(, F, K);
#define VOB_MEDIA_REQUEST_KIND_INDEX_(F, K) K,

// The records of every kind in LIST declared extern, and the check that LIST holds every kind of
// F's table.
#define VOB_MEDIA_REQUEST_RECORDS_EXTERN(F, LIST)                                                                    \
    LIST(VOB_MEDIA_REQUEST_RECORD_EXTERN_, F)                                                                        \
    static_assert(::vob::media::detail::lists_every_kind<F>({LIST(VOB_MEDIA_REQUEST_KIND_INDEX_, F)}),               \
                  #LIST " must list every kind of " #F "::kinds once, in table order: add a new kind's index "      \
                  "to its last slice, so that the kind's record is compiled once, in that slice's source file")

// The records of the kinds in SLICE, compiled here.
#define VOB_MEDIA_REQUEST_RECORDS_INSTANTIATE(F, SLICE) SLICE(VOB_MEDIA_REQUEST_RECORD_INSTANTIATE_, F)
