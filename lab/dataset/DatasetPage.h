#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lab/dataset/DatasetSummary.h"
#include "lab/dataset/DatasetTable.h"

// A run over a picture set as one HTML5 page that needs nothing beside it and fetches
// nothing: the averaged rate-distortion chart of every metric with every codec (inline
// SVG), the summary, one row per picture (a thumbnail, its BD-rates, a link to its own
// chart), the warnings and the manifest. It reads without JavaScript; a small inline
// script only sorts the tables when a column's head is clicked. Every figure shows
// rounded and keeps its exact value (the CSV's) in data-value.
class DatasetPage {
public:
    struct Manifest {
        std::string version;
        std::string commit;  // when the build was configured; empty when unknown
        std::string libraries;
        std::string commandLine;
        std::string date;
        std::vector<std::pair<std::string, std::string>> codecs;  // name, settings
        std::string qualities;                                    // the run's, as a list; empty for a merge
    };
    struct Input {
        const DatasetTable* table = nullptr;
        const DatasetSummary::Result* summary = nullptr;
        Manifest manifest;
        std::map<std::string, std::string> thumbnails;  // by SHA-256: a data: URI
    };
    static std::string Render(const Input& input);

    // Text for HTML: & < > " escaped.
    static std::string Escape(const std::string& text);
};
