// The floor under every round trip in bench/compare: a program that only reads a BMP
// and writes it again, with the program's own reader and writer (whose pixel memory
// gets the same huge-page advice as in mozaro-cli), no codec in between.
//
//   bmp_copy INPUT.bmp OUTPUT.bmp
#include <cstdio>
#include <string>

#include "platform/bitmap/BmpReader.h"
#include "platform/bitmap/BmpWriter.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fputs("usage: bmp_copy INPUT.bmp OUTPUT.bmp\n", stderr);
        return 2;
    }
    BmpReader::Result loaded = BmpReader::LoadFile(argv[1]);
    if (!loaded.bitmap) {
        std::fprintf(stderr, "bmp_copy: %s: %s\n", argv[1], loaded.status.Message().c_str());
        return 1;
    }
    if (const Status saved = BmpWriter::SaveFile(argv[2], loaded.bitmap->Pixels()); !saved.Ok()) {
        std::fprintf(stderr, "bmp_copy: %s: %s\n", argv[2], saved.Message().c_str());
        return 1;
    }
    return 0;
}
