#include <gtest/gtest.h>

#include "fixture.h"

int main(int argc, char** argv)
{
    TestApp();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
