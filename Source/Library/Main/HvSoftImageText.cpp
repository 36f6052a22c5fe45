// Soft images, text: strings drawn into a soft image's picture with the
// default font or a font handle, with an optional edge image. Keeps no state;
// checks the handles (HvSoftImage) and hands the pictures to the font
// module's glyph drawing.
// Calls: HvFontImage, HvSoftImage.
#include "HvSoftImage.h"

#include "HvCharName.h"
#include "Public/HarvoFont.h"

namespace Harvo {

namespace {

// The pictures of the image and of the edge image (-1: none); false for a bad handle.
bool TextImages(int image, int edgeImage, BASEIMAGE** picture, BASEIMAGE** edge)
{
    SOFT_IMAGE_RECORD* record = SoftImage_GetRecord(image);
    if (record == nullptr) return false;
    *picture = &record->Image;
    *edge = nullptr;
    if (edgeImage == -1) return true;
    SOFT_IMAGE_RECORD* edgeRecord = SoftImage_GetRecord(edgeImage);
    if (edgeRecord == nullptr) return false;
    *edge = &edgeRecord->Image;
    return true;
}

} // namespace

int RenderStringOnSoftImageToHandleW(int x, int y, const wchar_t* text, int image, int edgeImage, int font,
                                     int vertical)
{
    BASEIMAGE *picture, *edge;
    if (!TextImages(image, edgeImage, &picture, &edge)) return -1;
    return RenderStringOnBaseImageToHandleW(x, y, text, -1, picture, edge, font, vertical);
}

int RenderStringOnSoftImageW(int x, int y, const wchar_t* text, int image, int edgeImage, int vertical)
{
    BASEIMAGE *picture, *edge;
    if (!TextImages(image, edgeImage, &picture, &edge)) return -1;
    return RenderStringOnBaseImageW(x, y, text, -1, picture, edge, vertical);
}

int RenderStringOnSoftImage(int x, int y, const char* text, int image, int edgeImage, int vertical)
{
    return CharCode_CallWithWide(text, [&](const wchar_t* wide) {
        return RenderStringOnSoftImageW(x, y, wide, image, edgeImage, vertical);
    });
}

int RenderStringOnSoftImageLen(int x, int y, const char* text, size_t length, int image, int edgeImage, int vertical)
{
    return CharCode_CallWithWideLen(text, length, [&](const wchar_t* wide) {
        return RenderStringOnSoftImageW(x, y, wide, image, edgeImage, vertical);
    });
}

int RenderStringOnSoftImageToHandle(int x, int y, const char* text, int image, int edgeImage, int font, int vertical)
{
    return CharCode_CallWithWide(text, [&](const wchar_t* wide) {
        return RenderStringOnSoftImageToHandleW(x, y, wide, image, edgeImage, font, vertical);
    });
}

int RenderStringOnSoftImageToHandleLen(int x, int y, const char* text, size_t length, int image, int edgeImage,
                                       int font, int vertical)
{
    return CharCode_CallWithWideLen(text, length, [&](const wchar_t* wide) {
        return RenderStringOnSoftImageToHandleW(x, y, wide, image, edgeImage, font, vertical);
    });
}

} // namespace Harvo
