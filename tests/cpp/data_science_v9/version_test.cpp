/*
 * Checks at compile time that the version 9 and version 10 types both satisfy the Version concept.
 */
#include <gtest/gtest.h>

#include "vob/data_science/v10/version.hpp"
#include "vob/data_science/v9/version.hpp"

static_assert(vob::data_science::Version<vob::data_science::v9::Version>);
static_assert(vob::data_science::Version<vob::data_science::v10::Version>);
