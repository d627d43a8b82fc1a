/*
 * Builds a CSV table as one growing string; the header and the rows go through the same Line, so
 * both are quoted alike, and the number of fields is not compared between them.
 */
#include "cli/CsvTable.h"

CsvTable::CsvTable(const std::vector<std::string>& header) { Line(header); }

void CsvTable::Add(const std::vector<std::string>& row) { Line(row); }

void CsvTable::Line(const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) m_text += ',';
        const std::string& f = fields[i];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            m_text += f;
            continue;
        }
        m_text += '"';
        for (char c : f) {
            // The field a"b is written as "a""b".
            if (c == '"') m_text += '"';
            m_text += c;
        }
        m_text += '"';
    }
    m_text += '\n';
}
