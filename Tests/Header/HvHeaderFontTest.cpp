// Fonts, shaders and buffers, and the window's menus as an application calls them.
#include "HvHeaderTest.h"

#include <gtest/gtest.h>

namespace {

using namespace Harvo;

TEST(FontHeader, DefaultFontMeasuresAndDraws)
{
    int one = MeasureStringWidth("0", -1, 0);
    EXPECT_GT(one, 0);
    // Two equal characters must measure exactly twice one, so no extra space may come between
    // them. The length -1 measures up to the terminating zero.
    EXPECT_EQ(2 * one, MeasureStringWidth("00", -1, 0));
    EXPECT_GT(GetDefaultFontSize(), 0);
    EXPECT_EQ(0, RenderString(0, 0, "0", MakeColorCode(255, 255, 255), 0));
    // No font name is given, yet the call must deliver a usable font of the requested size 20.
    int font = CreateFontHandle(nullptr, 20, 3, -1, -1, -1, 0, -1);
    ASSERT_GE(font, 0);
    EXPECT_EQ(20, GetFontHandleSize(font));
    EXPECT_EQ(0, DeleteFontHandle(font));
    EXPECT_EQ(0, IsFontHandleValid(font));
}

TEST(ShaderHeader, ConstantBuffersAndMenus)
{
    int buffer = MakeShaderConstantBuffer(64);
    ASSERT_GE(buffer, 0);
    EXPECT_NE(nullptr, GetShaderConstantBufferMemory(buffer));
    EXPECT_EQ(0, DisposeShaderConstantBuffer(buffer));
    // A deleted buffer answers with null, so the memory has to be asked for anew and an earlier
    // pointer must not be kept past the deletion.
    EXPECT_EQ(nullptr, GetShaderConstantBufferMemory(buffer));

    EXPECT_EQ(-1, FindMenuItemId("no such item"));
    void* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(-1, LocateProgramResource("NO_SUCH_RESOURCE", "BINARY", &data, &size));
}

} // namespace
