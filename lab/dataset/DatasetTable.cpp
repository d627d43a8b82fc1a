/*
 * Turns a table into CSV text and back. Text writes the header and then the rows through the same
 * quoting helpers, and Parse undoes that one character at a time, so that commas and line ends
 * inside quotes stay part of a field. Append and SortByPicture then join the parsed parts of a run
 * and give their rows one order. Parse refuses a header of fewer than three columns, which lets
 * the sort index the first two of each parsed row.
 */
#include "lab/dataset/DatasetTable.h"

#include <algorithm>

namespace {

void Field(const std::string& f, std::string* out) {
    if (f.find_first_of(",\"\r\n") == std::string::npos) {
        *out += f;
        return;
    }
    *out += '"';
    // The field 5" wide comes out as "5"" wide".
    for (char c : f) {
        if (c == '"') *out += '"';
        *out += c;
    }
    *out += '"';
}

void Line(const std::vector<std::string>& fields, std::string* out) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) *out += ',';
        Field(fields[i], out);
    }
    *out += '\n';
}

}  // namespace

// The first match wins when a name occurs twice. Compare the result with header.size() before
// indexing a row by it.
std::size_t DatasetTable::Column(const std::string& name) const {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

std::string DatasetTable::Text() const {
    std::string out;
    Line(header, &out);
    for (const auto& row : rows) Line(row, &out);
    return out;
}

Status DatasetTable::Parse(const std::string& text, DatasetTable* table) {
    // Cleared first, so nothing of an earlier table stays; after a failure the table may hold the
    // lines read before it.
    table->header.clear();
    table->rows.clear();
    std::size_t at = 0;
    std::size_t lineNumber = 0;
    bool first = true;
    while (at < text.size()) {
        ++lineNumber;
        std::vector<std::string> fields(1);
        bool quoted = false;
        bool ended = false;
        // Also stops at the end of the text, so a last line without a line end is still taken.
        while (at < text.size() && !ended) {
            const char c = text[at++];
            if (quoted) {
                if (c != '"') {
                    fields.back() += c;
                } else if (at < text.size() && text[at] == '"') {
                    fields.back() += '"';
                    ++at;
                } else {
                    quoted = false;
                }
            } else if (c == '"' && fields.back().empty()) {
                // Only a quote at the start of a field opens quoting; one further in is kept as
                // text.
                quoted = true;
            } else if (c == ',') {
                fields.emplace_back();
            } else if (c == '\n') {
                ended = true;
            } else if (c == '\r' && at < text.size() && text[at] == '\n') {
                // \r\n ends the line at the \n
            } else if (c == '\0') {
                return Status::Error("line " + std::to_string(lineNumber) + " holds a NUL byte (not a text file)");
            } else {
                fields.back() += c;
            }
        }
        if (quoted) return Status::Error("line " + std::to_string(lineNumber) + ": a quote is not closed");
        if (fields.size() == 1 && fields[0].empty()) continue;
        if (first) {
            table->header = std::move(fields);
            if (table->header.size() < 3 || table->header[0] != "picture" || table->header[1] != "sha256")
                return Status::Error("line 1: not the points of a run over a picture set (picture,sha256,...)");
            first = false;
        } else if (fields.size() != table->header.size()) {
            return Status::Error("line " + std::to_string(lineNumber) + " has " + std::to_string(fields.size()) +
                                 " fields where the header has " + std::to_string(table->header.size()));
        } else {
            table->rows.push_back(std::move(fields));
        }
    }
    if (first) return Status::Error("empty file");
    return {};
}

Status DatasetTable::Append(const DatasetTable& other) {
    // An empty table takes over the other's header, so a merge can start from a new one. A
    // mismatch returns before the insert and leaves the rows unchanged.
    if (header.empty()) header = other.header;
    if (other.header != header) return Status::Error("its columns are not those of the first file (another run?)");
    rows.insert(rows.end(), other.rows.begin(), other.rows.end());
    return {};
}

void DatasetTable::SortByPicture() {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1]; });
}
