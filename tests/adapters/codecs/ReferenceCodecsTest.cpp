// The list of reference codecs: every built-in name in its order, each either made by
// name under that name or refused with the reason the list gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/codecs/ReferenceCodecs.h"

namespace {

TEST(ReferenceCodecs, ListsEveryNameAndMakesWhatItHas) {
    std::vector<std::string> names;
    for (const ReferenceCodecs::Entry& e : ReferenceCodecs::Known()) names.push_back(e.name);
    // Compared as one whole vector, so an added name, a dropped name or a changed order fails
    // here, whichever libraries the build has.
    EXPECT_EQ(names, (std::vector<std::string>{"jpeg", "jpeg420", "webp", "avif", "jxl", "j2k"}));
    std::vector<std::string> available;
    for (const ReferenceCodecs::Entry& e : ReferenceCodecs::Known()) {
        SCOPED_TRACE(e.name);
        std::string why;
        const auto codec = ReferenceCodecs::Make(e.name, &why);
        // The entry's flag and the outcome of Make must agree: an entry marked available yields a
        // codec, any other yields null and takes the branch that checks the reason.
        EXPECT_EQ(codec != nullptr, e.available);
        if (codec) {
            available.push_back(e.name);
            EXPECT_EQ(codec->Name(), e.name);
            EXPECT_TRUE(e.missing.empty());
            EXPECT_FALSE(codec->Library().empty());
            EXPECT_FALSE(codec->Settings().empty());
        } else {
            EXPECT_FALSE(e.missing.empty());
            EXPECT_EQ(why, e.name + ": " + e.missing);
        }
    }
    // The names were gathered in the order of Known(), so AvailableNames() must keep that order as
    // well as leave out what cannot be made.
    EXPECT_EQ(ReferenceCodecs::AvailableNames(), available);
}

TEST(ReferenceCodecs, RefusesNamesItDoesNotKnow) {
    // Near misses: webpx would pass a prefix match and WEBP a match that ignores case, so both
    // show that names must match exactly.
    for (const std::string name : {"", "webpx", "WEBP", "dct", "cmd:"}) {
        SCOPED_TRACE(name);
        std::string why;
        EXPECT_EQ(ReferenceCodecs::Make(name, &why), nullptr);
        EXPECT_NE(why.find("not a codec this program knows"), std::string::npos) << why;
        EXPECT_FALSE(ReferenceCodecs::Knows(name));
    }
    for (const ReferenceCodecs::Entry& e : ReferenceCodecs::Known()) EXPECT_TRUE(ReferenceCodecs::Knows(e.name));
}

}  // namespace
