# Codecs, digests and error values: GoogleTest tables of cases.
vob_test(base DEPENDS base)
