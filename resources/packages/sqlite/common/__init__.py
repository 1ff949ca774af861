"""The enclave package of lookalike-media rooms: ingestion of the room's datasets into SQLite,
relevant users and overlap, overlap and segment insights, the lookalike model, activated
audiences, audience sizes and the model-quality report."""

import json
import os

from . import insights_pandas, overlap, timing
from .db import *  # noqa: F401,F403
from .error import MediaDcrError
from .ingest import *  # noqa: F401,F403
from .ingest import ingest_audiences, ingest_demographics, ingest_embeddings, ingest_matching, ingest_segments
from .insights import compute_data_insights, prepare_advertiser_data, prepare_advertiser_data_for_created_audiences
from .logger import DEBUG_MODE_VARIABLE, configure_logger, get_logger
from .model_quality import ModelEvaluationConfig, ModelEvaluationType
from .overlap import compute_overlap
from .relevant_users import compute_relevant_users
from .score_users import (compute_audience_sizes, create_activated_audiences, prepare_training_data,
                          retrieve_model_quality_report, score_users)

from .sql import COUNT_BLUR

if COUNT_BLUR == "noise":
    from .insights import generate_seed  # noqa: F401


def init_from_config(config):
    """Sets debug mode from "enableDebugMode" (true, or the text "true") for this process and its
    children, configures the logger and logs the configuration."""
    debug = config.get("enableDebugMode") in (True, "true")
    os.environ[DEBUG_MODE_VARIABLE] = "true" if debug else "false"
    configure_logger().info("Config:\n" + json.dumps(config, indent=2))


def init_from_path(path):
    with open(path) as source:
        init_from_config(json.load(source))
