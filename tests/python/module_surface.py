"""What callers see of the module: the function table with argument kinds and error prefixes.

Shared by the test_module*.py files; written from the module's documented interface, not from
its source.
"""

TEXT, BYTE_STRING, BYTE_SEQUENCE, BYTE_SEQUENCES, TEXTS, NODE, CONTEXT = (
    "text", "byte string", "byte sequence", "list of byte sequences", "list of texts",
    "DataLabNode", "PyCommitCompileContext")

CLASSES = [
    "PyCommitCompileContext",
    "DataScienceCommitCompileOutput",
    "DataScienceDataRoomCompileOutput",
    "DataLabNode",
]

# (name, [(argument, kind)], prefixes in the order the steps can fail). Prefixes are empty for the
# two lookups, which cannot fail.
FUNCTIONS = [
    ("compile_data_science_commit", [("input", TEXT), ("context", CONTEXT)],
     ["Failed to decode input: ", "Failed to compile: "]),
    ("compile_data_science_data_room", [("input", TEXT)],
     ["Failed to decode input: ", "Failed to compile: "]),
    ("upgrade_data_science_data_room_to_latest", [("input", TEXT)],
     ["Failed to decode input: ", "Failed to encode result: "]),
    ("verify_configuration_commit",
     [("low_level", BYTE_SEQUENCE), ("high_level", BYTE_SEQUENCE), ("context", CONTEXT)],
     ["Failed to verify: ", "Failed to encode result: "]),
    ("verify_data_room",
     [("low_level_data_room", BYTE_SEQUENCE), ("low_level_commits", BYTE_SEQUENCES),
      ("high_level", BYTE_SEQUENCE)],
     ["Failed to verify: ", "Failed to encode result: "]),
    ("compile_data_lab_serialized", [("input", TEXT)], ["Failed to compile DataLab: "]),
    ("get_data_lab_node_id", [("input", NODE), ("flags", TEXTS)], []),
    ("create_data_lab_serialized", [("input", TEXT)], ["Failed to create DataLab: "]),
    ("get_data_lab_features_serialized", [("input", TEXT)], ["Failed to get features for DataLab: "]),
    ("is_data_lab_compatible_with_lookalike_media_dcr_serialized",
     [("serialized_data_lab", TEXT), ("serialized_lm_dcr", TEXT)],
     ["Failed to perform compatibility check: "]),
    ("compile_lookalike_media_data_room_serialized", [("input", TEXT)], ["Failed to compile LAL DCR: "]),
    ("create_lookalike_media_data_room_serialized", [("input", TEXT)], ["Failed to create LAL DCR: "]),
    ("get_lookalike_media_data_room_features_serialized", [("input", TEXT)],
     ["Failed to get features for LMDCR: "]),
    ("update_data_lab_enclave_specifications_serialized",
     [("data_lab", TEXT), ("driver_spec", TEXT), ("python_spec", TEXT), ("root_certificate_pem", TEXT)],
     ["Failed to update DataLab: "]),
    ("get_lookalike_media_data_room_consumed_datasets_serialized", [("lm_dcr_serialized", TEXT)],
     ["Failed to get consumed datasets for LMDCR: "]),
    ("get_lookalike_media_node_names_from_data_lab_data_type", [("input", TEXT)], []),
    ("compile_lookalike_media_request_serialized", [("input", TEXT), ("user_auth_serialized", BYTE_STRING)],
     ["Failed to compile LMDCR request: "]),
    ("decompile_lookalike_media_response_serialized",
     [("input", TEXT), ("gcg_response_serialized", BYTE_STRING)],
     ["Failed to decompile LMDCR response: "]),
    ("compile_media_insights_dcr_serialized", [("input", TEXT)], ["Failed to compile Media Insights DCR: "]),
    ("create_media_insights_dcr_serialized", [("input", TEXT)], ["Failed to create Media Insights DCR: "]),
    ("is_data_lab_compatible_with_media_insights_dcr_serialized",
     [("serialized_data_lab", TEXT), ("serialized_mi_dcr", TEXT)],
     ["Failed to perform compatibility check: "]),
    ("get_media_insights_dcr_features_serialized", [("input", TEXT)], ["Failed to get features for MIDCR: "]),
    ("compile_media_insights_request_serialized", [("input", TEXT), ("user_auth_serialized", BYTE_STRING)],
     ["Failed to compile MIDCR request: "]),
    ("decompile_media_insights_response_serialized",
     [("input", TEXT), ("gcg_response_serialized", BYTE_STRING)],
     ["Failed to decompile MIDCR response: "]),
    ("upgrade_media_insights_dcr_to_latest", [("input", TEXT)],
     ["Failed to decode input: ", "Failed to upgrade Media Insights DCR: ",
      "Failed to encode Media Insights DCR: "]),
    ("get_media_insights_data_room_requirements_serialized", [("input", TEXT)],
     ["Failed to get requirements for MIDCR: "]),
    ("compile_ab_media_dcr_serialized", [("input", TEXT)], ["Failed to compile Duveradu Duziruz DCR: "]),
    ("create_ab_media_dcr_serialized", [("input", TEXT)], ["Failed to create Duveradu Duziruz DCR: "]),
    ("is_data_lab_compatible_with_ab_media_dcr_serialized",
     [("serialized_data_lab", TEXT), ("serialized_ab_media_dcr", TEXT)],
     ["Failed to perform compatibility check: "]),
    ("get_ab_media_dcr_features_serialized", [("input", TEXT)],
     ["Failed to get features for Duveradu Duziruz DCR: "]),
    ("compile_ab_media_request_serialized", [("input", TEXT), ("user_auth_serialized", BYTE_STRING)],
     ["Failed to compile Duveradu Duziruz request: "]),
    ("decompile_ab_media_response_serialized", [("input", TEXT), ("gcg_response_serialized", BYTE_STRING)],
     ["Failed to decompile Duveradu Duziruz response: "]),
    ("upgrade_ab_media_dcr_to_latest", [("input", TEXT)],
     ["Failed to decode input: ", "Failed to upgrade Duveradu Duziruz DCR: ",
      "Failed to encode Duveradu Duziruz DCR: "]),
    ("get_ab_media_data_room_requirements_serialized", [("input", TEXT)],
     ["Failed to get requirements for Duveradu Duziruz DCR: "]),
    ("get_parameter_payloads", [("target_ref", TEXT), ("audiences", TEXTS)],
     ["Failed to convert audience", "Failed to get parameter payloads: ",
      "Failed to serialize parameter payloads"]),
    ("does_audience_depend_on_lookalike_audience", [("target_ref", TEXT), ("audiences", TEXTS)],
     ["Failed to convert audience",
      "Failed to determine if audience depends on lookalike audience for Duveradu Duziruz DCR: "]),
    ("get_audience_dependencies", [("target_ref", TEXT), ("audiences", TEXTS)],
     ["Failed to convert audience", "Failed to get audience dependencies: "]),
]


def plain_value(module, kind):
    """An object of each kind that converts, where the module can give one out."""
    return {
        TEXT: "",
        BYTE_STRING: b"",
        BYTE_SEQUENCE: b"",
        BYTE_SEQUENCES: [],
        TEXTS: [],
        NODE: module.DataLabNode.Users,
    }.get(kind)


def callable_functions():
    """The functions whose arguments can all be made from Python today: no commit compile
    context can be had before a data-science room compiles."""
    return [entry for entry in FUNCTIONS if all(kind != CONTEXT for _, kind in entry[1])]
