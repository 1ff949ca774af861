// Configuration of the S3 sink worker: uploads node outputs to Amazon S3 or Google Cloud Storage.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vob/proto/describe.hpp"

namespace vob::proto::compute_s3_sink {

// Stored as int32 to match the enumeration field 5 it is described as; Aws, being 0, is what a
// default-built configuration carries.
enum class S3Provider : std::int32_t {
    Aws = 0,
    Gcs = 1,
};

struct CredentialsDependency {
    std::string dependency{};
    friend bool operator==(const CredentialsDependency&, const CredentialsDependency&) = default;
};

// `kind` is a plain int32 with no EnumNames entry, so any number is kept as given and none of its
// values is named here.
struct PredefinedCredentials {
    std::int32_t kind = 0;
    friend bool operator==(const PredefinedCredentials&, const PredefinedCredentials&) = default;
};

// Picks one file out of a zip: `file_name` is what to take from the archive and `object_key` where
// it goes, as text fields 1 and 2.
struct S3SingleFile {
    std::string object_key{};
    std::string file_name{};
    friend bool operator==(const S3SingleFile&, const S3SingleFile&) = default;
};

// Every file of the archive.
struct S3AllFiles {
    friend bool operator==(const S3AllFiles&, const S3AllFiles&) = default;
};

// `selection` holds monostate until a case is chosen; single_file is written as field 1 and
// all_files as field 2.
struct S3ZipFormat {
    std::variant<std::monostate, S3SingleFile, S3AllFiles> selection{};
    friend bool operator==(const S3ZipFormat&, const S3ZipFormat&) = default;
};

struct S3RawFormat {
    std::string object_key{};
    friend bool operator==(const S3RawFormat&, const S3RawFormat&) = default;
};

// `dependency` is text field 1, so the format cases carry numbers 2 (zip) and 3 (raw) in the same
// message.
struct S3Object {
    std::string dependency{};
    std::variant<std::monostate, S3ZipFormat, S3RawFormat> format{};
    friend bool operator==(const S3Object&, const S3Object&) = default;
};

// Field 8 of the platform's message is never set here and is not modelled.
struct S3SinkWorkerConfiguration {
    std::string endpoint{};
    std::string region{};
    // Described as repeated field 4; no member of this message takes field 3.
    std::vector<S3Object> objects{};
    S3Provider s3_provider = S3Provider::Aws;
    // Monostate sets neither credentials case; CredentialsDependency is case 6 and
    // PredefinedCredentials case 7, in the order of the variant's alternatives.
    std::variant<std::monostate, CredentialsDependency, PredefinedCredentials> credentials{};
    friend bool operator==(const S3SinkWorkerConfiguration&, const S3SinkWorkerConfiguration&) = default;
};

// Length-delimited, ready to be a node's `config`.
std::string encode_s3_sink_worker_configuration(const S3SinkWorkerConfiguration& configuration);

}  // namespace vob::proto::compute_s3_sink

namespace vob::proto {

// The array's size, 2, must equal the number of pairs listed; each pair ties an enumerator to the
// name it is printed with.
template <> struct EnumNames<compute_s3_sink::S3Provider> {
    static constexpr std::array<std::pair<compute_s3_sink::S3Provider, std::string_view>, 2> values{{
        {compute_s3_sink::S3Provider::Aws, "Aws"},
        {compute_s3_sink::S3Provider::Gcs, "Gcs"},
    }};
};

template <> struct Describe<compute_s3_sink::CredentialsDependency> {
    using M = compute_s3_sink::CredentialsDependency;
    static constexpr std::string_view name = "CredentialsDependency";
    static constexpr auto fields = field_list(text(1, "dependency", &M::dependency));
};

template <> struct Describe<compute_s3_sink::PredefinedCredentials> {
    using M = compute_s3_sink::PredefinedCredentials;
    static constexpr std::string_view name = "PredefinedCredentials";
    static constexpr auto fields = field_list(int32(1, "kind", &M::kind));
};

template <> struct Describe<compute_s3_sink::S3SingleFile> {
    using M = compute_s3_sink::S3SingleFile;
    static constexpr std::string_view name = "S3SingleFile";
    static constexpr auto fields = field_list(
        text(1, "object_key", &M::object_key),
        text(2, "file_name", &M::file_name));
};

// With no fields, an S3AllFiles is an empty message, and only its being the chosen alternative of
// `selection` says anything.
template <> struct Describe<compute_s3_sink::S3AllFiles> : NoFields {
    static constexpr std::string_view name = "S3AllFiles";
};

template <> struct Describe<compute_s3_sink::S3ZipFormat> {
    using M = compute_s3_sink::S3ZipFormat;
    static constexpr std::string_view name = "S3ZipFormat";
    static constexpr auto fields = field_list(
        oneof("selection", &M::selection, case_message(1, "single_file"), case_message(2, "all_files")));
};

template <> struct Describe<compute_s3_sink::S3RawFormat> {
    using M = compute_s3_sink::S3RawFormat;
    static constexpr std::string_view name = "S3RawFormat";
    static constexpr auto fields = field_list(text(1, "object_key", &M::object_key));
};

template <> struct Describe<compute_s3_sink::S3Object> {
    using M = compute_s3_sink::S3Object;
    static constexpr std::string_view name = "S3Object";
    static constexpr auto fields = field_list(
        text(1, "dependency", &M::dependency),
        oneof("format", &M::format, case_message(2, "zip"), case_message(3, "raw")));
};

template <> struct Describe<compute_s3_sink::S3SinkWorkerConfiguration> {
    using M = compute_s3_sink::S3SinkWorkerConfiguration;
    static constexpr std::string_view name = "S3SinkWorkerConfiguration";
    // The case_message entries carry no type, so they line up with the variant's alternatives by
    // position after monostate.
    static constexpr auto fields = field_list(
        text(1, "endpoint", &M::endpoint),
        text(2, "region", &M::region),
        repeated(4, "objects", &M::objects),
        enumeration(5, "s3_provider", &M::s3_provider),
        oneof("credentials", &M::credentials, case_message(6, "dependency"), case_message(7, "predefined")));
};

}  // namespace vob::proto
