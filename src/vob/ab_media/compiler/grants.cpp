/*
 * Turns grant rows and feature switches into the Grant lists of an RA-vazev room. grant_list
 * builds one list at a time from its GrantList value. Some lists copy a fixed row table only when
 * a feature is on. Others choose their nodes or roles from the features, the container node ids
 * and the version's ReportGrants. Each list ends up in execute-then-retrieve or table order.
 * permission maps each Right to its data-room permission, ignoring the node for rights that name
 * none.
 */
#include "vob/ab_media/compiler/grants.hpp"

#include "vob/validation/python_env.hpp"

namespace vob::ab_media::compiler {
namespace {

namespace dr = proto::data_room;
using enum Right;

// The validated datasets whose validation and log nodes G3 opens in debug mode.
constexpr std::array<std::string_view, 4> validated_leaves{"audiences", "matching", "segments", "demographics"};

// The validation environment that the datasets share, and the suffix of a validation report.
constexpr std::string_view validation_env_id = "__validation_python_env";
// A grant row counts as a report when its node ends with this suffix or equals the shared
// environment's report id.
constexpr std::string_view validation_report_suffix = "_validation_report";

// One grant per row, in table order, with the row's roles.
void append(std::vector<Grant>& out, std::span<const GrantRow> rows) {
    for (const GrantRow& row : rows) out.push_back({permission(row.right, row.node), row.roles});
}

// Execute and then Retrieve on each of `nodes`.
void execute_and_retrieve(std::vector<Grant>& out, std::initializer_list<std::string> nodes, RoleMask roles) {
    // Each node gets two grants, Execute then Retrieve, in the order the nodes are listed.
    for (const std::string& node : nodes) media::graph::execute_and_retrieve(out, node, roles);
}

}  // namespace

dr::Permission permission(Right right, std::string_view node) {
    switch (right) {
        case Execute: return media::graph::execute_compute(node);
        case Retrieve: return media::graph::retrieve_compute_result(node);
        case Leaf: return media::graph::leaf_crud(node);
        case RetrieveDataRoom: return {dr::RetrieveDataRoomPermission{}};
        case UpdateDataRoomStatus: return {dr::UpdateDataRoomStatusPermission{}};
        case RetrievePublishedDatasets: return {dr::RetrievePublishedDatasetsPermission{}};
        case RetrieveAuditLog: return {dr::RetrieveAuditLogPermission{}};
        case ExecuteDevelopment: return {dr::ExecuteDevelopmentComputePermission{}};
    }
    // Reached only for a value outside the enum; gives a default-constructed permission.
    return {};
}

std::vector<Grant> grant_list(GrantList list, const Features& features, std::span<const std::string> containers,
                              ReportGrants reports) {
    using namespace grant_rows;
    std::vector<Grant> out;
    switch (list) {
        case GrantList::G1:
            // Skipped for versions whose ReportGrants say the room has no environment report.
            if (!reports.room_environment) break;
            execute_and_retrieve(out, {validation::get_env_report_id(python_env_id)}, ALL_ROLES);
            break;
        case GrantList::G2:
            if (!features.enable_debug_mode()) break;
            // Four grants per container: Execute and Retrieve on both its log and its timer
            // report.
            out.reserve(containers.size() * 4);
            for (const std::string& node : containers) {
                execute_and_retrieve(out, {node + "_log", node + "_timer_report"}, PARTICIPANTS);
            }
            break;
        case GrantList::G3:
            // Debug mode alone is not enough; AudiencesOnly versions have no per-dataset
            // validation nodes to open.
            if (!features.enable_debug_mode() || reports.validation == ValidationGrants::AudiencesOnly) break;
            for (std::string_view leaf : validated_leaves) {
                execute_and_retrieve(out, {std::string(leaf) + "_validation", std::string(leaf) + "_validation_log"},
                                     PARTICIPANTS);
            }
            break;
        case GrantList::G4: {
            const std::string shared_report = validation::get_env_report_id(validation_env_id);
            // AudiencesOnly drops every report row, including the shared one.
            // PerDatasetEnvironments drops only the shared report and adds each dataset's
            // environment report after that dataset's Retrieve row.
            const bool per_dataset = reports.validation == ValidationGrants::PerDatasetEnvironments;
            const bool no_reports = reports.validation == ValidationGrants::AudiencesOnly;
            for (const GrantRow& row : g4) {
                const bool report = row.node == shared_report || row.node.ends_with(validation_report_suffix);
                if (no_reports && report) continue;
                if (per_dataset && row.node == shared_report) continue;
                out.push_back({permission(row.right, row.node), row.roles});
                if (per_dataset && row.right == Retrieve && row.node.ends_with(validation_report_suffix)) {
                    // Strips the suffix: "segments_validation_report" is 26 characters, minus the
                    // 18 of the suffix leaves "segments", so "segments_validation_env_report" is
                    // granted.
                    const std::string_view leaf = row.node.substr(0, row.node.size() - validation_report_suffix.size());
                    execute_and_retrieve(out, {std::string(leaf) + "_validation_env_report"}, row.roles);
                }
            }
            break;
        }
        case GrantList::G5:
            // The node is empty because this right names none. Publishers always get it, and
            // advertisers and agencies also get it when advertiser audience download is on.
            out.push_back({permission(ExecuteDevelopment, ""), features.enable_advertiser_audience_download() ? APG : P});
            break;
        case GrantList::G6: {
            // One owner for all of this list: data partners when that feature is on, otherwise
            // advertisers.
            const RoleMask owner = features.enable_data_partner() ? mask({DATA_PARTNER}) : A;
            // Never grants nothing here. DataPartner grants only with the feature on, while Always
            // grants regardless of it.
            if (reports.ingest_audiences_report == IngestReportGrant::Always ||
                (reports.ingest_audiences_report == IngestReportGrant::DataPartner && features.enable_data_partner())) {
                execute_and_retrieve(out, {"ingest_audiences_report"}, owner);
            }
            // The validation report and the leaf are granted to the owner whatever the ingest
            // setting.
            execute_and_retrieve(out, {"audiences_validation_report"}, owner);
            out.push_back({permission(Leaf, "audiences"), owner});
            break;
        }
        case GrantList::G7:
            if (features.enable_insights()) append(out, g7);
            break;
        case GrantList::G8:
            if (features.enable_lookalike_audiences()) append(out, g8);
            break;
        case GrantList::G9:
            // Unlike G7, G8 and G10, this condition goes through holds rather than a single
            // feature accessor.
            if (holds(When::LookalikeDownload, features)) append(out, g9);
            break;
        case GrantList::G10:
            if (features.enable_audiences()) append(out, g10);
            break;
        case GrantList::G11:
            if (holds(When::AudiencesDownload, features)) append(out, g11);
            break;
        case GrantList::G12: {
            if (!features.enable_model_performance_evaluation()) break;
            // In debug mode every role gets these three grants; otherwise only the service account
            // does.
            const RoleMask roles =
                features.enable_debug_mode() ? ALL_ROLES : mask({SERVICE_ACCOUNT});
            execute_and_retrieve(out, {"retrieve_model_quality_report"}, roles);
            out.push_back({permission(RetrieveDataRoom, ""), roles});
            out.push_back({permission(RetrievePublishedDatasets, ""), roles});
            break;
        }
    }
    return out;
}

}  // namespace vob::ab_media::compiler
