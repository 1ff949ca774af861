"""Validates the mounted dataset with the qj_validation package."""

import json
import logging
import os
import tempfile

INPUT_DATA_PATH = "/input/input_data"
CONFIG_PATH = "/input/validation_config"
ARGS_PATH = "/input/args.json"
REPORT_PATH = "/output/validation-report.json"
TYPES_PATH = "/output/types"
OUTPUT_DATA_PATH = "/output/dataset.{suffix}"

logging.getLogger("qj_validation").setLevel(logging.INFO)

with open(ARGS_PATH) as file:
    args = json.load(file)
should_write_parquet = args["should_write_parquet"]
should_drop_invalid_rows = args["should_drop_invalid_rows"]
force_spark_validation = args["force_spark_validation"]
suffix = "parquet" if should_write_parquet else "csv"

os.environ["VALIDATION_N_CONCURRENT_THREADS"] = "30"
os.environ["VALIDATION_DATA_CHANNEL_SIZE"] = "60"
# Imported after the two settings above, since it may read them on import.
import qj_validation

with tempfile.TemporaryDirectory(dir="/scratch") as temp_dir:
    qj_validation.run(
        input_path=INPUT_DATA_PATH,
        config_path=CONFIG_PATH,
        types_path=TYPES_PATH,
        output_path=OUTPUT_DATA_PATH.format(suffix=suffix),
        report_path=REPORT_PATH,
        force_spark=force_spark_validation,
        drop_invalid_rows=should_drop_invalid_rows,
        temp_dir=temp_dir,
    )
