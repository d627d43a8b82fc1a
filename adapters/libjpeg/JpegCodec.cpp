#include "adapters/libjpeg/JpegCodec.h"

#include "adapters/libjpeg/JpegReader.h"

#ifdef MOZARO_HAVE_LIBJPEG
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#endif

namespace {

const char kNotAvailable[] = "jpeg is not available in this build (libjpeg-turbo was not found)";

#ifdef MOZARO_HAVE_LIBJPEG

// Everything an encode needs across libjpeg's error jump (see JpegReader.cpp): owned
// memory lives here and is freed by the destructor, after the jump.
struct Encoder {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    bool created = false;
    std::jmp_buf jump{};
    unsigned char* memory = nullptr;  // jpeg_mem_dest's buffer, from malloc
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {};

    ~Encoder() {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(memory);
    }
};

void OnError(j_common_ptr cinfo) {
    auto* e = static_cast<Encoder*>(cinfo->client_data);
    cinfo->err->format_message(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

void OnOutput(j_common_ptr) {}

// The encode between setjmp and the last libjpeg call; as in JpegReader.cpp nothing
// here has a destructor.
bool Run(Encoder& e, const PixelBuffer& picture, std::int32_t quality, bool full) {
    if (setjmp(e.jump)) return false;
    e.cinfo.err = jpeg_std_error(&e.errors);
    e.errors.error_exit = OnError;
    e.errors.output_message = OnOutput;
    e.cinfo.client_data = &e;
    jpeg_create_compress(&e.cinfo);
    e.created = true;
    jpeg_mem_dest(&e.cinfo, &e.memory, &e.size);
    e.cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    e.cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    e.cinfo.input_components = 3;
    e.cinfo.in_color_space = JCS_EXT_BGR;  // converted to YCbCr exactly as RGB is
    // cjpeg's steps in its order: the defaults (YCbCr, 4:2:0, JFIF, islow DCT), the
    // quality's tables without forcing baseline, optimised Huffman tables, and for
    // -sample 1x1 every component at full resolution.
    jpeg_set_defaults(&e.cinfo);
    jpeg_set_quality(&e.cinfo, quality, FALSE);
    e.cinfo.optimize_coding = TRUE;
    e.cinfo.dct_method = JDCT_ISLOW;
    if (full) {
        for (int i = 0; i < e.cinfo.num_components; ++i) {
            e.cinfo.comp_info[i].h_samp_factor = 1;
            e.cinfo.comp_info[i].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&e.cinfo, TRUE);
    // The file's rows go top first; memory row 0 is the bottom one. libjpeg only
    // reads the rows it is given.
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        JSAMPROW row = picture.Pixel(0, picture.height - 1 - static_cast<std::int32_t>(e.cinfo.next_scanline));
        jpeg_write_scanlines(&e.cinfo, &row, 1);
    }
    jpeg_finish_compress(&e.cinfo);
    return true;
}

#endif

}  // namespace

bool JpegCodec::Available() {
#ifdef MOZARO_HAVE_LIBJPEG
    return true;
#else
    return false;
#endif
}

std::unique_ptr<ReferenceCodec> JpegCodec::Make(const std::string& name) {
    if (name == "jpeg") return std::make_unique<JpegCodec>(Sampling::Full444);
    if (name == "jpeg420") return std::make_unique<JpegCodec>(Sampling::Half420);
    return nullptr;
}

std::vector<std::string> JpegCodec::Names() { return {"jpeg", "jpeg420"}; }

std::string JpegCodec::Name() const { return m_sampling == Sampling::Full444 ? "jpeg" : "jpeg420"; }

std::string JpegCodec::Library() const {
#ifdef MOZARO_HAVE_LIBJPEG
    // The version the program was built with: the libjpeg API has no call for the
    // running one.
    constexpr int v = LIBJPEG_TURBO_VERSION_NUMBER;
    return "libjpeg-turbo " + std::to_string(v / 1000000) + "." + std::to_string(v / 1000 % 1000) + "." +
           std::to_string(v % 1000);
#else
    return "libjpeg-turbo (not available in this build)";
#endif
}

std::string JpegCodec::Settings() const {
    return m_sampling == Sampling::Full444
               ? "cjpeg -quality Q -sample 1x1 -optimize: YCbCr 4:4:4, the standard tables scaled by Q, "
                 "optimised Huffman tables, islow DCT"
               : "cjpeg -quality Q -optimize: YCbCr 4:2:0, the standard tables scaled by Q, "
                 "optimised Huffman tables, islow DCT";
}

std::string JpegCodec::Knob(std::int32_t quality) const { return "quality " + std::to_string(quality); }

Status JpegCodec::Encode(const PixelBuffer& picture, std::int32_t quality, int, std::vector<std::uint8_t>* file) const {
    if (picture.base == nullptr || picture.width <= 0 || picture.height <= 0 ||
        picture.stride < static_cast<std::size_t>(picture.width) * 3)
        return Status::Error("no picture to code");
    if (quality < 1 || quality > 100) return Status::Error("quality must be 1..100");
#ifdef MOZARO_HAVE_LIBJPEG
    if (picture.width > JPEG_MAX_DIMENSION || picture.height > JPEG_MAX_DIMENSION)
        return Status::Error("picture too large for a JPEG file (65500 pixels a side at most)");
    Encoder e;
    if (!Run(e, picture, quality, m_sampling == Sampling::Full444)) return Status::Error(std::string("jpeg: ") + e.message);
    file->assign(e.memory, e.memory + e.size);
    return {};
#else
    (void)file;
    return Status::Error(kNotAvailable);
#endif
}

Status JpegCodec::Decode(const std::uint8_t* data, std::size_t size, int, const PixelBuffer& out) const {
    if (!Available()) return Status::Error(kNotAvailable);
    return JpegReader::DecodeInto(data, size, out);
}
