"""The publisher's attribute values with the filter operators allowed on them, for building
rule-based audiences."""

import os

from . import utils
from .audience import FilterOp
from .logger import get_logger
from .timing import timed, with_timer_report

logger = get_logger()
VALUE_TYPE_NUMERIC_RANGE = "NUMERIC_RANGE"
VALUE_TYPE_CATEGORICAL = "CATEGORICAL"
SINGLE_VALUE_FILTERS = [FilterOp.CONTAINS_ANY_OF, FilterOp.CONTAINS_NONE_OF, FilterOp.EMPTY, FilterOp.NOT_EMPTY]
LIST_FILTERS = [FilterOp.CONTAINS_ALL_OF, FilterOp.CONTAINS_ANY_OF, FilterOp.CONTAINS_NONE_OF, FilterOp.EMPTY,
                FilterOp.NOT_EMPTY]


def sorted_values(values) -> list:
    """Ascending, with a missing value (null) listed last."""
    return sorted(value for value in values if value is not None) + ([None] if None in values else [])


def _distinct(frame, column) -> list:
    return sorted_values([row[0] for row in frame.select(frame[column]).distinct().collect()])


@with_timer_report
@timed("get_data_attributes")
def get_data_attributes(ss, demographics_path, segments_path, output_dir="/output", temp_dir="/scratch",
                        timer_ref=None):
    attributes = {}
    if os.path.exists(demographics_path):
        demographics = ss.read.parquet(demographics_path)
        for column in demographics.columns:
            if column == "user_id":
                continue
            attributes[column] = {
                "values": _distinct(demographics, column),
                "value_type": VALUE_TYPE_NUMERIC_RANGE if column == "age" else VALUE_TYPE_CATEGORICAL,
                "filters": [op.value for op in SINGLE_VALUE_FILTERS],
            }
    else:
        logger.warning("Unable to get demographic attributes. Demographics not provided.")
    if os.path.exists(segments_path):
        segments = ss.read.parquet(segments_path)
        for column in segments.columns:
            if column == "user_id":
                continue
            attributes["segments" if column == "segment" else column] = {
                "values": _distinct(segments, column),
                "value_type": VALUE_TYPE_CATEGORICAL,
                "filters": [op.value for op in LIST_FILTERS],
            }
    else:
        logger.warning("Unable to get segment attributes. Segments not provided.")
    utils.write_json(os.path.join(output_dir, "attributes.json"), {"attributes": attributes})
