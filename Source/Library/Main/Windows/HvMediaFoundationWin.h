// What the two Media Foundation readers (movies in HvMovieMF.cpp, sounds in
// HvSoundConvertMF.cpp) share: the attribute keys both read and the start-up,
// which runs once for both (Movie_StartMediaFoundation_PF in HvMovieWin.cpp).
#pragma once

#include "HvWinAPI.h"

namespace Harvo {

constexpr GUID MF_KEY_MAJOR_TYPE = {0x48eba18e, 0xf8c9, 0x4687, {0xbf, 0x11, 0x0a, 0x74, 0xc9, 0xf9, 0x6a, 0x8f}};
constexpr GUID MF_KEY_SUBTYPE = {0xf7e34c9a, 0x42e8, 0x4714, {0xb7, 0x4b, 0xcb, 0x29, 0xd7, 0x2c, 0x35, 0xe5}};
constexpr GUID MF_KEY_DURATION = {0x6c990d33, 0xbb8e, 0x477a, {0x85, 0x98, 0x0d, 0x5d, 0x96, 0xfc, 0xd8, 0x8a}};
constexpr DWORD MF_READER_MEDIA_SOURCE = static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE);
// Media Foundation times count 100-ns units.
constexpr int64_t MF_UNITS_PER_SECOND = 10000000;
// The platform interface version the readers were written against (Windows 7's).
constexpr ULONG MF_STARTUP_VERSION = 0x20070;

// Starts Media Foundation unless it runs already; 0 when it runs, -1 when it would not start.
int Movie_StartMediaFoundation_PF();

} // namespace Harvo
