#pragma once

// Status codes of the application frame (signed 32-bit: negative is failure, 0 success, 1 success
// with nothing done) and the texts its error boxes show.

#include <cstdint>
#include <string>

using HResult = int32_t;

inline constexpr HResult kOk = 0;
inline constexpr HResult kOkNothingDone = 1;
inline constexpr HResult kGenericFailure = static_cast<HResult>(0x80004005u);
inline constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);
inline constexpr HResult kFileNotFound = static_cast<HResult>(0x80070002u);

inline constexpr HResult kErrNoDirect3D = static_cast<HResult>(0x82000001u);
inline constexpr HResult kErrNoWindow = static_cast<HResult>(0x82000002u);
inline constexpr HResult kErrNoCompatibleDevices = static_cast<HResult>(0x82000003u);
inline constexpr HResult kErrNoWindowableDevices = static_cast<HResult>(0x82000004u);
inline constexpr HResult kErrNoHardwareDevice = static_cast<HResult>(0x82000005u);
inline constexpr HResult kErrHalNotCompatible = static_cast<HResult>(0x82000006u);
inline constexpr HResult kErrNoWindowedHal = static_cast<HResult>(0x82000007u);
inline constexpr HResult kErrNoDesktopHal = static_cast<HResult>(0x82000008u);
inline constexpr HResult kErrNoHalThisMode = static_cast<HResult>(0x82000009u);
inline constexpr HResult kErrNonZeroRefCount = static_cast<HResult>(0x8200000Au);
inline constexpr HResult kErrMediaNotFound = static_cast<HResult>(0x8200000Bu);
inline constexpr HResult kErrResettingDevice = static_cast<HResult>(0x8200000Cu);
inline constexpr HResult kErrNullRefDevice = static_cast<HResult>(0x8200000Du);
inline constexpr HResult kErrOutOfVideoMemory = static_cast<HResult>(0x8876017Cu);

[[nodiscard]] constexpr bool Failed(HResult hr) noexcept {
    return hr < 0;
}

// How an error box behaves: must-exit closes the program afterwards; switching-to-reference
// announces the software fallback; a plain warning only informs.
enum class ErrorKind { MustExit, SwitchingToReference, Warning };

// The box text for a code and kind, cut to the 511 characters the box holds.
[[nodiscard]] std::string FormatErrorText(HResult code, ErrorKind kind);
