"""Stand-ins and helpers for running the validation pipeline scripts in a small enclave."""
