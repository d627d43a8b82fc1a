// --merge's reading of a part's CSV on any bytes: the table is parsed, and when it is
// taken, summarised against its first codec and against a codec that is not in it,
// and rendered as the page; each must refuse or finish, never read past a buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lab/dataset/DatasetPage.h"
#include "lab/dataset/DatasetSummary.h"
#include "lab/dataset/DatasetTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DatasetTable table;
    if (!DatasetTable::Parse(std::string(reinterpret_cast<const char*>(data), size), &table).Ok()) return 0;
    table.SortByPicture();
    DatasetSummary::Result summary;
    static_cast<void>(DatasetSummary::Compute(table, {.anchor = "wavelet"}, &summary));
    if (!DatasetSummary::Compute(table, {}, &summary).Ok()) return 0;
    DatasetSummary::Table(summary);
    DatasetSummary::Csv(summary);
    DatasetSummary::Json(summary);
    DatasetPage::Input in;
    in.table = &table;
    in.summary = &summary;
    DatasetPage::Render(in);
    return 0;
}
