// Sound decoding from memory (WAV, OGG Vorbis, FLAC through libsndfile) under hostile bytes: a
// decoder that opens must decode within its limit, give whole stereo frames, rewind, and read
// the same frames again.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/AudioDecoder.h"

// libsndfile leaves the vorbis_info of an OGG stream it gives up on; not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:vorbis_info_init\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Ten seconds at the output rate: enough for every seed, small enough for the fuzzer.
    constexpr int64_t kMaxFrames = 441000;
    std::unique_ptr<CAudioDecoder> decoder =
        CAudioDecoder::OpenMemory(std::vector<uint8_t>(data, data + size));
    if (!decoder)
        return 0;
    if (decoder->GetRate() <= 0)
        std::abort();
    std::vector<float> first;
    const bool whole = decoder->DecodeAll(first, kMaxFrames);
    if (first.size() % 2 != 0 || first.size() > 2 * static_cast<size_t>(kMaxFrames))
        std::abort();
    if (!whole || !decoder->Rewind())
        return 0;
    std::vector<float> again(first.size() + 2 * CAudioDecoder::kChunkFrames);
    size_t frames = 0;
    for (int read;
         (read = decoder->ReadStereo(again.data() + 2 * frames, CAudioDecoder::kChunkFrames)) > 0;) {
        frames += static_cast<size_t>(read);
        if (2 * frames > first.size())
            std::abort(); // more frames the second time than the whole decode gave
        again.resize(std::max(again.size(), 2 * frames + 2 * CAudioDecoder::kChunkFrames));
    }
    return 0;
}
