"""The room settings "config.json" as the package sees them."""

import json
import logging
import os
from dataclasses import dataclass

from . import versions
from .error import MediaDcrError
from .logger import get_logger
from .model_quality import ModelEvaluationConfig

logger = get_logger()


@dataclass(frozen=True)
class Config:
    enable_debug_mode: bool
    enable_insights: bool
    enable_lookalike: bool
    enable_rulebased: bool
    enable_remarketing: bool
    enable_hide_absolute_audience_sizes: bool
    model_evaluation: ModelEvaluationConfig | None


def load_config(path: str) -> Config:
    if not os.path.exists(path):
        raise MediaDcrError.from_safe(f"Cannot load config from path '{path}' as it does not exist")
    with open(path) as source:
        document = json.load(source)
    evaluation = document.get("modelEvaluation")
    config = Config(
        enable_debug_mode=bool(document["enableDebugMode"]),
        enable_insights=bool(document["enableInsights"]),
        enable_lookalike=bool(document["enableLookalikeAudiences"]),
        enable_rulebased=bool(document["enableRuleBasedAudiences"]),
        enable_remarketing=bool(document["enableRemarketing"]),
        enable_hide_absolute_audience_sizes=bool(document["enableHideAbsoluteAudienceSizes"]),
        model_evaluation=ModelEvaluationConfig.with_stringified_types(
            evaluation.get("preScopeMerge", []), evaluation.get("postScopeMerge", [])) if evaluation else None,
    )
    if versions.LOG_LEVEL_FROM_CONFIG:
        logger.setLevel(logging.DEBUG if config.enable_debug_mode else logging.INFO)
    else:
        os.environ["QJ_ENABLE_DEBUG_MODE"] = "true" if config.enable_debug_mode else "false"
    logger.info("Config:\n" + json.dumps(document, indent=2))
    return config
