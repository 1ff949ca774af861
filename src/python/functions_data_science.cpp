// The module's data-science functions, first in registration order (functions.cpp lists the
// rest). They are apart because they alone need every data-science version.
#include "python/context.hpp"
#include "python/function.hpp"
#include "python/functions.hpp"
#include "python/results.hpp"
#include "vob/data_science/api.hpp"

namespace vob::python {
namespace {

namespace ds = vob::data_science;

using arg::ByteSequence;
using arg::ByteSequences;
using arg::Context;
using arg::TextView;
using ds::CommitCompileOutput;
using ds::DataRoomCompileOutput;

template <FixedString Name, class Kind>
using P = Param<Name, Kind>;

PyMethodDef table[] = {
    // Data-science rooms and commits. The module reads the caller's JSON itself, so a decode
    // failure shows the reader's error in its Debug form; writing JSON cannot fail.
    Function<"compile_data_science_commit", ret::Instance<CommitCompileOutput>,
             Then<At<0, Step<"Failed to decode input: ", &ds::read_commit>>,
                  Step<"Failed to compile: ", &ds::compile_commit>>,
             P<"input", TextView>, P<"context", Context>>::definition(),
    Function<"compile_data_science_data_room", ret::Instance<DataRoomCompileOutput>,
             Then<Step<"Failed to decode input: ", &ds::read_data_room>,
                  Step<"Failed to compile: ", &ds::compile_data_room>>,
             P<"input", TextView>>::definition(),
    // Every version from the oldest to the latest is built, so a room that reads is upgraded.
    Function<"upgrade_data_science_data_room_to_latest", ret::Text,
             Then<Step<"Failed to decode input: ", &ds::read_data_room>,
                  Step<"Failed to decode input: ", &ds::upgrade_data_room_to_latest>,
                  Lookup<&ds::write_data_room>>,
             P<"input", TextView>>::definition(),
    Function<"verify_configuration_commit", ret::Text,
             Then<Step<"Failed to verify: ", &ds::verify_configuration_commit>, Lookup<&ds::write_commit>>,
             P<"low_level", ByteSequence>, P<"high_level", ByteSequence>, P<"context", Context>>::definition(),
    Function<"verify_data_room", ret::Text,
             Then<Step<"Failed to verify: ", &ds::verify_data_room>, Lookup<&ds::write_data_room>>,
             P<"low_level_data_room", ByteSequence>, P<"low_level_commits", ByteSequences>,
             P<"high_level", ByteSequence>>::definition(),
};

}  // namespace

std::span<PyMethodDef> data_science_function_definitions() { return table; }

}  // namespace vob::python
