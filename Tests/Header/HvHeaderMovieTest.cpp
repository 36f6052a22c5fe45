// Movies as an application reaches them: the open settings, the controls on
// a graph that shows no movie, the size queries on data that is no movie and
// the player on a still image.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

namespace {

using namespace Harvo;

TEST(MovieHeader, SettingsControlsAndQueries)
{
    EXPECT_EQ(1, SetMovieAlphaInRightHalf(0));
    EXPECT_EQ(1, SetMovieKeepPlatformAlpha(0));
    EXPECT_EQ(1, SetMovieYuvGraphs(1));
    EXPECT_EQ(0, SetMovieUseMediaFoundation(1));
    std::vector<unsigned char> bmp = HarvoHeaderTest::MakeBmp(2, 2, {1, 2, 3, 4});
    std::wstring path = HarvoHeaderTest::Folder() + L"still.bmp";
    FILE* file = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    fwrite(bmp.data(), 1, bmp.size(), file);
    fclose(file);
    int graph = ReadGraphFromFileW(path.c_str());
    ASSERT_GE(graph, 0);
    // A still image shows no movie: every control answers 0 and changes nothing.
    EXPECT_EQ(0, PlayGraphMovie(graph, 1, 0));
    EXPECT_EQ(0, PauseGraphMovie(graph, 0));
    EXPECT_EQ(0, IsGraphMoviePlaying(graph));
    EXPECT_EQ(0, SeekGraphMovieTime(graph, 10));
    EXPECT_EQ(0, SeekGraphMovieFrame(graph, 1));
    EXPECT_EQ(0, GetGraphMovieTime(graph));
    EXPECT_EQ(0, GetGraphMovieFrame(graph));
    EXPECT_EQ(0, GetGraphMovieFrameCount(graph));
    EXPECT_EQ(0, GetGraphMovieFrameDuration(graph));
    EXPECT_EQ(0, AdvanceGraphMovieFrames(graph, 1));
    EXPECT_EQ(0, SetGraphMovieRate(graph, 1.0));
    EXPECT_EQ(0, SetGraphMovieVolume(10000, graph));
    EXPECT_EQ(0, SetGraphMovieLinearVolume(255, graph));
    EXPECT_EQ(nullptr, GetGraphMovieFrameImage(graph, nullptr, 0));
    EXPECT_EQ(-1, GetGraphMovieFrameChangeTime(graph));
    EXPECT_NE(nullptr, GetGraphMovieArgbImage(graph));
    EXPECT_EQ(0, DisposeGraph(graph));
    EXPECT_EQ(-1, IsGraphMoviePlaying(graph));

    int width = -1, height = -1;
    std::string narrow(path.begin(), path.end());
    EXPECT_EQ(-1, QueryMovieSizeW(path.c_str(), &width, &height));
    EXPECT_EQ(-1, QueryMovieSize(narrow.c_str(), &width, &height));
    EXPECT_EQ(-1, QueryMovieSizeLen(narrow.c_str(), narrow.size(), &width, &height));
    EXPECT_EQ(-1, QueryMovieSizeFromMemory(bmp.data(), bmp.size(), &width, &height));
    EXPECT_EQ(-1, width);
    // A still image loads but plays no movie, so the player returns at once;
    // the name less its last letter names no file.
    EXPECT_EQ(0, PlayMovieFileW(path.c_str(), 1, 0));
    EXPECT_EQ(0, PlayMovieFile(narrow.c_str(), 2, 1));
    EXPECT_EQ(-1, PlayMovieFileLen(narrow.c_str(), narrow.size() - 1, 1, 0));
    DeleteFileW(path.c_str());
}

} // namespace
