"""The room's settings "lm_dcr_config.json" as the scripts of version-1 and version-2 rooms read
them. The package's behaviour that differs between room versions follows `VERSION`."""

import json
import os
from dataclasses import dataclass

from .error import MediaDcrError
from .logger import DEBUG_MODE_VARIABLE, get_logger
from .model_quality import ModelEvaluationConfig

VERSION = 2


@dataclass
class Config:
    enable_debug_mode: bool
    enable_insights: bool
    enable_retargeting: bool
    enable_lookalike: bool
    hide_absolute_values_from_insights: bool
    model_evaluation: ModelEvaluationConfig | None
    enable_exclusion_targeting: bool = False


def load_config(path):
    """Reads the settings (every switch required) and sets the debug-mode variable of the process."""
    if not os.path.exists(path):
        raise MediaDcrError.from_safe(f"Cannot load config from path '{path}' as it does not exist")
    with open(path) as source:
        document = json.load(source)
    get_logger().info("Config:\n" + json.dumps(document, indent=2))
    evaluation = document.get("modelEvaluation")
    config = Config(
        enable_debug_mode=bool(document["enableDebugMode"]),
        enable_insights=bool(document["enableInsights"]),
        enable_retargeting=bool(document["enableRetargeting"]),
        enable_lookalike=bool(document["enableLookalike"]),
        hide_absolute_values_from_insights=bool(document["hideAbsoluteValuesFromInsights"]),
        model_evaluation=None if evaluation is None else ModelEvaluationConfig.with_stringified_types(
            evaluation.get("preScopeMerge"), evaluation.get("postScopeMerge")),
    )
    os.environ[DEBUG_MODE_VARIABLE] = "true" if config.enable_debug_mode else "false"
    return config
