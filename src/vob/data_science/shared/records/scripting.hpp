// The payload of a `scripting` node of versions 4 to 8 (a Python or R script run in a container)
// and Script, the named text file that scripting nodes of every version place into the room.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vob/json/json.hpp"
#include "vob/version_frame/json_instances.hpp"

namespace vob::data_science::shared {

// A named text file placed byte for byte into a static-content node.
struct Script {
    std::string name;
    std::string content;
    friend bool operator==(const Script&, const Script&) = default;
};

constexpr auto describe(json::For<Script>) {
    return json::record<Script>("Script", json::required("name", &Script::name),
                                json::required("content", &Script::content));
}

// The interpreter: "python" starts python, "r" starts Rscript.
enum class ScriptingLanguage : std::uint8_t { Python, R };

constexpr auto describe(json::For<ScriptingLanguage>) {
    return json::enumeration("ScriptingLanguage", json::item(ScriptingLanguage::Python, "python"),
                             json::item(ScriptingLanguage::R, "r"));
}

struct ScriptingComputationNode {
    std::string static_content_specification_id;
    std::string scripting_specification_id;
    ScriptingLanguage scripting_language = ScriptingLanguage::Python;
    std::string output;  // carried and written back; results always go to "/output"
    Script main_script;
    std::vector<Script> additional_scripts;
    std::vector<std::string> dependencies;
    bool enable_logs_on_error = false;
    bool enable_logs_on_success = false;
    // Both passed unchanged to the container worker; the keys are left out when absent.
    std::optional<std::uint64_t> minimum_container_memory_size;
    std::optional<float> extra_chunk_cache_size_to_available_memory_ratio;
    friend bool operator==(const ScriptingComputationNode&, const ScriptingComputationNode&) = default;
};

constexpr auto describe(json::For<ScriptingComputationNode>) {
    using T = ScriptingComputationNode;
    return json::record<T>(
        "ScriptingComputationNode",
        json::required("staticContentSpecificationId", &T::static_content_specification_id),
        json::required("scriptingSpecificationId", &T::scripting_specification_id),
        json::required("scriptingLanguage", &T::scripting_language),
        json::required("output", &T::output), json::required("mainScript", &T::main_script),
        json::required("additionalScripts", &T::additional_scripts),
        json::required("dependencies", &T::dependencies),
        json::required("enableLogsOnError", &T::enable_logs_on_error),
        json::required("enableLogsOnSuccess", &T::enable_logs_on_success),
        json::optional_omitted("minimumContainerMemorySize", &T::minimum_container_memory_size),
        json::optional_omitted("extraChunkCacheSizeToAvailableMemoryRatio",
                               &T::extra_chunk_cache_size_to_available_memory_ratio));
}

}  // namespace vob::data_science::shared

// Read and written by the version 4 and 6 node models; compiled once, in shared/records/computations.cpp.
VOB_JSON_EXTERN(vob::data_science::shared::ScriptingComputationNode);
