/*
 * Creates a uniquely named folder and deletes its tree on destruction. m_path ties the two
 * together: it is set after mkdtemp succeeds, so without a folder the destructor does nothing.
 * Errors during removal are dropped.
 */
#include "adapters/command/TempFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/ErrorText.h"

TempFolder::~TempFolder() {
    if (m_path.empty()) return;
    // remove_all removes links, not what they lead to. A command may have left a
    // folder without write or search permission; give them back first.
    std::error_code error;
    // Permissions are restored before increment, which is the step that opens the subfolder.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_path, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // is_directory follows links, so the second test keeps a link's target from having its
        // permissions changed.
        if (it->is_directory(error) && !it->is_symlink(error)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        }
    }
    std::filesystem::remove_all(m_path, error);
}

Status TempFolder::Make() {
    const char* base = std::getenv("TMPDIR");
    std::string folder = base != nullptr && base[0] == '/' ? base : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::string pattern = (folder == "/" ? "" : folder) + "/mozaro-cmd-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
        return Status::Error("cannot make a temporary folder in " + folder + ": " + ErrorText::For(errno));
    }
    m_path = name.data();
    return Status();
}
