// What the node compilers of data-science versions 4 to 8 do differently from version 9's, as a
// NodeCompilerPolicy (node_model/node_compiler.hpp):
//   - table leaves are validated by the version's validation generation (2, 3, 3, 4 and 6), which
//     ignores "dropInvalidRows" instead of refusing it; versions 6 and 7 look the static-content
//     specification up and give the pipeline's static nodes its protocol;
//   - export connectors look their specification up before the exported node and list the
//     exported node's ids once;
//   - data owners' validation-report permissions follow all role permissions.
#pragma once

#include "vob/data_science/node_model/node_compiler.hpp"

namespace vob::data_science::node_model_v4 {

// Table leaves validated by a script-based generation that takes no run arguments (2, 3) or only
// write-parquet, which these versions leave unset (4).
template <const auto& build>
error::Result<void> validate_with_script(node_model::Elements& elements, const node_model::TableValidation& table) {
    return build(elements, {.leaf_id = table.leaf_id, .input_node_id = table.upload_id, .config = table.config,
                            .static_enclave = table.driver, .python_enclave = table.python, .indexed = table.indexed});
}

template <const auto& build>
error::Result<void> validate_with_script_as_csv(node_model::Elements& elements,
                                                const node_model::TableValidation& table) {
    return build(elements, {.leaf_id = table.leaf_id, .input_node_id = table.upload_id, .config = table.config,
                            .static_enclave = table.driver, .python_enclave = table.python,
                            .switches = {.write_parquet = false}, .indexed = table.indexed});
}

constexpr node_model::NodeCompilerPolicy policy(node_model::ValidationBuilder validate_table,
                                                bool look_up_driver_specification) {
    return {
        .validate_table = validate_table,
        .look_up_driver_specification = look_up_driver_specification,
        .drop_invalid_rows_refusal = {},
        .dependencies = {},
        .dataset_sink = {},
        .compile_snowflake_import = nullptr,
        .snowflake_import_refusal = {},
        .exports = {.specification_before_exported_node = true, .aws_whole_output_lists_node_twice = false},
        .validation_report_permissions_last = true,
    };
}

}  // namespace vob::data_science::node_model_v4
