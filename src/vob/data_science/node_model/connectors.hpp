// The payloads of the two connector computations of the version 9 node model (reused by every
// version from 9 on): an import connector fetches one object of an outside store into the room,
// an export connector uploads a node's output to an outside store.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "vob/data_science/shared/records/preview_sink_connectors.hpp"
#include "vob/json/json.hpp"

namespace vob::data_science::node_model {

using shared::AwsConfig;
using shared::ExportNodeDependency;

// A Google Cloud Storage bucket and, for the connectors that need one, an object in it.
struct GcsConfig {
    std::optional<std::string> object_key{};  // written as null when absent
    std::string bucket;
    friend bool operator==(const GcsConfig&, const GcsConfig&) = default;
};

constexpr auto describe(json::For<GcsConfig>) {
    using T = GcsConfig;
    return json::record<T>("GcsConfig", json::optional("objectKey", &T::object_key),
                           json::required("bucket", &T::bucket));
}

// A table of a Snowflake database, unloaded through a stage.
struct SnowflakeConfig {
    std::string warehouse_name;
    std::string database_name;
    std::string schema_name;
    std::string table_name;
    std::string stage_name;
    friend bool operator==(const SnowflakeConfig&, const SnowflakeConfig&) = default;
};

constexpr auto describe(json::For<SnowflakeConfig>) {
    using T = SnowflakeConfig;
    return json::record<T>("SnowflakeConfig", json::required("warehouseName", &T::warehouse_name),
                           json::required("databaseName", &T::database_name),
                           json::required("schemaName", &T::schema_name),
                           json::required("tableName", &T::table_name),
                           json::required("stageName", &T::stage_name));
}

// Azure Blob Storage: no settings of its own, only the credentials node. Written {"azure":[]}.
struct AzureConnector {
    friend bool operator==(const AzureConnector&, const AzureConnector&) = default;
};

struct ImportConnectorKind : std::variant<AwsConfig, AzureConnector, GcsConfig, SnowflakeConfig> {
    using variant::variant;
};

constexpr auto describe(json::For<ImportConnectorKind>) {
    return json::tagged<ImportConnectorKind>(
        "ImportConnectorKind", json::newtype<AwsConfig>("aws"),
        json::empty_tuple<AzureConnector>("azure").in_errors_as("Azure"), json::newtype<GcsConfig>("gcs"),
        json::newtype<SnowflakeConfig>("snowflake"));
}

struct ExportConnectorKind : std::variant<AwsConfig, AzureConnector, GcsConfig> {
    using variant::variant;
};

constexpr auto describe(json::For<ExportConnectorKind>) {
    return json::tagged<ExportConnectorKind>("ExportConnectorKind", json::newtype<AwsConfig>("aws"),
                                             json::empty_tuple<AzureConnector>("azure").in_errors_as("Azure"),
                                             json::newtype<GcsConfig>("gcs"));
}

// No node of the room supplies the export's credentials; the worker is given a fixed marker.
struct VevarazDspCredentials {
    friend bool operator==(const VevarazDspCredentials&, const VevarazDspCredentials&) = default;
};

// Where an export's credentials come from: {"user":"<node id>"} or "vevarazDsp".
struct CredentialsDependencyV9 : std::variant<std::string, VevarazDspCredentials> {
    using variant::variant;
};

constexpr auto describe(json::For<CredentialsDependencyV9>) {
    return json::tagged<CredentialsDependencyV9>("CredentialsDependencyV9", json::newtype<std::string>("user"),
                                                 json::unit<VevarazDspCredentials>("vevarazDsp"));
}

struct ImportConnectorNodeV9 {
    ImportConnectorKind kind;
    std::string credentials_dependency;  // a node id
    std::string specification_id;
    friend bool operator==(const ImportConnectorNodeV9&, const ImportConnectorNodeV9&) = default;
};

constexpr auto describe(json::For<ImportConnectorNodeV9>) {
    using T = ImportConnectorNodeV9;
    return json::record<T>("ImportConnectorNodeV9", json::required("kind", &T::kind),
                           json::required("credentialsDependency", &T::credentials_dependency),
                           json::required("specificationId", &T::specification_id));
}

struct ExportConnectorNodeV9 {
    ExportConnectorKind kind;
    CredentialsDependencyV9 credentials_dependency;
    std::string specification_id;
    ExportNodeDependency dependency;
    friend bool operator==(const ExportConnectorNodeV9&, const ExportConnectorNodeV9&) = default;
};

constexpr auto describe(json::For<ExportConnectorNodeV9>) {
    using T = ExportConnectorNodeV9;
    return json::record<T>("ExportConnectorNodeV9", json::required("kind", &T::kind),
                           json::required("credentialsDependency", &T::credentials_dependency),
                           json::required("specificationId", &T::specification_id),
                           json::required("dependency", &T::dependency));
}

}  // namespace vob::data_science::node_model
