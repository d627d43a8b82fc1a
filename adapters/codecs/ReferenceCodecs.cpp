#include "adapters/codecs/ReferenceCodecs.h"

#include <type_traits>

#include "adapters/command/CommandCodec.h"
#include "adapters/libavif/AvifCodec.h"
#include "adapters/libjpeg/JpegCodec.h"
#include "adapters/libjxl/JxlCodec.h"
#include "adapters/libwebp/WebpCodec.h"
#include "adapters/openjpeg/J2kCodec.h"

namespace {

// What a built-in name is made from: its adapter's class, or none yet.
struct Builtin {
    const char* name;
    const char* library;  // for the reason when its adapter is missing or lacks its library
    std::unique_ptr<ReferenceCodec> (*make)();
    bool (*available)();
    std::string (*missing)();
};

// One built-in adapter: a class over ReferenceCodec, made by `make` or, without it,
// default-constructed (a class behind two names passes a captureless lambda that gives
// each its settings). Its static Available() and Missing(), where it has them, say
// whether the build found its library; one without them is always there.
template <class Codec>
Builtin Adapter(const char* name, const char* library, std::unique_ptr<ReferenceCodec> (*make)() = nullptr) {
    Builtin b{name, library, make, nullptr, nullptr};
    if constexpr (std::is_default_constructible_v<Codec>)
        if (!b.make) b.make = [] { return std::unique_ptr<ReferenceCodec>(new Codec()); };
    if constexpr (requires { Codec::Available(); }) b.available = [] { return Codec::Available(); };
    if constexpr (requires { Codec::Missing(); }) b.missing = [] { return std::string(Codec::Missing()); };
    return b;
}

// The built-in codecs, one line each, in the order of --help and --codec=all.
const std::vector<Builtin>& Builtins() {
    static const std::vector<Builtin> builtins = {
        Adapter<JpegCodec>("jpeg", "libjpeg-turbo",
                           [] { return std::unique_ptr<ReferenceCodec>(new JpegCodec(JpegCodec::Sampling::Full444)); }),
        Adapter<JpegCodec>("jpeg420", "libjpeg-turbo",
                           [] { return std::unique_ptr<ReferenceCodec>(new JpegCodec(JpegCodec::Sampling::Half420)); }),
        Adapter<WebpCodec>("webp", "libwebp"),
        Adapter<AvifCodec>("avif", "libavif", &AvifCodec::Create),
        Adapter<JxlCodec>("jxl", "libjxl", &JxlCodec::Create),
        Adapter<J2kCodec>("j2k", "OpenJPEG", &J2kCodec::Create),
    };
    return builtins;
}

// A family of codecs named "prefix" + a name of the user's; `make` gets that name.
struct Family {
    const char* prefix;
    std::unique_ptr<ReferenceCodec> (*make)(const std::string& rest, const std::string& codecsFile, std::string* why);
};

// "cmd:NAME": NAME's definition in the codecs file (--codecs=FILE, else the default one).
std::unique_ptr<ReferenceCodec> MakeCommand(const std::string& rest, const std::string& codecsFile, std::string* why) {
    std::vector<std::unique_ptr<ReferenceCodec>> codecs;
    if (const Status loaded = CommandCodec::Load(codecsFile, &codecs); !loaded.Ok()) {
        *why = loaded.Message();
        return nullptr;
    }
    for (auto& c : codecs)
        if (c->Name() == "cmd:" + rest) return std::move(c);
    *why = "cmd:" + rest + ": no codec [" + rest + "] in " + (codecsFile.empty() ? "the codecs file" : codecsFile);
    return nullptr;
}

// The families, one line each (the outside commands', "cmd:", from adapters/command).
const std::vector<Family>& Families() {
    static const std::vector<Family> families = {{"cmd:", &MakeCommand}};
    return families;
}

ReferenceCodecs::Entry Describe(const Builtin& b) {
    ReferenceCodecs::Entry e;
    e.name = b.name;
    if (!b.make) {
        e.missing = std::string("the ") + b.library + " adapter is not part of this program";
        return e;
    }
    e.available = !b.available || b.available();
    if (!e.available)
        e.missing = b.missing ? b.missing() : std::string(b.library) + " not found when this program was built";
    return e;
}

}  // namespace

const std::vector<ReferenceCodecs::Entry>& ReferenceCodecs::Known() {
    static const std::vector<Entry> known = [] {
        std::vector<Entry> list;
        for (const Builtin& b : Builtins()) list.push_back(Describe(b));
        return list;
    }();
    return known;
}

std::vector<std::string> ReferenceCodecs::AvailableNames() {
    std::vector<std::string> names;
    for (const Entry& e : Known())
        if (e.available) names.push_back(e.name);
    return names;
}

namespace {

const Family* FamilyOf(const std::string& name) {
    for (const Family& f : Families()) {
        const std::string prefix = f.prefix;
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) return &f;
    }
    return nullptr;
}

}  // namespace

bool ReferenceCodecs::Knows(const std::string& name) {
    for (const Builtin& b : Builtins())
        if (name == b.name) return true;
    return FamilyOf(name) != nullptr;
}

std::unique_ptr<ReferenceCodec> ReferenceCodecs::Make(const std::string& name, std::string* why,
                                                      const std::string& codecsFile) {
    for (std::size_t i = 0; i < Builtins().size(); ++i) {
        if (name != Builtins()[i].name) continue;
        const Entry& e = Known()[i];
        if (!e.available) {
            *why = name + ": " + e.missing;
            return nullptr;
        }
        return Builtins()[i].make();
    }
    if (const Family* f = FamilyOf(name)) return f->make(name.substr(std::string(f->prefix).size()), codecsFile, why);
    *why = "'" + name + "' is not a codec this program knows";
    return nullptr;
}
