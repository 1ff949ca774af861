"""Gate of the validation pipeline: exits with 0 only when the report from
the validation node gives the outcome PASSED."""

import json
import sys

with open("/input/validation/validation-report.json") as file:
    document = json.load(file)

try:
    outcome = document["report"]["outcome"]
except (KeyError, TypeError):
    sys.exit("Cannot parse outcome of validation report")
if outcome != "PASSED":
    sys.exit("Validation failed")
