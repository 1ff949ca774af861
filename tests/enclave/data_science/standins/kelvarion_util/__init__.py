"""Stand-in for the maker's utility package of the Python worker's image: the safe-error context
and the table-directory reader and writer that the data-science enclave scripts use."""
