#include <gtest/gtest.h>

#include "bios/biosrom.h"

TEST(BiosRom, ImagesHaveTheirSizes)
{
    EXPECT_EQ(biosfd80_size, BIOSFD80_SIZE);
    EXPECT_EQ(nosyscode_size, NOSYSCODE_SIZE);
    EXPECT_EQ(itfrom_size, ITFROM_SIZE);
}
