#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/PixelBuffer.h"
#include "lab/LabStep.h"

class CBlockCodec;
class CWaveletCodec;

// One scripted session of the command-line runner: load a picture, build the codecs
// its steps use over it as opening a file in the window builds both, run the steps in
// order as the two transform commands do, save the result.
class CliSession {
public:
    // What a measuring run adds to the session: `loaded` sees the picture as loaded,
    // before any step; `runStep`, when set, runs step `index` instead of CodecRun (it
    // must run it exactly as CodecRun does) on the codec the step uses (the other one
    // may be null) and sees the pixels after it.
    struct Hooks {
        std::function<void(const PixelBuffer& loaded)> loaded;
        std::function<void(std::size_t index, const LabStep& step, CBlockCodec* block, CWaveletCodec* wavelet,
                           const PixelBuffer& pixels)>
            runStep;
        // Further pictures of the loaded size the hooks keep (the report's copy of the
        // picture as loaded), weighed with the codecs before the picture is loaded.
        int copies = 0;
    };

    // Runs the session; returns the process exit status (0 done, 1 picture could not
    // be read, processed or written) after printing one line on stderr for a failure.
    static int Run(const std::string& input, const std::string& output, const std::vector<LabStep>& steps,
                   const Hooks* hooks = nullptr);
};
