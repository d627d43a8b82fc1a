#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/Status.h"

// The points of a run over many pictures as text fields: a header and rows of the
// same number of fields, the first two of each row "picture" and "sha256". It is what
// the CSV file holds, and a merge of shards reads it back from there, so that the
// summaries and pages made from it are the same from either. Fields holding a comma,
// a quote or a line end are quoted, their quotes doubled.
class DatasetTable {
public:
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    // The index of a column, or header.size() when absent.
    std::size_t Column(const std::string& name) const;
    std::string Text() const;
    // Reads what Text writes (a file of another header or a broken line fails with
    // its line's number). Lines end in \n or \r\n; empty lines are passed over.
    static Status Parse(const std::string& text, DatasetTable* table);

    // Appends the rows of `other`, whose header must be the same.
    Status Append(const DatasetTable& other);
    // Orders the rows by picture name, then hash, keeping the order of each picture's
    // own rows: the order of a run, whatever order its parts came in.
    void SortByPicture();
};
