/*
 * Turns room records into what later compile steps read: participants keyed by user through
 * map_by_key, column validations and sink files one for one, container dependencies concatenated,
 * and synthetic-data columns filtered to the masked ones.
 */
#include "vob/data_science/shared/steps.hpp"

namespace vob::data_science::shared {

error::Result<ParticipantMap> build_participant_map(const std::vector<Participant>& participants) {
    // A repeated participant with equal contents is kept once; one that differs fails with the
    // text below, which names the user.
    return detail::map_by_key(
        participants, [](const Participant& participant) { return participant.user; },
        [](const std::string& user) {
            return "Participant '" + user + "' is listed more than once with different permissions";
        });
}

std::vector<models::validation_config::v0::ColumnValidationV0> collect_column_validations(
    const std::vector<shared::TableLeafNodeColumnV2>& columns) {
    std::vector<models::validation_config::v0::ColumnValidationV0> validations;
    validations.reserve(columns.size());
    for (const auto& column : columns) validations.push_back(column.validation);
    return validations;
}

std::vector<std::string> collect_container_dependency_ids(
    const std::vector<proto::compute_container::MountPoint>& mount_points,
    const std::vector<ResolvedTableMapping>& mappings) {
    std::vector<std::string> ids;
    ids.reserve(mount_points.size());
    for (const auto& mount_point : mount_points) ids.push_back(mount_point.dependency);
    // Further dependencies follow all mount point dependencies, so the reserve above covers only
    // the first part and the vector may grow past it.
    for (const auto& mapping : mappings) {
        ids.insert(ids.end(), mapping.further_dependencies.begin(), mapping.further_dependencies.end());
    }
    return ids;
}

std::vector<proto::synth_data::Column> construct_synth_data_columns(const std::vector<SyntheticNodeColumn>& columns) {
    std::vector<proto::synth_data::Column> masked;
    for (const auto& column : columns) {
        // Unmasked columns give no entry, so the result can be shorter than the input and keeps
        // each column's own index rather than its position.
        if (!column.should_mask_column) continue;
        // The data type and mask type are turned into their numeric proto values.
        masked.push_back({column.index,
                          proto::synth_data::SynthColumnFormat{primitive_type_number(column.data_format.data_type),
                                                               column.data_format.is_nullable},
                          proto::synth_data::SynthColumnMask{mask_type_number(column.mask_type)}});
    }
    return masked;
}

std::vector<proto::dataset_sink::SingleFile> collect_sink_single_files(const std::vector<std::string>& names) {
    std::vector<proto::dataset_sink::SingleFile> files;
    files.reserve(names.size());
    for (const auto& name : names) files.push_back({name, std::nullopt});
    return files;
}

}  // namespace vob::data_science::shared
