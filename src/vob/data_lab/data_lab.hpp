// The data lab as stored (DataLab) and its creation request (CreateDataLab), and the operations
// on them: creation, compile by the compiler of the compute version, and the update of the
// enclave specifications and root certificate.
//
// The data lab is an envelope tagged "v0" around the feature list, the provided requirements and
// the compute definition. The compute definition is tagged by its compute version ("v" and the
// number); one that does not read as any listed one is kept as Unknown (written back as null): such
// a data lab still reports its features and is checked for compatibility, but compile and update
// refuse it. Data labs are never upgraded.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vob/base/error.hpp"
#include "vob/data_lab/records.hpp"
#include "vob/data_lab/versions.hpp"
#include "vob/json/json.hpp"
#include "vob/json/known_or_unknown.hpp"
#include "vob/models/feature.hpp"
#include "vob/proto/messages/data_room.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_lab {

// A compute definition of any compute version of the list, tagged "v" and the version number.
using AnyDataLabCompute = version_frame::Tagged<version_frame::ComputeOf, BuiltVersions>;
using DataLabComputeOrUnknown = json::KnownOrUnknown<AnyDataLabCompute>;

// A creation request of any compute version of the list, tagged likewise; only read.
using CreateDataLab = version_frame::Tagged<version_frame::CreateOf, BuiltVersions>;

struct DataLabV0 {
    std::vector<std::string> features;
    models::feature::Requirements provides;
    DataLabComputeOrUnknown compute;
    friend bool operator==(const DataLabV0&, const DataLabV0&) = default;
};
constexpr auto describe(json::For<DataLabV0>) {
    using T = DataLabV0;
    return json::record<T>("DataLabV0", json::required("features", &T::features),
                           json::required("provides", &T::provides), json::required("compute", &T::compute));
}

struct DataLab : std::variant<DataLabV0> {
    using variant::variant;
    DataLabV0& inner() { return std::get<0>(*this); }
    const DataLabV0& inner() const { return std::get<0>(*this); }
};
constexpr auto describe(json::For<DataLab>) { return json::tagged<DataLab>("DataLab", json::newtype<0>("v0")); }

inline constexpr std::string_view unknown_compute_version =
    "Encountered an unknown compute version that is not known to this version of the compiler";

// The data lab a creation request describes: its features and provided requirements by the
// request's version and switches, and the compute definition of the request's version.
error::Result<DataLab> create(CreateDataLab request);

// The data lab compiled by the compiler of its own compute version; an Unknown compute fails.
error::Result<proto::data_room::DataRoom> compile(const DataLab& data_lab);

// The data lab with the two enclave specifications and the root certificate replaced; every
// other member, the compute version included, is kept. An Unknown compute fails.
error::Result<DataLab> update_enclave_specifications(DataLab data_lab, EnclaveSpecification driver,
                                                     EnclaveSpecification python, std::string root_certificate_pem);

// Whole texts: reading failures become a CompileError with the reader's message and place.
error::Result<DataLab> read(std::string_view text);
std::string write(const DataLab& data_lab);

}  // namespace vob::data_lab

// The envelope's JSON is compiled once, in data_lab.cpp.
VOB_JSON_EXTERN(vob::data_lab::DataLab);
