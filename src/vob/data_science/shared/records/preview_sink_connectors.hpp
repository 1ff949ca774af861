// Node records that every node model from version 6 on reads: the `preview` (airlock)
// computation, the dataset sink, and the parts of import and export connectors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::shared {

// Another node's output, readable only up to `quota_bytes` bytes.
struct PreviewComputationNode {
    std::string dependency;
    std::uint64_t quota_bytes = 0;
    friend bool operator==(const PreviewComputationNode&, const PreviewComputationNode&) = default;
};

constexpr auto describe(json::For<PreviewComputationNode>) {
    using T = PreviewComputationNode;
    return json::record<T>("PreviewComputationNode", json::required("dependency", &T::dependency),
                           json::required("quotaBytes", &T::quota_bytes));
}

// The S3 location of the `aws` kind of import and export connectors.
struct AwsConfig {
    std::optional<std::string> object_key;  // written as null when absent
    std::string bucket;
    std::string region;
    friend bool operator==(const AwsConfig&, const AwsConfig&) = default;
};

constexpr auto describe(json::For<AwsConfig>) {
    using T = AwsConfig;
    return json::record<T>("AwsConfig", json::optional("objectKey", &T::object_key),
                           json::required("bucket", &T::bucket), json::required("region", &T::region));
}

// The variants with an empty content list, written {"name":[]}.
struct RawExport {
    friend bool operator==(const RawExport&, const RawExport&) = default;
};
struct ZipAllFilesExport {
    friend bool operator==(const ZipAllFilesExport&, const ZipAllFilesExport&) = default;
};
struct RawInputData {
    friend bool operator==(const RawInputData&, const RawInputData&) = default;
};
struct AllZipFiles {
    friend bool operator==(const AllZipFiles&, const AllZipFiles&) = default;
};

// Which part of a node's output is exported: all of it as one object, one file of a zip
// archive (by name), or every file of the archive.
struct ExportType : std::variant<RawExport, std::string, ZipAllFilesExport> {
    using variant::variant;
};

constexpr auto describe(json::For<ExportType>) {
    return json::tagged<ExportType>("ExportType", json::empty_tuple<RawExport>("raw").in_errors_as("Raw"),
                                    json::newtype<std::string>("zipSingleFile"),
                                    json::empty_tuple<ZipAllFilesExport>("zipAllFiles").in_errors_as("ZipAllFiles"));
}

struct ExportNodeDependency {
    std::string name;  // the exported node
    ExportType export_type;
    friend bool operator==(const ExportNodeDependency&, const ExportNodeDependency&) = default;
};

constexpr auto describe(json::For<ExportNodeDependency>) {
    using T = ExportNodeDependency;
    return json::record<T>("ExportNodeDependency", json::required("name", &T::name),
                           json::required("exportType", &T::export_type));
}

// The files taken from a zip archive: all of them, or those named, in that order.
struct ZipInputDataType : std::variant<AllZipFiles, std::vector<std::string>> {
    using variant::variant;
};

constexpr auto describe(json::For<ZipInputDataType>) {
    return json::tagged<ZipInputDataType>("ZipInputDataType", json::empty_tuple<AllZipFiles>("all").in_errors_as("All"),
                                          json::newtype<std::vector<std::string>>("files"));
}

// How a stored output is taken: as one file, or as files of a zip archive.
struct InputDataType : std::variant<RawInputData, ZipInputDataType> {
    using variant::variant;
};

constexpr auto describe(json::For<InputDataType>) {
    return json::tagged<InputDataType>("InputDataType", json::empty_tuple<RawInputData>("raw").in_errors_as("Raw"),
                                       json::newtype<ZipInputDataType>("zip"));
}

struct DatasetSinkInput {
    std::string dependency;
    std::string dataset_name;
    InputDataType input_data_type;
    friend bool operator==(const DatasetSinkInput&, const DatasetSinkInput&) = default;
};

constexpr auto describe(json::For<DatasetSinkInput>) {
    using T = DatasetSinkInput;
    return json::record<T>("DatasetSinkInput", json::required("dependency", &T::dependency),
                           json::required("datasetName", &T::dataset_name),
                           json::required("inputDataType", &T::input_data_type));
}

struct DatasetSinkEncryptionKeyDependency {
    std::string dependency;
    bool is_key_hex_encoded = false;
    friend bool operator==(const DatasetSinkEncryptionKeyDependency&,
                           const DatasetSinkEncryptionKeyDependency&) = default;
};

constexpr auto describe(json::For<DatasetSinkEncryptionKeyDependency>) {
    using T = DatasetSinkEncryptionKeyDependency;
    return json::record<T>("DatasetSinkEncryptionKeyDependency",
                           json::required("dependency", &T::dependency),
                           json::required("isKeyHexEncoded", &T::is_key_hex_encoded));
}

// Stores a node's output as a new dataset of the platform, encrypted with a key that another
// node provides.
struct DatasetSinkComputationNode {
    DatasetSinkInput input;
    DatasetSinkEncryptionKeyDependency encryption_key_dependency;
    std::string specification_id;
    std::optional<std::string> dataset_import_id;  // written as null when absent
    friend bool operator==(const DatasetSinkComputationNode&, const DatasetSinkComputationNode&) = default;
};

constexpr auto describe(json::For<DatasetSinkComputationNode>) {
    using T = DatasetSinkComputationNode;
    return json::record<T>("DatasetSinkComputationNode", json::required("input", &T::input),
                           json::required("encryptionKeyDependency", &T::encryption_key_dependency),
                           json::required("specificationId", &T::specification_id),
                           json::optional("datasetImportId", &T::dataset_import_id));
}

}  // namespace vob::data_science::shared

// Read and written by the version 6 and 9 node models; compiled once, in preview_sink_connectors.cpp.
VOB_JSON_EXTERN(vob::data_science::shared::PreviewComputationNode);
VOB_JSON_EXTERN(vob::data_science::shared::AwsConfig);
VOB_JSON_EXTERN(vob::data_science::shared::DatasetSinkComputationNode);
