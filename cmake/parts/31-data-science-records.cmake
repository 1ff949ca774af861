# The JSON records of the data-science nodes, leaves, sinks, participants and enclave
# specifications that every data-science version reuses.
vob_test(data_science_records DEPENDS data_science)
