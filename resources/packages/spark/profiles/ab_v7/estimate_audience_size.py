"""Size estimates of requested audiences, from the size file of their user list."""

import json
import os

from . import utils
from .audience import AudiencesJson, requested_audience_in_audiences_json
from .error import MediaDcrError
from .logger import get_logger
from .rounding import round_audience_size
from .timing import timed, with_timer_report

logger = get_logger()


def _write_size(output_dir, size) -> None:
    text = json.dumps({"audience_size": size})
    logger.debug("Writing audience size to disk:\n" + text)
    utils.write_json(os.path.join(output_dir, "audience_size.json"), {"audience_size": size})


@with_timer_report
@timed("estimate_audience_size")
def estimate_audience_size(requested_audience, audience_user_list_metadata_path, audiences_json_path,
                           hide_absolute_values, require_is_published, output_dir="/output", timer_ref=None):
    logger.debug("Estimate audience size")
    if hide_absolute_values:
        _write_size(output_dir, None)
        return
    if require_is_published:
        audiences_json = AudiencesJson.from_file(audiences_json_path)
        if not requested_audience_in_audiences_json(requested_audience, audiences_json, True):
            raise MediaDcrError.from_safe(
                f"Requested audience '{requested_audience.target_ref}' does not match any existing audiences.")
    size = utils.read_json(audience_user_list_metadata_path)["size"]
    _write_size(output_dir, round_audience_size(size))
