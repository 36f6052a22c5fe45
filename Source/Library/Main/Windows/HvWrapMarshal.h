// The marshalling kernel of the Direct3D wrapper layers: the form of a wrapper
// that a loading thread calls packs its arguments into the 8-byte slots of a
// main-thread request, and the callback unpacks them on the main thread and
// calls the direct form. Each layer names its request record through
// WRAP_REQUEST_TRAITS (the slot array and the call that hands it over).
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace Harvo {

template <typename REQUEST>
struct WRAP_REQUEST_TRAITS;

// One argument in an 8-byte slot: pointers as they are, integers widened (unsigned ones with zeros, signed ones
// with their sign), a float as the address of the caller's own copy, which lives while the caller waits.
template <typename T>
uint64_t WrapMarshal_ToSlot(const T& value)
{
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&value));
    } else if constexpr (std::is_pointer_v<T>) {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value));
    } else {
        return static_cast<uint64_t>(value);
    }
}

template <typename T>
T WrapMarshal_FromSlot(uint64_t slot)
{
    if constexpr (std::is_floating_point_v<T>) {
        return *reinterpret_cast<const T*>(static_cast<uintptr_t>(slot));
    } else if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(static_cast<uintptr_t>(slot));
    } else {
        return static_cast<T>(slot);
    }
}

template <typename REQUEST, typename F, F DIRECT>
struct WRAP_MARSHAL;

template <typename REQUEST, typename R, typename... A, R (*DIRECT)(A...)>
struct WRAP_MARSHAL<REQUEST, R (*)(A...), DIRECT> {
    typedef WRAP_REQUEST_TRAITS<REQUEST> TRAITS;
    static_assert(sizeof...(A) <= TRAITS::SlotCount, "more arguments than the request has slots");

    template <size_t... I>
    static int Invoke(REQUEST* request, std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>) {
            DIRECT(WrapMarshal_FromSlot<A>(TRAITS::Slot(request, I))...);
            return 0;
        } else {
            return static_cast<int>(DIRECT(WrapMarshal_FromSlot<A>(TRAITS::Slot(request, I))...));
        }
    }

    static int Callback(REQUEST* request)
    {
        return Invoke(request, std::index_sequence_for<A...>{});
    }

    // On worker 0: the direct call. Otherwise the call runs on the main thread and its int result comes back.
    static R Run(int (*callback)(REQUEST*), A... args, int onWorker)
    {
        if (!onWorker) return DIRECT(args...);
        REQUEST request = {};
        request.Callback = callback;
        [[maybe_unused]] size_t slot = 0;
        ((TRAITS::SetSlot(&request, slot++, WrapMarshal_ToSlot(args))), ...);
        int result = TRAITS::RunOnMainThread(&request);
        if constexpr (!std::is_void_v<R>) return static_cast<R>(result);
    }
};

} // namespace Harvo
