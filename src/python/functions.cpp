// The module's 37 functions, in registration order: the data-science ones first
// (functions_data_science.cpp), then the table below. Each entry names the function, its result
// kind, its body (the failing steps with their prefixes and the core operation each calls) and
// its parameters with their kinds; the generic machinery does the rest.
#include "python/functions.hpp"

#include <iterator>
#include <vector>

#include "python/function.hpp"
#include "python/results.hpp"
#include "vob/ab_media/api.hpp"
#include "vob/data_lab/api.hpp"
#include "vob/data_lab/nodes.hpp"
#include "vob/lookalike_media/api.hpp"
#include "vob/media_insights/api.hpp"

namespace vob::python {
namespace {

namespace mi = vob::media_insights;
namespace lm = vob::lookalike_media;
namespace ab = vob::ab_media;
namespace dl = vob::data_lab;

using arg::ByteString;
using arg::Node;
using arg::TextView;
using arg::Texts;

// Each P<name, kind> entry becomes one parameter: its name is used for keyword binding, for naming
// the argument when conversion fails, and in the signature text, while the kind's convert() turns
// the Python object into the value the body takes. Parameters are listed in positional order, so
// an entry's P list gives both the call order and the text signature, e.g. "(input, flags)".
template <FixedString Name, class Kind>
using P = Param<Name, Kind>;

// A function with one failing step: the core operation, whose error follows the prefix.
template <FixedString Name, class Result, FixedString Prefix, auto Core, class... Params>
using Simple = Function<Name, Result, Step<Prefix, Core>, Params...>;

// Each entry is a Function built at compile time from its template arguments. For example, the
// first one expands to Function<"compile_data_lab_serialized", ret::Bytes, Step<"Failed to compile
// DataLab: ", core>, P<"input", TextView>>, whose documentation is
// "compile_data_lab_serialized(input)\n--\n\n". When the core returns an error, the OSError text
// is that prefix followed by the error's display(). The name and documentation pointers refer to
// static constexpr arrays, so they stay valid for the whole process. The table holds 32 entries,
// which with the five data-science ones make the module's 37.
PyMethodDef table[] = {
    // Data labs, lookalike-media and media-insights rooms.
    Simple<"compile_data_lab_serialized", ret::Bytes,
           "Failed to compile DataLab: ", &dl::Rooms::compile_serialized,
           P<"input", TextView>>::definition(),
    Function<"get_data_lab_node_id", ret::Text,
             Lookup<&dl::get_data_lab_node_id>,
             P<"input", Node>, P<"flags", Texts>>::definition(),
    Simple<"create_data_lab_serialized", ret::Text,
           "Failed to create DataLab: ", &dl::Rooms::create_serialized,
           P<"input", TextView>>::definition(),
    Simple<"get_data_lab_features_serialized", ret::Texts,
           "Failed to get features for DataLab: ", &dl::Rooms::get_features_serialized,
           P<"input", TextView>>::definition(),
    Simple<"is_data_lab_compatible_with_lookalike_media_dcr_serialized", ret::Bool,
           "Failed to perform compatibility check: ",
           &dl::is_data_lab_compatible_with_lookalike_media_dcr_serialized,
           P<"serialized_data_lab", TextView>, P<"serialized_lm_dcr", TextView>>::definition(),
    Simple<"compile_lookalike_media_data_room_serialized", ret::Bytes,
           "Failed to compile LAL DCR: ", &lm::Rooms::compile_sized,
           P<"input", TextView>>::definition(),
    Simple<"create_lookalike_media_data_room_serialized", ret::Text,
           "Failed to create LAL DCR: ", &lm::Rooms::create_serialized,
           P<"input", TextView>>::definition(),
    Simple<"get_lookalike_media_data_room_features_serialized", ret::Texts,
           "Failed to get features for LMDCR: ", &lm::Rooms::get_features_serialized,
           P<"input", TextView>>::definition(),
    Simple<"update_data_lab_enclave_specifications_serialized", ret::Text,
           "Failed to update DataLab: ", &dl::update_enclave_specifications_serialized,
           P<"data_lab", TextView>, P<"driver_spec", TextView>, P<"python_spec", TextView>,
           P<"root_certificate_pem", TextView>>::definition(),
    Simple<"get_lookalike_media_data_room_consumed_datasets_serialized", ret::Text,
           "Failed to get consumed datasets for LMDCR: ",
           &lm::get_consumed_datasets_serialized,
           P<"lm_dcr_serialized", TextView>>::definition(),
    Function<"get_lookalike_media_node_names_from_data_lab_data_type", ret::Text,
             Lookup<&dl::get_lookalike_media_node_names_from_data_lab_data_type>,
             P<"input", TextView>>::definition(),
    Simple<"compile_lookalike_media_request_serialized", ret::Bytes,
           "Failed to compile LMDCR request: ", &lm::Requests::compile_serialized,
           P<"input", TextView>, P<"user_auth_serialized", ByteString>>::definition(),
    Simple<"decompile_lookalike_media_response_serialized", ret::Text,
           "Failed to decompile LMDCR response: ", &lm::Requests::decompile_serialized,
           P<"input", TextView>, P<"gcg_response_serialized", ByteString>>::definition(),
    Simple<"compile_media_insights_dcr_serialized", ret::Bytes,
           "Failed to compile Media Insights DCR: ", &mi::Rooms::compile_sized,
           P<"input", TextView>>::definition(),
    Simple<"create_media_insights_dcr_serialized", ret::Text,
           "Failed to create Media Insights DCR: ", &mi::Rooms::create_serialized,
           P<"input", TextView>>::definition(),
    Simple<"is_data_lab_compatible_with_media_insights_dcr_serialized", ret::Bool,
           "Failed to perform compatibility check: ",
           &dl::is_data_lab_compatible_with_media_insights_dcr_serialized,
           P<"serialized_data_lab", TextView>, P<"serialized_mi_dcr", TextView>>::definition(),
    Simple<"get_media_insights_dcr_features_serialized", ret::Texts,
           "Failed to get features for MIDCR: ", &mi::Rooms::get_features_serialized,
           P<"input", TextView>>::definition(),
    Simple<"compile_media_insights_request_serialized", ret::Bytes,
           "Failed to compile MIDCR request: ", &mi::Requests::compile_serialized,
           P<"input", TextView>, P<"user_auth_serialized", ByteString>>::definition(),
    Simple<"decompile_media_insights_response_serialized", ret::Text,
           "Failed to decompile MIDCR response: ", &mi::Requests::decompile_serialized,
           P<"input", TextView>, P<"gcg_response_serialized", ByteString>>::definition(),
    Function<"upgrade_media_insights_dcr_to_latest", ret::Text,
             Then<Step<"Failed to decode input: ", &mi::Rooms::read_for_upgrade>,
                  Step<"Failed to upgrade Media Insights DCR: ", &mi::convert_any_to_latest>,
                  Lookup<&mi::write>>,
             P<"input", TextView>>::definition(),
    Simple<"get_media_insights_data_room_requirements_serialized", ret::Text,
           "Failed to get requirements for MIDCR: ", &mi::Rooms::get_requirements_serialized,
           P<"input", TextView>>::definition(),

    // RA-vazev rooms.
    Simple<"compile_ab_media_dcr_serialized", ret::Bytes,
           "Failed to compile Duveradu Duziruz DCR: ", &ab::Rooms::compile_sized,
           P<"input", TextView>>::definition(),
    Simple<"create_ab_media_dcr_serialized", ret::Text,
           "Failed to create Duveradu Duziruz DCR: ", &ab::Rooms::create_serialized,
           P<"input", TextView>>::definition(),
    Simple<"is_data_lab_compatible_with_ab_media_dcr_serialized", ret::Bool,
           "Failed to perform compatibility check: ",
           &dl::is_data_lab_compatible_with_ab_media_dcr_serialized,
           P<"serialized_data_lab", TextView>, P<"serialized_ab_media_dcr", TextView>>::definition(),
    Simple<"get_ab_media_dcr_features_serialized", ret::Texts,
           "Failed to get features for Duveradu Duziruz DCR: ", &ab::Rooms::get_features_serialized,
           P<"input", TextView>>::definition(),
    Simple<"compile_ab_media_request_serialized", ret::Bytes,
           "Failed to compile Duveradu Duziruz request: ", &ab::Requests::compile_serialized,
           P<"input", TextView>, P<"user_auth_serialized", ByteString>>::definition(),
    Simple<"decompile_ab_media_response_serialized", ret::Text,
           "Failed to decompile Duveradu Duziruz response: ", &ab::Requests::decompile_serialized,
           P<"input", TextView>, P<"gcg_response_serialized", ByteString>>::definition(),
    Function<"upgrade_ab_media_dcr_to_latest", ret::Text,
             Then<Step<"Failed to decode input: ", &ab::Rooms::read_for_upgrade>,
                  Step<"Failed to upgrade Duveradu Duziruz DCR: ", &ab::convert_any_to_latest>,
                  Lookup<&ab::write>>,
             P<"input", TextView>>::definition(),
    Simple<"get_ab_media_data_room_requirements_serialized", ret::Text,
           "Failed to get requirements for Duveradu Duziruz DCR: ", &ab::Rooms::get_requirements_serialized,
           P<"input", TextView>>::definition(),

    // RA-vazev audiences: the texts are read first, and an unreadable one fails the call with
    // one fixed text, without prefix.
    Function<"get_parameter_payloads", ret::Text,
             Then<At<1, Whole<"Failed to convert audience", &ab::audience::read_audiences>>,
                  Step<"Failed to get parameter payloads: ", &ab::audience::get_parameter_payloads_serialized>>,
             P<"target_ref", TextView>, P<"audiences", Texts>>::definition(),
    Function<"does_audience_depend_on_lookalike_audience", ret::Bool,
             Then<At<1, Whole<"Failed to convert audience", &ab::audience::read_audiences>>,
                  Step<"Failed to determine if audience depends on lookalike audience for Duveradu Duziruz DCR: ",
                       &ab::audience::does_audience_depend_on_lookalike_audience>>,
             P<"target_ref", TextView>, P<"audiences", Texts>>::definition(),
    Function<"get_audience_dependencies", ret::Texts,
             Then<At<1, Whole<"Failed to convert audience", &ab::audience::read_audiences>>,
                  Step<"Failed to get audience dependencies: ", &ab::audience::get_audience_dependency_ids>>,
             P<"target_ref", TextView>, P<"audiences", Texts>>::definition(),
};

}  // namespace

// Every call returns a view of the same vector. The caller in module.cpp passes &method to
// PyCFunction_NewEx for each element, so the vector must never grow or shrink after it is built. A
// reallocation would leave dangling definition pointers in the already created function objects.
// The function-local static is initialised once even when two threads make the first call at the
// same moment.
std::span<PyMethodDef> function_definitions() {
    // Built on the first call, after every table is initialised, and never changed: the
    // interpreter keeps pointers to the definitions.
    static std::vector<PyMethodDef> all = [] {
        // This is a view of the five-entry table in functions_data_science.cpp. It is read here,
        // inside the first call, rather than during static initialisation, so the order in which
        // the two translation units are initialised does not matter.
        std::span<PyMethodDef> data_science = data_science_function_definitions();
        // The data-science definitions are copied in first, so they lead both registration and
        // __all__. The copied structs still point at the same static name and documentation
        // arrays, so nothing they refer to is duplicated or can go out of scope.
        std::vector<PyMethodDef> definitions(data_science.begin(), data_science.end());
        // This file's 32 entries are appended after them, in table order, giving 37 definitions.
        // That order is the one fill_module walks and the one in which names are appended to
        // __all__.
        definitions.insert(definitions.end(), std::begin(table), std::end(table));
        // The vector is moved into the static, and it is not changed after this point.
        return definitions;
    }();
    // The span is formed over the static vector's storage, which lives until the process exits. It
    // therefore stays valid across interpreters that take the module one after another.
    return all;
}

}  // namespace vob::python
