/*
 * Checks a target name before fetching: whether it stays under the working directory, and whether
 * a file could carry it.
 */
#include "pathguard.h"

#include <climits>

bool staysInWorkDir(const wxString& target)
{
    if (target.empty())
        return true;
    const wxUniChar first = target[0];
    if (first == '/' || first == '\\')
        return false;
    // A drive letter with a colon, as "C:x", counts as absolute too.
    if (target.length() >= 2 && target[1] == ':' &&
        ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
        return false;

    size_t start = 0;
    for (size_t i = 0; i <= target.length(); ++i)
    {
        if (i == target.length() || target[i] == '/' || target[i] == '\\')
        {
            // Segments split at both slash kinds; only a segment exactly ".." climbs out, so
            // "a/../b" fails while "..a" passes.
            if (i - start == 2 && target[start] == '.' && target[start + 1] == '.')
                return false;
            start = i + 1;
        }
    }
    return true;
}

bool canNameFile(const wxString& target)
{
    if (target.length() >= size_t(PATH_MAX))
        return false;
    size_t start = 0;
    for (size_t i = 0; i <= target.length(); ++i)
    {
        if (i < target.length() && target[i] == wxUniChar(0))
            return false;
        if (i == target.length() || target[i] == '/')
        {
            if (i - start > size_t(NAME_MAX))
                return false;
            start = i + 1;
        }
    }
    return true;
}
