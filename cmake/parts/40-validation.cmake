# Dataset validation nodes of every generation, the Python environment nodes they and other
# compilers build on, and the standard dataset schemas of the media families.
vob_library(validation DEPENDS base json models proto resources)
vob_test(validation DEPENDS validation)
