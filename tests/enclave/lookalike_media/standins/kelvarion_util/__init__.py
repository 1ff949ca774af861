"""Stand-in for the platform's utility package of the Python worker's image: only the safe-error
part that the lookalike enclave scripts and package use."""
