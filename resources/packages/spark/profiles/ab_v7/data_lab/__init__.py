"""The publisher's dataset statistics of a data lab (see `statistics`): `Config.load` reads the
lab's "datalab_config.json", `compute_statistics` returns the statistics document, reporting
datasets without users first, and leaves "timer_report.csv" in its output directory."""

from ..timing import timed, with_timer_report
from .statistics import LAYOUT_SINCE_V11, Config

__all__ = ["Config", "compute_statistics"]


@with_timer_report
@timed("compute_statistics")
def compute_statistics(output_dir, ss, config: Config, timer_ref=None) -> dict:
    from . import statistics

    return statistics.statistics(ss, config, LAYOUT_SINCE_V11, timer_ref.nested)
