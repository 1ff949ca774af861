// Data-science version 12: its compile, its upgrade and its records' JSON, compiled here and nowhere else.
#include "vob/data_science/v12/version.hpp"

DATA_SCIENCE_NUMBERED_NODE_MODEL_VERSION(, 12);
DATA_SCIENCE_NODE_MODEL_RENAMING_UPGRADE(, 12);
