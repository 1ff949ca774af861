// Node records that every node model from version 4 on reads: the leaf (raw or a validated
// table), the `sqlite` computation and the `post` computation. Their JSON names end in V2, the
// node records' generation that version 4 introduced.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vob/data_science/shared/records/leaves.hpp"
#include "vob/data_science/shared/records/sql.hpp"
#include "vob/data_science/shared/records/synthetic.hpp"
#include "vob/json/json.hpp"
#include "vob/models/validation_config.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::shared {

struct TableLeafNodeColumnV2 {
    std::string name;
    ColumnDataFormat data_format;
    models::validation_config::v0::ColumnValidationV0 validation;
    friend bool operator==(const TableLeafNodeColumnV2&, const TableLeafNodeColumnV2&) = default;
};

constexpr auto describe(json::For<TableLeafNodeColumnV2>) {
    using T = TableLeafNodeColumnV2;
    return json::record<T>("TableLeafNodeColumnV2", json::required("name", &T::name),
                           json::required("dataFormat", &T::data_format),
                           json::required("validation", &T::validation));
}

// Where and how a table leaf is validated.
struct ValidationNodeV2 {
    std::string static_content_specification_id;
    std::string python_specification_id;
    models::validation_config::v0::TableValidationV0 validation;
    std::optional<bool> drop_invalid_rows;  // the key is left out when absent
    friend bool operator==(const ValidationNodeV2&, const ValidationNodeV2&) = default;
};

constexpr auto describe(json::For<ValidationNodeV2>) {
    using T = ValidationNodeV2;
    return json::record<T>(
        "ValidationNodeV2",
        json::required("staticContentSpecificationId", &T::static_content_specification_id),
        json::required("pythonSpecificationId", &T::python_specification_id),
        json::required("validation", &T::validation),
        json::optional_omitted("dropInvalidRows", &T::drop_invalid_rows));
}

struct TableLeafNodeV2 {
    std::vector<TableLeafNodeColumnV2> columns;
    ValidationNodeV2 validation_node;
    friend bool operator==(const TableLeafNodeV2&, const TableLeafNodeV2&) = default;
};

constexpr auto describe(json::For<TableLeafNodeV2>) {
    using T = TableLeafNodeV2;
    return json::record<T>("TableLeafNodeV2", json::required("columns", &T::columns),
                           json::required("validationNode", &T::validation_node));
}

// {"raw":{}} or {"table":{...}}.
struct LeafNodeKindV2 : std::variant<RawLeafNode, TableLeafNodeV2> {
    using variant::variant;
};

constexpr auto describe(json::For<LeafNodeKindV2>) {
    return json::tagged<LeafNodeKindV2>("LeafNodeKindV2", json::newtype<RawLeafNode>("raw"),
                                        json::newtype<TableLeafNodeV2>("table"));
}

// A dataset input node of a room.
struct LeafNodeV2 {
    bool is_required = false;
    LeafNodeKindV2 kind;
    friend bool operator==(const LeafNodeV2&, const LeafNodeV2&) = default;
};

constexpr auto describe(json::For<LeafNodeV2>) {
    using T = LeafNodeV2;
    return json::record<T>("LeafNodeV2", json::required("isRequired", &T::is_required),
                           json::required("kind", &T::kind));
}

// The payload of an `sqlite` node: a statement run by an SQLite-based SQL worker in a container.
struct SqliteComputationNode {
    std::string static_content_specification_id;
    std::string sqlite_specification_id;
    std::string statement;
    std::vector<TableMapping> dependencies;
    bool enable_logs_on_error = false;
    bool enable_logs_on_success = false;
    friend bool operator==(const SqliteComputationNode&, const SqliteComputationNode&) = default;
};

constexpr auto describe(json::For<SqliteComputationNode>) {
    using T = SqliteComputationNode;
    return json::record<T>(
        "SqliteComputationNode",
        json::required("staticContentSpecificationId", &T::static_content_specification_id),
        json::required("sqliteSpecificationId", &T::sqlite_specification_id),
        json::required("statement", &T::statement),
        json::required("dependencies", &T::dependencies),
        json::required("enableLogsOnError", &T::enable_logs_on_error),
        json::required("enableLogsOnSuccess", &T::enable_logs_on_success));
}

// The payload of a `post` node: still read and written so that rooms holding one can be
// upgraded, but refused by every node compiler.
struct PostComputationNode {
    std::string specification_id;
    std::string dependency;
    bool use_mock_backend = false;
    friend bool operator==(const PostComputationNode&, const PostComputationNode&) = default;
};

constexpr auto describe(json::For<PostComputationNode>) {
    using T = PostComputationNode;
    return json::record<T>("PostComputationNode",
                           json::required("specificationId", &T::specification_id),
                           json::required("dependency", &T::dependency),
                           json::required("useMockBackend", &T::use_mock_backend));
}

}  // namespace vob::data_science::shared

// Read and written by every node model; compiled once, in leaf_sqlite_post.cpp.
VOB_JSON_EXTERN(vob::data_science::shared::LeafNodeV2);
VOB_JSON_EXTERN(vob::data_science::shared::SqliteComputationNode);
VOB_JSON_EXTERN(vob::data_science::shared::PostComputationNode);
