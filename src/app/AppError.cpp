/*
 * Turns an application status code and an error kind into the text of an error box. BaseText picks
 * a fixed message for each code, with the media-not-found and file-not-found codes sharing one.
 * FormatErrorText copies that message, appends a closing paragraph for the must-exit and
 * switching-to-reference kinds, and finally cuts the whole text to the box's capacity.
 */
#include "app/AppError.h"

namespace {

// Returns a string literal, so the pointer stays valid after the call. FormatErrorText copies it
// at once into its own string and never keeps the pointer.
const char* BaseText(HResult code) {
    switch (code) {
    case kErrMediaNotFound:
    case kFileNotFound:
        return "Could not load required media.";
    case kOutOfMemory:
        return "Not enough memory.";
    case kErrNoDirect3D:
        return "Could not initialize Direct3D. This\nprogram requires DirectX v9.0 installed.\n"
               "Install the runtime from the download\npages of the platform's vendor.";
    case kErrNoCompatibleDevices:
        return "Could not find any compatible Direct3D\ndevices.";
    case kErrNoWindowableDevices:
        return "This sample cannot run in a desktop\nwindow with the current display settings.\n"
               "Please change your desktop settings to a\n16- or 32-bit display mode and re-run "
               "this\nsample.";
    case kErrNoHardwareDevice:
        return "No hardware-accelerated Direct3D devices\nwere found.";
    case kErrHalNotCompatible:
        return "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
               "accelerator.";
    case kErrNoWindowedHal:
        return "Your Direct3D hardware accelerator cannot\nrender into a window.\n"
               "Press F2 while the app is running to see a\nlist of available devices and modes.";
    case kErrNoDesktopHal:
        return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\n"
               "desktop display settings.\nPress F2 while the app is running to see a\n"
               "list of available devices and modes.";
    case kErrNoHalThisMode:
        return "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
               "accelerator with the current desktop display\nsettings.\n"
               "Press F2 while the app is running to see a\nlist of available devices and modes.";
    case kErrNonZeroRefCount:
        return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    case kErrResettingDevice:
        return "Could not reset the Direct3D device.";
    case kErrNullRefDevice:
        return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\n"
               "computer only has a reduced-functionality reference device\ninstalled.  Install the DirectX "
               "SDK to get the full\nreference device.\n";
    case kErrOutOfVideoMemory:
        return "Not enough video memory.";
    // Any code without a case, such as kOk, kGenericFailure or kErrNoWindow, falls back to this
    // generic message.
    default:
        return "Generic application error. Enable\ndebug output for detailed information.";
    }
}

} // namespace

std::string FormatErrorText(HResult code, ErrorKind kind) {
    std::string text = BaseText(code);
    // A Warning gets no suffix. Each of the other two kinds adds its own paragraph after a blank
    // line.
    if (kind == ErrorKind::MustExit)
        text += "\n\nThis sample will now exit.";
    else if (kind == ErrorKind::SwitchingToReference)
        text += "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
                "Direct3D feature set, but runs very slowly.";
    constexpr size_t kBoxCapacity = 511;
    // resize keeps the first 511 bytes, so a longer text loses its end, possibly mid-word or
    // mid-line.
    if (text.size() > kBoxCapacity)
        text.resize(kBoxCapacity);
    return text;
}
