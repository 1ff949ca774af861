# The data-science core: envelopes, dispatch, upgrade chaining, commit contexts and history pins,
# and the building steps every data-science version shares.
vob_test(data_science DEPENDS data_science)
