// The page of a run: a well-formed HTML5 document that refers to nothing outside it,
// whose figures keep the summary's exact values; and its thumbnails.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "lab/dataset/DatasetPage.h"
#include "lab/dataset/Thumbnail.h"

namespace {

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The values of every attribute that `start` (like ` id="`) opens.
std::vector<std::string> Values(const std::string& text, const std::string& start) {
    std::vector<std::string> values;
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        const std::size_t from = at + start.size();
        values.push_back(text.substr(from, text.find('"', from) - from));
    }
    return values;
}

TEST(DatasetPageTest, SelfContainedWellFormedHtml5) {
    DatasetTable t;
    t.header = {"picture", "sha256", "codec", "quality", "bpp", "psnr_db"};
    for (const char* picture : {"a <&> \"b\".bmp", "c.bmp"})
        for (const char* codec : {"dct", "wavelet"})
            for (int q = 1; q <= 5; ++q)
                t.rows.push_back({picture, std::string(picture) == "c.bmp" ? "cc" : "aa", codec, std::to_string(q),
                                  std::to_string(0.1 * q * q * (codec[0] == 'w' ? 0.75 : 1.0)),
                                  std::to_string(28 + 2 * q)});
    DatasetSummary::Result s;
    ASSERT_TRUE(DatasetSummary::Compute(t, {}, &s).Ok());
    DatasetPage::Input in;
    in.table = &t;
    in.summary = &s;
    in.manifest = {
        "1.2.3", "abc123", "", "mozaro-cli --sweep set --html=p.html", "2027-01-01 00:00:00 UTC", {{"dct", "blocks"}},
        "10,50"};
    in.thumbnails["cc"] = "data:image/bmp;base64,Qk0=";
    const std::string h = DatasetPage::Render(in);

    EXPECT_EQ(h.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">", 0), 0u);
    EXPECT_EQ(h.substr(h.size() - 8), "</html>\n");
    // Elements that must close are closed, each as often as opened.
    for (const char* tag :
         {"html", "head", "body", "title",  "style", "script", "section", "table", "thead", "tbody", "tr",
          "td",   "th",   "svg",  "figure", "dl",    "a",      "code",    "p",     "h1",    "h2"}) {
        const std::string name = tag;
        const int open = Count(h, "<" + name + ">") + Count(h, "<" + name + " ");
        EXPECT_EQ(open, Count(h, "</" + name + ">")) << tag;
    }
    EXPECT_EQ(Count(h, "<script"), 1);
    // The name is escaped everywhere; ids are unique; links stay inside the page.
    EXPECT_EQ(h.find("a <&>"), std::string::npos);
    EXPECT_NE(h.find("a &lt;&amp;&gt; &quot;b&quot;.bmp"), std::string::npos);
    std::set<std::string> ids;
    for (const std::string& v : Values(h, " id=\"")) EXPECT_TRUE(ids.insert(v).second) << v;
    EXPECT_TRUE(ids.count("picture-2") && ids.count("summary-table")) << ids.size();
    for (const char* attribute : {" src=\"", " href=\""})
        for (const std::string& target : Values(h, attribute))
            EXPECT_TRUE(target.rfind("data:", 0) == 0 || (target[0] == '#' && ids.count(target.substr(1)))) << target;
    EXPECT_EQ(Count(h, "<?xml"), 0);
    // The rounded figure and its exact value; the picture's thumbnail or a dash.
    const DatasetSummary::Line& line = s.lines.at(0);
    char shown[48];
    std::snprintf(shown, sizeof shown, "%+.2f %%", line.mean);
    EXPECT_NE(h.find(shown), std::string::npos);
    EXPECT_EQ(Count(h, "<img src=\"data:image/bmp;base64,Qk0=\""), 1);
    EXPECT_NE(h.find("commit <code>abc123</code>"), std::string::npos);
    EXPECT_NE(h.find("<dt>qualities</dt><dd>10,50</dd>"), std::string::npos);
}

TEST(ThumbnailTest, ShrunkByAreaMeansIntoABmp) {
    EXPECT_EQ(Thumbnail::Base64("Man"), "TWFu");
    EXPECT_EQ(Thumbnail::Base64("Ma"), "TWE=");
    EXPECT_EQ(Thumbnail::Base64("M"), "TQ==");
    EXPECT_EQ(Thumbnail::Base64(""), "");
    // 4 x 2 pixels into a box of 2: 2 x 1, each the mean of a 2 x 2 square.
    std::vector<std::uint8_t> memory(2 * PixelBuffer::StrideFor(4));
    const PixelBuffer p{memory.data(), 4, 2, PixelBuffer::StrideFor(4)};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 3; ++k) p.Pixel(x, y)[k] = static_cast<std::uint8_t>(x < 2 ? 10 * (y + 1) : 201 + y);
    const std::string uri = Thumbnail::DataUri(p, 2);
    ASSERT_EQ(uri.rfind("data:image/bmp;base64,", 0), 0u);
    // The 54-byte header, then one row of 2 pixels padded to 8 bytes: 15 (mean of 10,
    // 20) and 202 (201.5 rounded half up).
    const std::string b64 = uri.substr(22);
    EXPECT_EQ(b64.size(), (54 + 8 + 2) / 3 * 4);
    const std::string pixels(std::string("\x0f\x0f\x0f\xca\xca\xca\0\0", 8));
    std::string header = "BM";
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) header += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(62);
    put32(0);
    put32(54);
    put32(40);
    put32(2);
    put32(1);
    header += std::string("\x01\x00\x18\x00", 4);
    for (int i = 0; i < 6; ++i) put32(0);
    EXPECT_EQ(b64, Thumbnail::Base64(header + pixels));
}

}  // namespace
