"""The publisher's dataset statistics of a data lab (see `statistics`): `Config.load` reads the
lab's "datalab_config.json", `compute_statistics` returns the statistics document and leaves
"timer_report.csv" in its output directory."""

from ..timing import step, timed
from .statistics import LAYOUT, Config

__all__ = ["Config", "compute_statistics"]


@timed("compute_statistics")
def compute_statistics(output_dir, ss, config: Config) -> dict:
    from . import statistics

    return statistics.statistics(ss, config, LAYOUT, step)
