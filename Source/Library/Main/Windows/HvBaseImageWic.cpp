// Base images, Windows half: the platform image decoder. The imaging factory
// is made through COM at image-module start-up; the decoder takes the whole
// memory block behind a memory stream and delivers the first frame, in the
// decoder's own layout when it is one of six common 24- and 32-bit ones,
// else converted to 32-bit BGRA. Owns the factory.
// Calls: ../HvBaseImage, ../HvFile.
#include "../HvBaseImage.h"
#include "../HvMemory.h"
#include "HvWinAPI.h"

#include <initguid.h>
#include <wincodec.h>

#include <climits>
#include <cstring>

namespace Harvo {

namespace {

IWICImagingFactory* WicFactory = nullptr;

struct WIC_FORMAT_ROW {
    const GUID* Source;
    int (*Describe)(COLOR_FORMAT_DESC* format);
};

int DescribeXBGR8(COLOR_FORMAT_DESC* format)
{
    return BaseImage_DescribeFromMasks(format, 32, 0xFF, 0xFF00, 0xFF0000, 0, 0, 0, 0);
}

// Layouts taken over as the decoder delivers them; any other is converted.
const WIC_FORMAT_ROW WIC_FORMATS[] = {
    {&GUID_WICPixelFormat32bppBGRA, BaseImage_DescribeARGB8},
    {&GUID_WICPixelFormat32bppRGBA, BaseImage_DescribeABGR8},
    {&GUID_WICPixelFormat32bppBGR, BaseImage_DescribeXRGB8},
    {&GUID_WICPixelFormat32bppRGB, DescribeXBGR8},
    {&GUID_WICPixelFormat24bppBGR, BaseImage_DescribeRGB8},
    {&GUID_WICPixelFormat24bppRGB, BaseImage_DescribeBGR8},
};

// The objects of one decode, released in reverse order of creation.
struct WIC_DECODE {
    IWICStream* Stream;
    IWICBitmapDecoder* Decoder;
    IWICBitmapFrameDecode* Frame;
    IWICFormatConverter* Converter;
};

void Release(WIC_DECODE* d)
{
    if (d->Converter != nullptr) d->Converter->Release();
    if (d->Frame != nullptr) d->Frame->Release();
    if (d->Decoder != nullptr) d->Decoder->Release();
    if (d->Stream != nullptr) d->Stream->Release();
}

int Fail(WIC_DECODE* d, BASEIMAGE* image)
{
    if (image->GraphData != nullptr) Memory_Free(image->GraphData);
    image->GraphData = nullptr;
    Release(d);
    return -1;
}

// Describes the image by the frame's format; true when it must be converted.
bool DescribeFrameFormat(const WICPixelFormatGUID& source, COLOR_FORMAT_DESC* format)
{
    for (const WIC_FORMAT_ROW& row : WIC_FORMATS) {
        if (IsEqualGUID(source, *row.Source)) {
            row.Describe(format);
            return false;
        }
    }
    BaseImage_DescribeARGB8(format);
    return true;
}

HRESULT ConvertPixels(WIC_DECODE* d, const WICPixelFormatGUID& source, UINT pitch, UINT bytes, BYTE* pixels)
{
    HRESULT result = WicFactory->CreateFormatConverter(&d->Converter);
    if (FAILED(result)) return result;
    BOOL possible = FALSE;
    result = d->Converter->CanConvert(source, GUID_WICPixelFormat32bppBGRA, &possible);
    if (FAILED(result)) return result;
    if (!possible) return E_FAIL;
    result = d->Converter->Initialize(d->Frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeErrorDiffusion,
                                      nullptr, 0.0, WICBitmapPaletteTypeMedianCut);
    if (FAILED(result)) return result;
    return d->Converter->CopyPixels(nullptr, pitch, bytes, pixels);
}

} // namespace

int BaseImage_CreateWicFactory()
{
    WinAPI_EnsureLoaded();
    if (WicFactory == nullptr && WinAPI.CoCreateInstance != nullptr) {
        void* factory = nullptr;
        if (SUCCEEDED(WinAPI.CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                              __uuidof(IWICImagingFactory), &factory))) {
            WicFactory = static_cast<IWICImagingFactory*>(factory);
        }
    }
    BaseImageState.PlatformDecoderTried = 1;
    return 0;
}

int BaseImage_ReleaseWicFactory()
{
    if (WicFactory != nullptr) WicFactory->Release();
    WicFactory = nullptr;
    return 0;
}

int BaseImage_DecodeWic(DATA_STREAM* stream, BASEIMAGE* image, int headerOnly)
{
    if (WicFactory == nullptr) return -1;
    // The factory reads from memory only, so the stream must be a memory stream.
    if (stream->Ops.Read != MemoryStream_Read) return -1;
    const MEMORY_STREAM* memory = reinterpret_cast<const MEMORY_STREAM*>(stream->Stream);
    if (memory->Data == nullptr || memory->Size > UINT_MAX) return -1;

    WIC_DECODE d = {};
    if (FAILED(WicFactory->CreateStream(&d.Stream))) return Fail(&d, image);
    BYTE* data = static_cast<BYTE*>(const_cast<void*>(memory->Data));
    if (FAILED(d.Stream->InitializeFromMemory(data, static_cast<DWORD>(memory->Size)))) return Fail(&d, image);
    if (FAILED(WicFactory->CreateDecoderFromStream(d.Stream, nullptr, WICDecodeMetadataCacheOnDemand, &d.Decoder))) {
        return Fail(&d, image);
    }
    if (FAILED(d.Decoder->GetFrame(0, &d.Frame))) return Fail(&d, image);
    UINT width = 0, height = 0;
    WICPixelFormatGUID source;
    if (FAILED(d.Frame->GetSize(&width, &height)) || FAILED(d.Frame->GetPixelFormat(&source))) {
        return Fail(&d, image);
    }
    bool convert = DescribeFrameFormat(source, &image->ColorData);
    uint64_t pitch = static_cast<uint64_t>(width) * image->ColorData.PixelByte;
    if (!BaseImage_SizeAllowed(width, height) || pitch * height > INT_MAX) return Fail(&d, image);
    image->Width = static_cast<int>(width);
    image->Height = static_cast<int>(height);
    image->Pitch = static_cast<int>(pitch);
    if (headerOnly) {
        Release(&d);
        return 0;
    }
    UINT bytes = static_cast<UINT>(pitch * height);
    image->GraphData = Memory_Alloc(bytes, HV_HERE);
    if (image->GraphData == nullptr) return Fail(&d, image);
    image->MipMapCount = 0;
    image->GraphDataCount = 0;
    BYTE* pixels = static_cast<BYTE*>(image->GraphData);
    HRESULT result = convert ? ConvertPixels(&d, source, static_cast<UINT>(pitch), bytes, pixels)
                             : d.Frame->CopyPixels(nullptr, static_cast<UINT>(pitch), bytes, pixels);
    if (FAILED(result)) return Fail(&d, image);
    Release(&d);
    return 0;
}

} // namespace Harvo
