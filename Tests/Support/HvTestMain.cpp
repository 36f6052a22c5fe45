// Entry point of every test executable. "--backend=d3d9ex", "--backend=d3d9" or
// "--backend=soft" makes the library start on Direct3D 9Ex, plain Direct3D 9 or
// the software renderer instead of Direct3D 11; it is read before GoogleTest
// registers the parameterised cases, whose back-ends follow it.
#include <gtest/gtest.h>

#include <cstring>

#include "HvTestLibrary.h"

namespace HarvoTest {

TEST_BACKEND TestBackend = BACKEND_D3D11;

} // namespace HarvoTest

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--backend=d3d9ex") == 0) HarvoTest::TestBackend = HarvoTest::BACKEND_D3D9EX;
        if (std::strcmp(argv[i], "--backend=d3d9") == 0) HarvoTest::TestBackend = HarvoTest::BACKEND_D3D9;
        if (std::strcmp(argv[i], "--backend=soft") == 0) HarvoTest::TestBackend = HarvoTest::BACKEND_SOFT;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
