#include <gtest/gtest.h>

#include "fixture.h"
#include "sim/node/builderror.h"

int main(int argc, char** argv)
{
    TestApp();
    ::testing::InitGoogleTest(&argc, argv);
    // A simulated drive put together wrongly fails the test that built it.
    sim::SetBuildErrorHandler([](const std::string& what) { ADD_FAILURE() << "simulated drive: " << what; });
    return RUN_ALL_TESTS();
}
