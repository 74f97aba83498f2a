#ifndef KORVEL_UPDATER_TESTS_DIRSCAN_H
#define KORVEL_UPDATER_TESTS_DIRSCAN_H

// What a folder holds, for tests that nothing was left or written elsewhere.

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace dirscan {

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Every file below dir whose name marks a download's temporary copy.
inline std::vector<std::string> partFiles(const std::filesystem::path& dir)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; it != end; it.increment(ec))
        if (it->path().filename().string().find(".part") != std::string::npos)
            out.push_back(it->path().string());
    return out;
}

} // namespace dirscan

#endif
