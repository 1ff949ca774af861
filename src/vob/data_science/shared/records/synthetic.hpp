// The payload of a `syntheticData` node (the platform's synthetic-data generator over one table,
// masking chosen columns) and ColumnDataFormat, also the column format of table leaves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::shared {

// Read and written as "integer", "float" or "string"; the enumerator values are not the platform's
// numbers, which primitive_type_number gives instead.
enum class ColumnDataType : std::uint8_t { Integer, Float, String };

constexpr auto describe(json::For<ColumnDataType>) {
    return json::enumeration("ColumnDataType", json::item(ColumnDataType::Integer, "integer"),
                             json::item(ColumnDataType::Float, "float"),
                             json::item(ColumnDataType::String, "string"));
}

// The platform's primitive-type number of a column type: 0 integer, 1 text, 2 float. Float and
// string swap places against the declaration order.
constexpr std::int32_t primitive_type_number(ColumnDataType type) {
    // Maps case by case rather than by cast, so Float, whose enumerator value is 1, yields 2, and
    // String, whose value is 2, yields 1.
    switch (type) {
        case ColumnDataType::Integer: return 0;
        case ColumnDataType::String: return 1;
        case ColumnDataType::Float: return 2;
    }
    // Reached only for a value outside the three enumerators, such as one cast from 7, which then
    // yields integer's 0.
    return 0;
}

// One column's type and whether it may hold nulls; both keys are required when read.
struct ColumnDataFormat {
    bool is_nullable = false;
    ColumnDataType data_type = ColumnDataType::Integer;
    friend bool operator==(const ColumnDataFormat&, const ColumnDataFormat&) = default;
};

// For example {"isNullable":true,"dataType":"float"} reads as a nullable Float column, whose
// primitive number is then 2.
constexpr auto describe(json::For<ColumnDataFormat>) {
    using T = ColumnDataFormat;
    return json::record<T>("ColumnDataFormat", json::required("isNullable", &T::is_nullable),
                           json::required("dataType", &T::data_type));
}

// How a masked column is masked; the enumerator's value is the number the generator receives.
enum class MaskType : std::uint8_t {
    // The values are given explicitly because mask_type_number passes them through unchanged, so
    // reordering or inserting a member would change what the generator receives.
    GenericString = 0,
    GenericNumber = 1,
    Name = 2,
    Address = 3,
    Postcode = 4,
    PhoneNumber = 5,
    SocialSecurityNumber = 6,
    Email = 7,
    Date = 8,
    Timestamp = 9,
    Iban = 10,
};

// The JSON uses the camel-case names below, such as "socialSecurityNumber", and not the numbers.
constexpr auto describe(json::For<MaskType>) {
    return json::enumeration(
        "MaskType", json::item(MaskType::GenericString, "genericString"),
        json::item(MaskType::GenericNumber, "genericNumber"), json::item(MaskType::Name, "name"),
        json::item(MaskType::Address, "address"), json::item(MaskType::Postcode, "postcode"),
        json::item(MaskType::PhoneNumber, "phoneNumber"),
        json::item(MaskType::SocialSecurityNumber, "socialSecurityNumber"),
        json::item(MaskType::Email, "email"), json::item(MaskType::Date, "date"),
        json::item(MaskType::Timestamp, "timestamp"), json::item(MaskType::Iban, "iban"));
}

// For example, Email gives 7 and Iban gives 10.
constexpr std::int32_t mask_type_number(MaskType mask) { return static_cast<std::int32_t>(mask); }

struct SyntheticNodeColumn {
    // The column's position, taken as given and not range-checked here.
    std::int32_t index = 0;
    std::optional<std::string> name;  // descriptive only; written as null when absent
    bool should_mask_column = false;  // only masked columns reach the generator
    ColumnDataFormat data_format;
    // Required in the JSON even when should_mask_column is false.
    MaskType mask_type = MaskType::GenericString;
    friend bool operator==(const SyntheticNodeColumn&, const SyntheticNodeColumn&) = default;
};

// Of the five keys, only "name" is declared optional; the other four are required.
constexpr auto describe(json::For<SyntheticNodeColumn>) {
    using T = SyntheticNodeColumn;
    return json::record<T>("SyntheticNodeColumn", json::required("index", &T::index),
                           json::optional("name", &T::name),
                           json::required("shouldMaskColumn", &T::should_mask_column),
                           json::required("dataFormat", &T::data_format),
                           json::required("maskType", &T::mask_type));
}

// Runs the generator over the single table named by dependency, with one entry in columns per
// described column.
struct SyntheticDataComputationNode {
    std::string static_content_specification_id;
    std::string synth_specification_id;
    std::vector<SyntheticNodeColumn> columns;
    std::string dependency;
    bool output_original_data_statistics = false;
    // Required in the JSON and not range-checked here; zero applies only to a default-built value.
    float epsilon = 0;
    bool enable_logs_on_error = false;
    bool enable_logs_on_success = false;
    friend bool operator==(const SyntheticDataComputationNode&,
                           const SyntheticDataComputationNode&) = default;
};

// All eight keys are required, so a record that lacks either logging flag fails to read.
constexpr auto describe(json::For<SyntheticDataComputationNode>) {
    using T = SyntheticDataComputationNode;
    return json::record<T>(
        "SyntheticDataComputationNode",
        json::required("staticContentSpecificationId", &T::static_content_specification_id),
        json::required("synthSpecificationId", &T::synth_specification_id),
        json::required("columns", &T::columns), json::required("dependency", &T::dependency),
        json::required("outputOriginalDataStatistics", &T::output_original_data_statistics),
        json::required("epsilon", &T::epsilon),
        json::required("enableLogsOnError", &T::enable_logs_on_error),
        json::required("enableLogsOnSuccess", &T::enable_logs_on_success));
}

}  // namespace vob::data_science::shared

// Read and written by every node model; compiled once, in shared/records/computations.cpp.
VOB_JSON_EXTERN(vob::data_science::shared::SyntheticDataComputationNode);
