// Data-science version 14: its compile and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v14/version.hpp"

DATA_SCIENCE_NUMBERED_NODE_MODEL_VERSION(, 14);
