#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codec/PictureMemory.h"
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

    // What a session will do, decided from its steps, its threads and its hooks
    // before anything is read (bench/README.md, "Behind other choices in the code",
    // for why each choice is made as it is).
    struct Plan {
        // The codecs the steps use, weighed by the reader before it loads the picture
        // (a picture whose codecs would not fit is refused), with the hooks' copies.
        PictureMemory::Codecs codecs;
        // The session's one wavelet step runs without a codec (CWaveletCodec::RoundTrip)
        // from the pixels as loaded, writing straight into the pixels.
        bool waveletOnce = false;
        // ... and block steps run before it, so the pixels as loaded are kept in a copy.
        bool copyLoaded = false;
        // A wavelet codec is built over the picture (every wavelet step but a lone one).
        bool waveletCodec = false;
        // ... and loads its planes in its first pass instead of when it is built: the
        // first step is a wavelet step that CodecRun runs.
        bool planesInFirstPass = false;
        // The first step pulls the file's rows itself, each just before its threads
        // use them; otherwise the whole file is read first.
        bool pullRows = false;
        // Fewer threads than the reader's own: a reader's thread reads the rows ahead of
        // the first step, and the writer's own thread copies the output's rows.
        bool fewThreads = false;
        // The threads that copy rows into the output file.
        int writerCopyThreads = 1;

        static Plan For(const std::vector<LabStep>& steps, int threads, const Hooks* hooks);
    };

    // Runs the session; returns the process exit status (0 done, 1 picture could not
    // be read, processed or written) after printing one line on stderr for a failure.
    static int Run(const std::string& input, const std::string& output, const std::vector<LabStep>& steps,
                   const Hooks* hooks = nullptr);
};
