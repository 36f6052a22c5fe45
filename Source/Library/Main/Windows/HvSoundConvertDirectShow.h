// The sound converter's DirectShow back-end: the factories and deleters of
// the base-class objects it builds its graph from, and its pieces the tests
// reach. Include this header last (DirectShow).
#pragma once

#include "../HvSoundConvert.h"
#include "HvUseCStrmBaseFilter.h"

namespace Harvo {

// A stream over the caller's block; -1 as the rate reads at once. Null when memory runs out.
K_CMemStream* SoundConvert_NewMemStream(const BYTE* data, LONGLONG length, DWORD bytesPerMs);
// The objects below come with one reference, which their deleters drop; null
// (and E_OUTOFMEMORY in hr) when memory runs out; a failed construction
// reports through hr with the object returned.
K_CMemReader* SoundConvert_NewMemReader(K_CMemStream* stream, const AM_MEDIA_TYPE* type, HRESULT* hr);
K_CSampleGrabber* SoundConvert_NewSampleGrabber(IUnknown* outer, HRESULT* hr, int modifiesData);
K_CMemAllocator* SoundConvert_NewMemAllocator(IUnknown* outer, HRESULT* hr);
// The WAVE writer filter; no decoding path uses it.
K_CWavDestFilter* SoundConvert_NewWavDestFilter(IUnknown* outer, HRESULT* hr);
// Each ignores a null object.
void SoundConvert_DeleteMemReader(K_CMemReader* reader);
void SoundConvert_DeleteMemStream(K_CMemStream* stream);
void SoundConvert_DeleteSampleGrabber(K_CSampleGrabber* grabber);

// How the decode waits for its graph: the waits of 100 ms in a row without a new sample after which the
// graph counts as stuck (some platform parsers never finish on a damaged file), and a hold of the grabber's
// callback before each sample, which tests set to make a graph stall (0 in the library).
struct SOUND_DIRECTSHOW_WAIT {
    int StalledWaits;
    DWORD HoldGrabMs;
};
extern SOUND_DIRECTSHOW_WAIT SoundDirectShowWait;

// The filter's first pin of the direction, with a reference, or null.
IPin* DirectShow_GetPinByDirection(IBaseFilter* filter, PIN_DIRECTION direction);
// The grabber's callback: appends the sample's bytes to the converter's block.
HRESULT SoundConvert_OnGrabbedSample(IMediaSample* sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                     int typeChanged, void* value);

} // namespace Harvo
