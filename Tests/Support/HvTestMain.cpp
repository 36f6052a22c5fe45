// Entry point of every test executable. "--backend=d3d9ex", "--backend=d3d9" or
// "--backend=soft" makes the library start on Direct3D 9Ex, plain Direct3D 9 or
// the software renderer instead of Direct3D 11; it is read before GoogleTest
// registers the parameterised cases, whose back-ends follow it, as is
// "--d3d9-apart" (HvTestLibrary.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HvTestIsolated.h"
#include "HvTestLibrary.h"

namespace Harvo {

// Threads the library gave up to a platform component and that still run
// (HvMemory.h, out of the reach of the header test, which builds this main too).
int Memory_GetPlatformHolds();

} // namespace Harvo

namespace HarvoTest {

TEST_BACKEND TestBackend = BACKEND_D3D11;
bool D3D9RunsApart = false;
std::string IsolatedResultFile;

} // namespace HarvoTest

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--backend=d3d9ex") == 0) HarvoTest::TestBackend = HarvoTest::BACKEND_D3D9EX;
        if (std::strcmp(argv[i], "--backend=d3d9") == 0) HarvoTest::TestBackend = HarvoTest::BACKEND_D3D9;
        if (std::strcmp(argv[i], "--backend=soft") == 0) HarvoTest::TestBackend = HarvoTest::BACKEND_SOFT;
        if (std::strcmp(argv[i], "--d3d9-apart") == 0) HarvoTest::D3D9RunsApart = true;
        if (std::strncmp(argv[i], "--hv-isolated=", 14) == 0) HarvoTest::IsolatedResultFile = argv[i] + 14;
    }
    // tools/wine-run.sh names a file for the result: Wine's server may kill a
    // program whose exit is slow on a busy machine after main has returned, and
    // the file keeps the result that kill would lose. "stuck" after it says a
    // thread the library gave up to a Wine component (a movie build its parser
    // left waiting for ever) still runs, which the process's exit may crash.
    // Programs the tests start themselves do not inherit it; the child of an
    // isolated case (HvTestIsolated.h) writes its result to the file it was given.
    const char* resultEnv = std::getenv("HV_TEST_RESULT_FILE");
    std::string resultFile = resultEnv ? resultEnv : "";
    if (!HarvoTest::IsolatedResultFile.empty()) resultFile = HarvoTest::IsolatedResultFile;
    _putenv("HV_TEST_RESULT_FILE=");
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    if (!resultFile.empty()) {
        if (FILE* file = std::fopen(resultFile.c_str(), "w")) {
            std::fprintf(file, Harvo::Memory_GetPlatformHolds() != 0 ? "%d stuck\n" : "%d\n", result);
            std::fclose(file);
        }
    }
    return result;
}
