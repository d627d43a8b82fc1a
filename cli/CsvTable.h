#pragma once

#include <string>
#include <vector>

// A CSV table as the lab modes write one: a header line, then one line a row, fields
// joined by commas, each line ending in \n. A field holding a comma, a quote or a line
// end is quoted (its quotes doubled); the names and numbers the modes write never are.
class CsvTable {
public:
    explicit CsvTable(const std::vector<std::string>& header);
    void Add(const std::vector<std::string>& row);
    const std::string& Text() const { return m_text; }

private:
    void Line(const std::vector<std::string>& fields);

    std::string m_text;
};
