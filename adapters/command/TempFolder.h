#pragma once

#include <string>

#include "core/Status.h"

// A private folder for one outside command's files: made with mkdtemp (mode 0700) in
// $TMPDIR, else /tmp, and removed with everything in it when the object goes, whether
// the command succeeded or not. Removal does not follow symbolic links that the
// command may have left in it.
class TempFolder {
public:
    TempFolder() = default;
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Fails with "cannot make a temporary folder in /tmp: ...".
    Status Make();
    // The folder's absolute path; empty before Make.
    const std::string& Path() const { return m_path; }
    // The path of a file in it.
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
