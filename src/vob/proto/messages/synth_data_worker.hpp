// Configuration of the synthetic-data generator: the configuration file of synthetic-data nodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vob/proto/describe.hpp"

namespace vob::proto::synth_data {

// `primitive_type` is described as a plain int32, not an enumeration, so any number is kept as
// given.
struct SynthColumnFormat {
    std::int32_t primitive_type = 0;  // 0 integer, 1 text, 2 floating point
    bool nullable = false;
    friend bool operator==(const SynthColumnFormat&, const SynthColumnFormat&) = default;
};

// A single int32 field, as unchecked as `primitive_type`.
struct SynthColumnMask {
    std::int32_t mask_type = 0;  // the number of the mask kind
    friend bool operator==(const SynthColumnMask&, const SynthColumnMask&) = default;
};

// `index` is int32 field 1; format and mask are optional messages, fields 2 and 3, either of which
// may be absent.
struct Column {
    std::int32_t index = 0;
    std::optional<SynthColumnFormat> format{};
    std::optional<SynthColumnMask> mask{};
    friend bool operator==(const Column&, const Column&) = default;
};

// Columns are repeated field 1, the statistics switch is boolean field 2 and epsilon is float32
// field 3, with a default of 0.0f.
struct SynthDataWorkerConfiguration {
    std::vector<Column> columns{};
    bool output_original_data_statistics = false;
    float epsilon = 0.0f;
    friend bool operator==(const SynthDataWorkerConfiguration&, const SynthDataWorkerConfiguration&) = default;
};

// Length-delimited.
std::string encode_synth_data_worker_configuration(const SynthDataWorkerConfiguration& configuration);

}  // namespace vob::proto::synth_data

namespace vob::proto {

template <> struct Describe<synth_data::SynthColumnFormat> {
    using M = synth_data::SynthColumnFormat;
    static constexpr std::string_view name = "SynthColumnFormat";
    static constexpr auto fields = field_list(
        int32(1, "primitive_type", &M::primitive_type),
        boolean(2, "nullable", &M::nullable));
};

template <> struct Describe<synth_data::SynthColumnMask> {
    using M = synth_data::SynthColumnMask;
    static constexpr std::string_view name = "SynthColumnMask";
    static constexpr auto fields = field_list(int32(1, "mask_type", &M::mask_type));
};

template <> struct Describe<synth_data::Column> {
    using M = synth_data::Column;
    static constexpr std::string_view name = "Column";
    static constexpr auto fields = field_list(
        int32(1, "index", &M::index),
        message(2, "format", &M::format),
        message(3, "mask", &M::mask));
};

template <> struct Describe<synth_data::SynthDataWorkerConfiguration> {
    using M = synth_data::SynthDataWorkerConfiguration;
    static constexpr std::string_view name = "SynthDataWorkerConfiguration";
    static constexpr auto fields = field_list(
        repeated(1, "columns", &M::columns),
        boolean(2, "output_original_data_statistics", &M::output_original_data_statistics),
        float32(3, "epsilon", &M::epsilon));
};

}  // namespace vob::proto
