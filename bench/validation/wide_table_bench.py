"""Benchmark of the validation pipeline's Spark mode on wide tables (generation 7 unless --generation
says otherwise): its steps after the row validation, on 3 rows of n and of 4n text columns.

Run by hand (not part of the test command), with pyspark installed:

    python3 bench/validation/wide_table_bench.py [--columns 2500] [--generation 7]

For each width it writes the rows file as the script does (`write_rows` over a numbered copy),
then times in one local Spark session, the same for both widths:

    convert    `convert_rows_spark` (every column typed, the values that do not convert counted)
    keys       the uniqueness check on a one-column key (`key_frame_spark` + `find_duplicates_spark`)
    write      the Parquet output (`write_parquet_spark`)

and prints the 4n / n time ratio of each step: about 4 when the step grows linearly with the
number of columns (a plan step per column grows faster). Every tenth column is FLOAT, so that
the conversion and its failure counts are part of the work. On a machine shared with other work,
run it a few times and take the best figures.
"""

import argparse
import importlib.util
import os
import shutil
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "tests"))
from support import resources  # noqa: E402  (a derived script is written out to run)


def load_script(generation):
    path = resources.source(f"scripts/validation_pipeline/v{generation}/run_validation.py")
    spec = importlib.util.spec_from_file_location(f"run_validation_v{generation}", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def wide_input(directory, width):
    """3 rows of `width` columns: a key column whose first and last value repeat, then text
    columns with a FLOAT column every tenth."""
    config = {"columns": [{"name": "key", "formatType": "STRING"}] + [
        {"name": f"c{p}", "formatType": "FLOAT" if p % 10 == 0 else "STRING", "allowNull": True}
        for p in range(1, width)]}
    lines = []
    for row, key in enumerate(("a", "b", "a")):
        values = [f"{row}.5" if p % 10 == 0 else f"v{row}" for p in range(1, width)]
        lines.append(",".join([key] + values) + "\n")
    source = directory / "input.csv"
    source.write_text("".join(lines))
    return source, config


def time_steps(script, spark, directory, width):
    source, config = wide_input(directory, width)
    numbered, rows_path = directory / f"numbered-{width}.csv", directory / f"rows-{width}.parquet"
    script.add_line_numbers(str(source), str(numbered))
    script.write_rows(str(numbered), str(rows_path), width)
    rows = spark.read.parquet(str(rows_path))
    keys = [{"columns": [0]}]
    times = {}
    start = time.perf_counter()
    df, problems = script.convert_rows_spark(rows, config, list(range(width)))
    assert problems == [], problems
    times["convert"] = time.perf_counter() - start
    start = time.perf_counter()
    _, total = script.find_duplicates_spark(script.key_frame_spark(rows, config, keys), keys)
    assert total == 2, total
    times["keys"] = time.perf_counter() - start
    output = directory / f"dataset-{width}.parquet"
    script.SPARK_OUTPUT_PATH = str(directory / f"spark-out-{width}")
    start = time.perf_counter()
    script.write_parquet_spark(df, config, str(output))
    times["write"] = time.perf_counter() - start
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--columns", type=int, default=2500, help="the smaller width n")
    parser.add_argument("--generation", type=int, default=7, choices=(5, 6, 7))
    args = parser.parse_args()

    from pyspark.sql import SparkSession

    script = load_script(args.generation)
    spark = (SparkSession.builder.master("local[2]").appName("wide-table-bench")
             .config("spark.ui.enabled", "false").config("spark.sql.shuffle.partitions", "2")
             .config("spark.driver.memory", "2g")
             .getOrCreate())
    spark.sparkContext.setLogLevel("ERROR")
    script.configure_spark(spark)
    directory = Path(tempfile.mkdtemp(prefix="wide-table-bench-"))
    try:
        time_steps(script, spark, directory, 50)  # warms the session up
        figures = {width: time_steps(script, spark, directory, width)
                   for width in (args.columns, 4 * args.columns)}
    finally:
        spark.stop()
        shutil.rmtree(directory, ignore_errors=True)
    n, four_n = args.columns, 4 * args.columns
    print(f"{'step':<10}{f'{n} columns':>16}{f'{four_n} columns':>16}{'4n / n':>10}")
    for step in ("convert", "keys", "write"):
        small, large = figures[n][step], figures[four_n][step]
        print(f"{step:<10}{small:>15.2f}s{large:>15.2f}s{large / small:>10.2f}")
    return 0


if __name__ == "__main__":
    os.environ.setdefault("PYSPARK_PYTHON", sys.executable)
    sys.exit(main())
