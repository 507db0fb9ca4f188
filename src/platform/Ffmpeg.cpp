#include "platform/Ffmpeg.h"

#include <dlfcn.h>

#include <type_traits>

#include <cstdio>
#include <string>

namespace {

// The exact ABI the player was built against: the soname of each library's major version.
#define VL_SONAME(base, major) "lib" #base ".so." AV_STRINGIFY(major)
enum eLibrary { avutil, swresample, swscale, avcodec, avformat, kLibraryCount };
const char* const kSonames[kLibraryCount] = {
    VL_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),         VL_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
    VL_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR),       VL_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
    VL_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR),
};
#undef VL_SONAME

// Loaded once per process and never unloaded: decoders keep pointers into the libraries.
struct tLoaded {
    bool tried = false;
    bool ok = false;
    tFfmpeg functions;
    std::string error;
};
tLoaded g_loaded;

bool Load(tLoaded& loaded) {
    void* handles[kLibraryCount] = {};
    for (int i = 0; i < kLibraryCount; ++i) {
        handles[i] = dlopen(kSonames[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char* why = dlerror();
            loaded.error = why ? why : kSonames[i];
            return false;
        }
    }
    auto resolve = [&](auto& pointer, eLibrary library, const char* name) {
        void* symbol = dlsym(handles[library], name);
        if (!symbol && loaded.error.empty())
            loaded.error = std::string(name) + " missing from " + kSonames[library];
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(symbol);
    };
#define VL_FFMPEG_RESOLVE(library, name) resolve(loaded.functions.name, library, #name);
    VL_FFMPEG_FUNCTIONS(VL_FFMPEG_RESOLVE)
#undef VL_FFMPEG_RESOLVE
    return loaded.error.empty();
}

} // namespace

const tFfmpeg* LoadFfmpeg(const char*& error) {
    if (!g_loaded.tried) {
        g_loaded.tried = true;
        g_loaded.ok = Load(g_loaded);
        if (g_loaded.ok)
            // Damaged clips make the decoders talk; the game reports failures through its own log.
            g_loaded.functions.av_log_set_level(AV_LOG_QUIET);
        else
            std::fprintf(stderr, "VoidLancer: video clips cannot be played (%s)\n", g_loaded.error.c_str());
    }
    error = g_loaded.error.c_str();
    return g_loaded.ok ? &g_loaded.functions : nullptr;
}
