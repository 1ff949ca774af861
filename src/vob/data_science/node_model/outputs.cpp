// The arms that join or move results: matching, S3 sinks, dataset sinks and the import and
// export connectors.
#include <utility>

#include "vob/data_science/node_model/arms.hpp"
#include "vob/json/json.hpp"
#include "vob/proto/messages/azure_blob_storage_worker.hpp"
#include "vob/proto/messages/data_source_s3_worker.hpp"
#include "vob/proto/messages/dataset_sink_worker.hpp"
#include "vob/proto/messages/s3_sink_worker.hpp"
#include "vob/resources/resource.hpp"

namespace vob::data_science::node_model {

namespace dr = proto::data_room;
namespace cc = proto::compute_container;
namespace s3 = proto::compute_s3_sink;
namespace azure = proto::azure_blob_storage;

// The settings are appended to an empty text; the 128 reserved bytes only spare the first
// regrowths, and a longer text still grows as needed.
std::string encode_matching_compute_node_config(const data_science::shared::MatchingComputeNodeConfig& config) {
    std::string text;
    text.reserve(128);
    json::append_text(text, config);
    return text;
}

namespace arms {

namespace {

// Every worker element compiled in this file declares this raw output format.
constexpr auto raw = dr::ComputeNodeOutputFormat::Raw;

// Bucket names and regions become part of an endpoint's host name: only letters, digits and the
// separators of host names (and '_' of Google bucket names), so that no text can end the host
// or add a path, port, user or query to the address. An empty text cannot lead elsewhere and is
// left to the platform, as stored rooms may hold one.
error::Result<void> check_host_label(std::string_view text, std::string_view what, bool allow_dots_and_underscores) {
    // Each character is tested; a single one outside the allowed set refuses the whole text, so
    // "eu-west-1" passes as a region while "eu.west" fails there but would pass as a bucket name.
    bool valid = true;
    for (const char ch : text) {
        const bool letter_or_digit = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        const bool separator = ch == '-' || (allow_dots_and_underscores && (ch == '.' || ch == '_'));
        if (!letter_or_digit && !separator) valid = false;
    }
    // The message names the set that was applied, e.g. "Region 'eu.west' may only contain letters,
    // digits and '-'".
    if (!valid) {
        return error::fail(std::string(what) + " '" + std::string(text) + "' may only contain letters, digits" +
                           (allow_dots_and_underscores ? ", '.', '-' and '_'" : " and '-'"));
    }
    return {};
}

// Exports build their endpoint from these texts here; the platform's import worker builds its own
// from the same texts, so imports are checked alike.
error::Result<void> check_aws_location(const AwsConfig& aws) {
    // The bucket is checked first, so when both texts are bad only the bucket's error is reported.
    if (auto bucket = check_host_label(aws.bucket, "Bucket name", true); !bucket) return bucket;
    return check_host_label(aws.region, "Region", false);
}

// GCS has no region, so only the bucket is checked, with dots and underscores allowed.
error::Result<void> check_gcs_bucket(const GcsConfig& gcs) { return check_host_label(gcs.bucket, "Bucket name", true); }

error::Result<std::string> aws_endpoint(const AwsConfig& aws) {
    if (auto checked = check_aws_location(aws); !checked) return std::unexpected(checked.error());
    return "https://" + aws.bucket + ".s3." + aws.region + ".amazonaws.com";
}

error::Result<std::string> gcs_endpoint(const GcsConfig& gcs) {
    if (auto checked = check_gcs_bucket(gcs); !checked) return std::unexpected(checked.error());
    return "https://" + gcs.bucket + ".storage.googleapis.com";
}

// An absent key is refused; a present key is returned as it stands, without further checks.
error::Result<std::string> object_key(const std::optional<std::string>& key) {
    if (!key) return error::fail("Object key not provided");
    return *key;
}

}  // namespace

// Builds the matching config and the match script as static elements, the match container, then
// the filter script and the filter container, in that order; a failing step returns at once with
// the earlier elements already appended.
error::Result<void> compile_match(const NodeV9& node, const MatchingComputationNode& match, const NodeCompilation& c) {
    std::vector<std::string> dependencies;
    std::vector<cc::MountPoint> mounts;
    std::vector<std::string> paths;
    // Dependencies are processed in their listed order, so the i-th path handed to the script is
    // the mount name of the i-th dependency.
    for (const auto& dependency : match.dependencies) {
        const auto found = c.nodes.find(dependency);
        if (found == c.nodes.end()) return error::fail(no_node_found(dependency));
        // The id this returns is what the input is mounted from; the dependency list collects the
        // ids the call adds for this input.
        std::string main_id = get_enclave_dependency_node_id_from_node(found->second, c.policy.dependencies)
                                  .add_to_dependencies(dependencies);
        auto input_name = get_dependency_node_name(dependency, c.nodes);
        if (!input_name) return std::unexpected(input_name.error());
        // The node name becomes the mount name and thus a file name, so it must be a relative path
        // that stays inside the input directory.
        if (auto path = check_relative_path(*input_name, "Node name"); !path) return path;
        paths.push_back(*input_name);
        mounts.push_back({std::move(*input_name), std::move(main_id)});
    }
    // The static-content specification backs all three static elements (config, match script,
    // filter script).
    auto driver = find_specification(c.specifications, match.static_content_specification_id);
    if (!driver) return std::unexpected(driver.error());
    // Conversion can fail, and that failure is returned before any element of this node is
    // appended.
    auto config = data_science::shared::MatchingComputeNodeConfig::try_from(match);
    if (!config) return std::unexpected(config.error());
    // The script learns under which names its inputs are mounted; for dependencies "a" and "b"
    // named "A" and "B", the paths are ["A", "B"].
    config->set_dependency_paths(std::move(paths));

    // For node id "m" the ids are "m_matching_config", "m_script", "m_match_node" and
    // "m_match_filter_script"; each is also used as its element's name.
    const std::string config_id = node.id + "_matching_config";
    const std::string script_id = node.id + "_script";
    const std::string match_id = node.id + "_match_node";
    const std::string filter_script_id = node.id + "_match_filter_script";
    if (auto appended =
            append(c.elements, static_element(config_id, config_id, encode_matching_compute_node_config(*config), *driver));
        !appended) {
        return appended;
    }
    // The config and script are both dependencies and mounts of the match container, after every
    // input.
    dependencies.push_back(config_id);
    mounts.push_back({"matching_node_config.json", config_id});
    // The scripts are looked up once: the embedded files do not change while the library is loaded.
    static const std::string_view match_script = resources::get("scripts/data_science/matching/match.py");
    static const std::string_view filter_script = resources::get("scripts/data_science/matching/match_filter.py");
    if (auto appended = append(c.elements, static_element(script_id, script_id, match_script, *driver));
        !appended) {
        return appended;
    }
    dependencies.push_back(script_id);
    mounts.push_back({"match.py", script_id});

    // The worker specification is looked up only after two static elements are appended, so a
    // missing one is reported with those already in the list.
    auto worker = find_specification(c.specifications, match.specification_id);
    if (!worker) return std::unexpected(worker.error());
    // The command refers to the script mounted as "match.py" by the path /input/match.py.
    cc::StaticImage matching{
        .command = {"python3", "/input/match.py"},
        .mount_points = std::move(mounts),
        .enable_logs_on_error = match.enable_logs_on_error,
        .enable_logs_on_success = match.enable_logs_on_success,
    };
    // Takes every input id plus the config and script ids gathered above.
    if (auto appended =
            append(c.elements, container_element(match_id, match_id, std::move(matching), std::move(dependencies), *worker));
        !appended) {
        return appended;
    }
    // The filter script is appended after the match container, before the filter container that
    // mounts it.
    if (auto appended = append(c.elements,
                               static_element(filter_script_id, filter_script_id, filter_script, *driver));
        !appended) {
        return appended;
    }
    // The filter reads the match container's result mounted as "match_results"; its only
    // dependencies are that container and its script.
    cc::StaticImage filter{
        .command = {"python3", "/input/match_filter.py"},
        .mount_points = {{"match_results", match_id}, {"match_filter.py", filter_script_id}},
        .enable_logs_on_error = match.enable_logs_on_error,
        .enable_logs_on_success = match.enable_logs_on_success,
    };
    // Only this last container carries the user's node name; the four elements before it are named
    // by their ids.
    return append(c.elements, container_element(node.id + "_match_filter_node", node.name, std::move(filter),
                                                {match_id, filter_script_id}, *worker));
}

error::Result<void> compile_s3_sink(const NodeV9& node, const S3SinkComputationNode& sink, const NodeCompilation& c) {
    // Credentials are resolved before the upload, so an unknown credentials node is reported
    // first.
    auto credentials = resolve(sink.credentials_dependency_id, c);
    if (!credentials) return std::unexpected(credentials.error());
    auto upload = resolve(sink.upload_dependency_id, c);
    if (!upload) return std::unexpected(upload.error());
    const bool gcs = sink.s3_provider == data_science::shared::S3Provider::Gcs;
    // Only AWS needs a region; a GCS sink may leave it empty.
    if (!gcs && sink.region.empty()) return error::fail("AWS S3Sink Computation requires region to be set");
    // The uploaded node's whole output is sent as one zip of all its files.
    const s3::S3SinkWorkerConfiguration configuration{
        .endpoint = sink.endpoint,
        .region = sink.region,
        .objects = {{upload->main_id, s3::S3ZipFormat{s3::S3AllFiles{}}}},
        .s3_provider = gcs ? s3::S3Provider::Gcs : s3::S3Provider::Aws,
        .credentials = s3::CredentialsDependency{credentials->main_id},
    };
    auto enclave = find_specification(c.specifications, sink.specification_id);
    if (!enclave) return std::unexpected(enclave.error());
    // Only the two main ids are listed as dependencies.
    return append(c.elements, worker_element(node.id, node.name, s3::encode_s3_sink_worker_configuration(configuration),
                                             {std::move(credentials->main_id), std::move(upload->main_id)}, raw,
                                             *enclave));
}

error::Result<void> compile_dataset_sink(const NodeV9& node, const DatasetSinkComputationNode& sink,
                                         const NodeCompilation& c) {
    std::vector<std::string> dependencies;
    // The key's ids are listed before the input's, and the key's main id is what the worker reads
    // the key from.
    auto key = resolve(sink.encryption_key_dependency.dependency, c);
    if (!key) return std::unexpected(key.error());
    std::string key_id = std::move(*key).add_to_dependencies(dependencies);
    auto input = resolve(sink.input.dependency, c);
    if (!input) return std::unexpected(input.error());
    std::move(*input).add_to_dependencies(dependencies);
    // Only a zip input that selects files by name carries names to check; other input types skip
    // this.
    if (const auto* zip = std::get_if<shared::ZipInputDataType>(&sink.input.input_data_type)) {
        if (const auto* files = std::get_if<std::vector<std::string>>(zip)) {
            for (const auto& file : *files) {
                // Each selected name must be a relative path that stays inside the archive's
                // directory.
                if (auto path = check_relative_path(file, "File name"); !path) return path;
            }
        }
    }
    // The policy decides how a single selected file is named and how the input's node ids are
    // reached.
    auto sink_input = try_into_sink_input_v9(sink.input, c.nodes, c.policy.dataset_sink, c.policy.dependencies);
    if (!sink_input) return std::unexpected(sink_input.error());
    // The worker gets exactly one input.
    const proto::dataset_sink::DatasetSinkWorkerConfiguration configuration{
        .inputs = {std::move(*sink_input)},
        .encryption_key_dependency = std::move(key_id),
        .dataset_import_id = sink.dataset_import_id,
        .is_key_hex_encoded = sink.encryption_key_dependency.is_key_hex_encoded,
    };
    auto enclave = find_specification(c.specifications, sink.specification_id);
    if (!enclave) return std::unexpected(enclave.error());
    return append(c.elements,
                  worker_element(node.id, node.name, proto::dataset_sink::encode_dataset_sink_worker_configuration(configuration),
                                 std::move(dependencies), raw, *enclave));
}

error::Result<void> compile_import_connector(const NodeV9& node, const ImportConnectorNodeV9& import,
                                             const NodeCompilation& c) {
    // Credentials are resolved before the specification lookup, so an unknown credentials node is
    // reported first.
    auto credentials = resolve(import.credentials_dependency, c);
    if (!credentials) return std::unexpected(credentials.error());
    // The lookup happens for every kind, so a missing specification fails even a Snowflake import
    // that would be refused.
    auto enclave = find_specification(c.specifications, import.specification_id);
    if (!enclave) return std::unexpected(enclave.error());
    const std::string& credentials_id = credentials->main_id;

    std::string configuration;
    // AWS and GCS texts are checked here although this worker builds the endpoint itself, as the
    // comment on check_aws_location explains.
    if (const auto* aws = std::get_if<AwsConfig>(&import.kind)) {
        if (auto checked = check_aws_location(*aws); !checked) return checked;
        auto key = object_key(aws->object_key);
        if (!key) return std::unexpected(key.error());
        configuration = proto::data_source_s3::encode_data_source_s3_worker_configuration(
            {.source = proto::data_source_s3::S3Source{aws->bucket, aws->region, std::move(*key)},
             .credentials_dependency = credentials_id,
             .s3_provider = s3::S3Provider::Aws});
    } else if (const auto* gcs = std::get_if<GcsConfig>(&import.kind)) {
        if (auto checked = check_gcs_bucket(*gcs); !checked) return checked;
        auto key = object_key(gcs->object_key);
        if (!key) return std::unexpected(key.error());
        configuration = proto::data_source_s3::encode_data_source_s3_worker_configuration(
            {.source = proto::data_source_s3::S3Source{gcs->bucket, "", std::move(*key)},
             .credentials_dependency = credentials_id,
             .s3_provider = s3::S3Provider::Gcs});
    } else if (std::holds_alternative<AzureConnector>(import.kind)) {
        // Azure needs no bucket or key here: the worker is told only to download, using the
        // credentials node.
        configuration = azure::encode_azure_blob_storage_worker_configuration(
            {.credentials_dependency = credentials_id, .action = azure::AzureDownload{}});
    } else {
        // Any kind that is not AWS, GCS or Azure is taken as Snowflake.
        const auto& snowflake = std::get<SnowflakeConfig>(import.kind);
        if (!c.policy.compile_snowflake_import) return error::fail(std::string(c.policy.snowflake_import_refusal));
        // The policy's compiler appends its own elements and its result is returned as is; the
        // worker element below is not added.
        return c.policy.compile_snowflake_import(node, import, snowflake, credentials_id, c);
    }
    // The credentials node is the import's only dependency.
    return append(c.elements, worker_element(node.id, node.name, std::move(configuration), {credentials_id}, raw,
                                             *enclave));
}

error::Result<void> compile_export_connector(const NodeV9& node, const ExportConnectorNodeV9& export_node,
                                             const NodeCompilation& c) {
    std::vector<std::string> dependencies;
    std::optional<std::string> credentials_id;
    // Credentials count as a dependency only when given as a node id; otherwise credentials_id
    // stays empty, which Azure refuses and S3 and GCS replace with predefined credentials.
    if (const auto* user = std::get_if<std::string>(&export_node.credentials_dependency)) {
        auto credentials = resolve(*user, c);
        if (!credentials) return std::unexpected(credentials.error());
        credentials_id = std::move(*credentials).add_to_dependencies(dependencies);
    }
    std::optional<Enclave> enclave;
    // The lookup is wrapped so the policy can run it before or after resolving the exported node;
    // it sets enclave at most once.
    const auto find_enclave = [&]() -> error::Result<void> {
        auto found = find_specification(c.specifications, export_node.specification_id);
        if (!found) return std::unexpected(found.error());
        enclave = *found;
        return {};
    };
    // When set, a missing specification is reported even if the exported node is also unknown.
    if (c.policy.exports.specification_before_exported_node) {
        if (auto found = find_enclave(); !found) return found;
    }
    const std::string& exported = export_node.dependency.name;
    auto exported_ids = resolve(exported, c);
    if (!exported_ids) return std::unexpected(exported_ids.error());
    // The exported node's ids follow the credentials' ids in the dependency list.
    const std::string exported_id = std::move(*exported_ids).add_to_dependencies(dependencies);
    if (!enclave) {
        if (auto found = find_enclave(); !found) return found;
    }

    const auto& export_type = export_node.dependency.export_type;
    // A text export type names one file taken from the exported zip output.
    const auto* single_file = std::get_if<std::string>(&export_type);
    if (single_file) {
        if (auto path = check_relative_path(*single_file, "File name"); !path) return path;
    }
    std::string configuration;
    if (std::holds_alternative<AzureConnector>(export_node.kind)) {
        // Azure accepts only a single file or the raw output.
        if (std::holds_alternative<shared::ZipAllFilesExport>(export_type)) {
            return error::fail("Exporting multiple zip files to Azure is not supported");
        }
        // An Azure export without a credentials node id is refused.
        if (!credentials_id) {
            return error::fail("Azure export worker requires credentials to be specified in terms of a dependency id");
        }
        // The format is set at construction: assigning it afterwards makes g++ warn about the
        // destruction of an alternative the variant never holds.
        using AzureFormat = decltype(azure::AzureBlob::format);
        azure::AzureBlob blob{.dependency = exported_id,
                              .format = single_file ? AzureFormat{azure::AzureZipFormat{azure::AzureSingleFile{*single_file}}}
                                                    : AzureFormat{azure::AzureRawFormat{}}};
        configuration = azure::encode_azure_blob_storage_worker_configuration(
            {.credentials_dependency = *credentials_id, .action = azure::AzureUpload{std::move(blob)}});
    } else {
        const auto* aws = std::get_if<AwsConfig>(&export_node.kind);
        // The object key comes from whichever of the AWS or GCS configs the export holds.
        const auto& key = aws ? aws->object_key : std::get<GcsConfig>(export_node.kind).object_key;
        s3::S3Object object{.dependency = exported_id};
        // A single file needs the object key; the key and the file name together select what is
        // uploaded.
        if (single_file) {
            auto object_key_text = object_key(key);
            if (!object_key_text) return std::unexpected(object_key_text.error());
            object.format = s3::S3ZipFormat{s3::S3SingleFile{std::move(*object_key_text), *single_file}};
        } else {
            // An AWS upload of the whole output lists the exported node's ids a second time.
            if (aws && c.policy.exports.aws_whole_output_lists_node_twice) {
                // With the policy's default these ids are appended once more after the exported
                // node's first listing.
                get_enclave_dependency_node_id_from_node(c.nodes.at(exported), c.policy.dependencies)
                    .add_to_dependencies(dependencies);
            }
            // A raw export also needs the object key; an export of every zip file uses no key.
            if (std::holds_alternative<shared::RawExport>(export_type)) {
                auto object_key_text = object_key(key);
                if (!object_key_text) return std::unexpected(object_key_text.error());
                object.format = s3::S3RawFormat{std::move(*object_key_text)};
            } else {
                object.format = s3::S3ZipFormat{s3::S3AllFiles{}};
            }
        }
        // The endpoint is built after the format, so a missing object key is reported before a bad
        // bucket or region.
        auto endpoint = aws ? aws_endpoint(*aws) : gcs_endpoint(std::get<GcsConfig>(export_node.kind));
        if (!endpoint) return std::unexpected(endpoint.error());
        // GCS sinks get an empty region.
        s3::S3SinkWorkerConfiguration sink{
            .endpoint = std::move(*endpoint),
            .region = aws ? aws->region : std::string(),
            .objects = {std::move(object)},
            .s3_provider = aws ? s3::S3Provider::Aws : s3::S3Provider::Gcs,
        };
        if (credentials_id) {
            sink.credentials = s3::CredentialsDependency{*credentials_id};
        } else {
            // Without a credentials node the sink uses predefined credentials instead of a
            // dependency.
            sink.credentials = s3::PredefinedCredentials{0};
        }
        configuration = s3::encode_s3_sink_worker_configuration(sink);
    }
    // The dependency list may hold the exported node's ids twice, as gathered above.
    return append(c.elements, worker_element(node.id, node.name, std::move(configuration), std::move(dependencies), raw,
                                             *enclave));
}

}  // namespace arms
}  // namespace vob::data_science::node_model
