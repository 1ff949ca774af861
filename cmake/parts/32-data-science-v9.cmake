# The version 9 node model and node compiler, reused by every data-science version from 9 on, and
# the version 9 and 10 rooms and commits.
vob_test(data_science_v9 DEPENDS data_science)
