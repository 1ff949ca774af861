// Configuration of the Azure blob-storage worker: downloads from or uploads to Azure Blob Storage.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "vob/proto/describe.hpp"

namespace vob::proto::azure_blob_storage {

struct AzureSingleFile {
    std::string file_name{};
    friend bool operator==(const AzureSingleFile&, const AzureSingleFile&) = default;
};

struct AzureZipFormat {
    // single_file has presence: std::nullopt writes nothing, while an engaged but empty
    // AzureSingleFile still writes field 1 with zero length.
    std::optional<AzureSingleFile> single_file{};
    friend bool operator==(const AzureZipFormat&, const AzureZipFormat&) = default;
};

// The output uploaded as it is.
struct AzureRawFormat {
    // With no members, every AzureRawFormat compares equal to every other and encodes to an empty
    // body.
    friend bool operator==(const AzureRawFormat&, const AzureRawFormat&) = default;
};

// Field 2 of the platform's message is always empty here and is not modelled.
struct AzureBlob {
    // dependency is field 1, and the format cases take numbers 3 and 4.
    std::string dependency{};
    // Alternative order is the case order: AzureRawFormat is case 3 (raw), AzureZipFormat case 4
    // (zip); std::monostate means neither is set.
    std::variant<std::monostate, AzureRawFormat, AzureZipFormat> format{};
    friend bool operator==(const AzureBlob&, const AzureBlob&) = default;
};

struct AzureUpload {
    // Presence is kept: an unset blob leaves AzureUpload empty, while a set one writes field 1
    // even with default contents.
    std::optional<AzureBlob> blob{};
    friend bool operator==(const AzureUpload&, const AzureUpload&) = default;
};

// Import connectors download.
struct AzureDownload {
    friend bool operator==(const AzureDownload&, const AzureDownload&) = default;
};

struct AzureBlobStorageWorkerConfiguration {
    std::string credentials_dependency{};
    // download is case 2 and upload case 3, after credentials_dependency as field 1;
    // std::monostate selects neither action.
    std::variant<std::monostate, AzureDownload, AzureUpload> action{};
    friend bool operator==(const AzureBlobStorageWorkerConfiguration&, const AzureBlobStorageWorkerConfiguration&) = default;
};

// Length-delimited, ready to be a node's `config`.
std::string encode_azure_blob_storage_worker_configuration(const AzureBlobStorageWorkerConfiguration& configuration);

}  // namespace vob::proto::azure_blob_storage

namespace vob::proto {

template <> struct Describe<azure_blob_storage::AzureSingleFile> {
    using M = azure_blob_storage::AzureSingleFile;
    static constexpr std::string_view name = "AzureSingleFile";
    static constexpr auto fields = field_list(text(1, "file_name", &M::file_name));
};

template <> struct Describe<azure_blob_storage::AzureZipFormat> {
    using M = azure_blob_storage::AzureZipFormat;
    static constexpr std::string_view name = "AzureZipFormat";
    static constexpr auto fields = field_list(message(1, "single_file", &M::single_file));
};

// NoFields supplies the empty field table, so only the name is declared.
template <> struct Describe<azure_blob_storage::AzureRawFormat> : NoFields {
    static constexpr std::string_view name = "AzureRawFormat";
};

template <> struct Describe<azure_blob_storage::AzureBlob> {
    using M = azure_blob_storage::AzureBlob;
    static constexpr std::string_view name = "AzureBlob";
    // oneof() checks at compile time that format has std::monostate first and then one alternative
    // per case.
    static constexpr auto fields = field_list(
        text(1, "dependency", &M::dependency),
        oneof("format", &M::format, case_message(3, "raw"), case_message(4, "zip")));
};

template <> struct Describe<azure_blob_storage::AzureUpload> {
    using M = azure_blob_storage::AzureUpload;
    static constexpr std::string_view name = "AzureUpload";
    static constexpr auto fields = field_list(message(1, "blob", &M::blob));
};

template <> struct Describe<azure_blob_storage::AzureDownload> : NoFields {
    static constexpr std::string_view name = "AzureDownload";
};

template <> struct Describe<azure_blob_storage::AzureBlobStorageWorkerConfiguration> {
    using M = azure_blob_storage::AzureBlobStorageWorkerConfiguration;
    static constexpr std::string_view name = "AzureBlobStorageWorkerConfiguration";
    // credentials_dependency comes before the oneof because it has the lowest number, 1.
    static constexpr auto fields = field_list(
        text(1, "credentials_dependency", &M::credentials_dependency),
        oneof("action", &M::action, case_message(2, "download"), case_message(3, "upload")));
};

}  // namespace vob::proto
