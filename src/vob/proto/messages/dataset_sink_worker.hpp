// Configuration of the dataset sink worker: stores a node's output as a dataset of the platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vob/proto/describe.hpp"

namespace vob::proto::dataset_sink {

// One archive entry to store; rename stays std::nullopt unless it is set.
struct SingleFile {
    std::string name{};
    std::optional<std::string> rename{};
    friend bool operator==(const SingleFile&, const SingleFile&) = default;
};

// An explicit list of archive entries, each written as one occurrence of repeated field 1.
struct FileSelection {
    std::vector<SingleFile> files{};
    friend bool operator==(const FileSelection&, const FileSelection&) = default;
};

// Every file of the archive.
struct AllFiles {
    friend bool operator==(const AllFiles&, const AllFiles&) = default;
};

struct SinkInputZip {
    // std::monostate leaves neither case set; the cases follow the variant's alternatives after
    // std::monostate, with case 1 beside AllFiles and case 2 beside FileSelection.
    std::variant<std::monostate, AllFiles, FileSelection> selection{};
    friend bool operator==(const SinkInputZip&, const SinkInputZip&) = default;
};

// The output stored as it is.
struct RawFile {
    friend bool operator==(const RawFile&, const RawFile&) = default;
};

// One output to store: dependency and name are fields 1 and 2, and file chooses how it is taken.
struct SinkInput {
    std::string dependency{};
    std::string name{};
    // Holds RawFile for oneof case 3 or SinkInputZip for case 4, or std::monostate when neither is
    // set; holding one alternative drops the other.
    std::variant<std::monostate, RawFile, SinkInputZip> file{};
    friend bool operator==(const SinkInput&, const SinkInput&) = default;
};

// The whole worker configuration; inputs is repeated field 1 with one SinkInput per entry, and
// dataset_import_id stays std::nullopt unless it is set.
struct DatasetSinkWorkerConfiguration {
    std::vector<SinkInput> inputs{};
    std::string encryption_key_dependency{};
    std::optional<std::string> dataset_import_id{};
    bool is_key_hex_encoded = false;
    friend bool operator==(const DatasetSinkWorkerConfiguration&, const DatasetSinkWorkerConfiguration&) = default;
};

// Length-delimited, ready to be a node's `config`.
std::string encode_dataset_sink_worker_configuration(const DatasetSinkWorkerConfiguration& configuration);

}  // namespace vob::proto::dataset_sink

namespace vob::proto {

// The field numbers and kinds given here fix the wire layout of each struct; renumbering a field
// changes every encoding and stops earlier bytes from decoding to the same values.
template <> struct Describe<dataset_sink::SingleFile> {
    using M = dataset_sink::SingleFile;
    static constexpr std::string_view name = "SingleFile";
    static constexpr auto fields = field_list(
        text(1, "name", &M::name),
        text(2, "rename", &M::rename));
};

template <> struct Describe<dataset_sink::FileSelection> {
    using M = dataset_sink::FileSelection;
    static constexpr std::string_view name = "FileSelection";
    static constexpr auto fields = field_list(repeated(1, "files", &M::files));
};

// AllFiles and RawFile carry no fields, so only the oneof case they fill appears on the wire.
template <> struct Describe<dataset_sink::AllFiles> : NoFields {
    static constexpr std::string_view name = "AllFiles";
};

template <> struct Describe<dataset_sink::SinkInputZip> {
    using M = dataset_sink::SinkInputZip;
    static constexpr std::string_view name = "SinkInputZip";
    static constexpr auto fields = field_list(oneof("selection", &M::selection, case_message(1, "all"), case_message(2, "files")));
};

template <> struct Describe<dataset_sink::RawFile> : NoFields {
    static constexpr std::string_view name = "RawFile";
};

template <> struct Describe<dataset_sink::SinkInput> {
    using M = dataset_sink::SinkInput;
    static constexpr std::string_view name = "SinkInput";
    static constexpr auto fields = field_list(
        text(1, "dependency", &M::dependency),
        text(2, "name", &M::name),
        oneof("file", &M::file, case_message(3, "raw"), case_message(4, "zip")));
};

template <> struct Describe<dataset_sink::DatasetSinkWorkerConfiguration> {
    using M = dataset_sink::DatasetSinkWorkerConfiguration;
    static constexpr std::string_view name = "DatasetSinkWorkerConfiguration";
    static constexpr auto fields = field_list(
        repeated(1, "inputs", &M::inputs),
        text(2, "encryption_key_dependency", &M::encryption_key_dependency),
        text(3, "dataset_import_id", &M::dataset_import_id),
        boolean(4, "is_key_hex_encoded", &M::is_key_hex_encoded));
};

}  // namespace vob::proto
