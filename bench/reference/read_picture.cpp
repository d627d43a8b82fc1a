// Reads a picture file through the program's readers (adapters/pictures/PictureFile,
// the path every lab mode takes) and does nothing with the pixels: the reading half of
// a command-line run, for bench/reference/run against pngtopnm and djpeg. Prints the
// size read, so that a reader that gave up early shows. --small-pages leaves out
// mozaro-cli's huge-page advice for the pixel memory.
#include <cstdio>
#include <string>

#include "adapters/pictures/PictureFile.h"
#include "core/HugePages.h"
#include "core/LargeBuffers.h"

int main(int argc, char** argv) {
    const bool smallPages = argc == 3 && std::string(argv[2]) == "--small-pages";
    if (argc != 2 && !smallPages) {
        std::fprintf(stderr, "usage: read_picture FILE [--small-pages]\n");
        return 2;
    }
    if (!smallPages) LargeBuffers::SetLargeBufferHook(&AdviseHugePages);  // as mozaro-cli's main() does
    PictureFile::Loaded loaded = PictureFile::Load(argv[1]);
    if (!loaded.bitmap) {
        std::fprintf(stderr, "read_picture: %s\n", loaded.status.Message().c_str());
        return 1;
    }
    std::printf("%dx%d\n", loaded.bitmap->Width(), loaded.bitmap->Height());
    return 0;
}
