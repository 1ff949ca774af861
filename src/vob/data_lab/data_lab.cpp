/*
 * Implements the data-lab operations over the versioned envelope: creation takes the compute
 * version from the request's tag, compile and update dispatch on the stored compute's variant, and
 * read and write convert whole JSON texts.
 */
#include "vob/data_lab/data_lab.hpp"

#include <utility>

#include "vob/data_lab/creation.hpp"

namespace vob::data_lab {

error::Result<DataLab> create(CreateDataLab request) {
    return version_frame::take_version(std::move(request), [&]<std::size_t I>(auto&& r) -> error::Result<DataLab> {
        using V = version_frame::VersionAt<I, BuiltVersions>;
        const Switches switches{r.has_segments, r.has_demographics, r.has_embeddings, r.force_spark_validation,
                                r.drop_invalid_rows};
        // Computed first, so a failing matching-id format returns before the compute record is
        // built.
        auto provides = provides_of(V::number, switches, r.matching_id_format, r.matching_id_hashing_algorithm);
        if (!provides) return std::unexpected(std::move(provides.error()));
        typename V::Compute compute{std::move(r.id),
                                    std::move(r.name),
                                    std::move(r.publisher_email),
                                    r.num_embeddings,
                                    r.matching_id_format,
                                    r.matching_id_hashing_algorithm,
                                    std::move(r.authentication_root_certificate_pem),
                                    std::move(r.driver_enclave_specification),
                                    std::move(r.python_enclave_specification)};
        // The compute is stored under the same index I, so its written tag names the request's
        // version.
        return DataLab(DataLabV0{features_of(V::number, switches), std::move(*provides),
                                 DataLabComputeOrUnknown::of(AnyDataLabCompute(std::in_place_index<I>, std::move(compute)))});
    });
}

error::Result<proto::data_room::DataRoom> compile(const DataLab& stored) {
    const DataLabV0& data_lab = stored.inner();
    // A copy of the stored list, handed over to the version's compiler.
    FeatureSet features(data_lab.features.begin(), data_lab.features.end());
    const AnyDataLabCompute* compute = data_lab.compute.get();
    if (!compute) return error::fail(std::string(unknown_compute_version));
    // Dispatches on the stored variant's index to the compiler of that version.
    return version_frame::with_version_index<BuiltVersions>(compute->index(), [&]<std::size_t I>() {
        return version_frame::VersionAt<I, BuiltVersions>::compile(std::get<I>(*compute), std::move(features),
                                                                   data_lab.provides);
    });
}

error::Result<DataLab> update_enclave_specifications(DataLab data_lab, EnclaveSpecification driver,
                                                     EnclaveSpecification python, std::string root_certificate_pem) {
    DataLabComputeOrUnknown& compute = data_lab.inner().compute;
    if (!compute.is_known()) return error::fail(std::string(unknown_compute_version));
    // The same assignments run for every version, so every version's compute must hold these three
    // members.
    std::visit(
        [&](auto& c) {
            c.authentication_root_certificate_pem = std::move(root_certificate_pem);
            c.driver_enclave_specification = std::move(driver);
            c.python_enclave_specification = std::move(python);
        },
        static_cast<AnyDataLabCompute::Variant&>(*compute.known));
    return data_lab;
}

error::Result<DataLab> read(std::string_view text) {
    auto data_lab = json::from_text<DataLab>(text);
    if (!data_lab) return std::unexpected(error::CompileError::from(data_lab.error()));
    return std::move(*data_lab);
}

std::string write(const DataLab& data_lab) {
    std::string out;
    // 1024 bytes up front; longer texts grow as usual.
    out.reserve(1024);
    json::append_text(out, data_lab);
    return out;
}

}  // namespace vob::data_lab

VOB_JSON_INSTANTIATE(vob::data_lab::DataLab);
