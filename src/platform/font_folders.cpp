/*
 * Works out the path of the user's fonts folder from the environment, without checking that it
 * exists, and lists a folder's TrueType files by name, using one case folding for both the suffix
 * test and the sort.
 */
#include "platform/font_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace mst {
namespace {

// Folds ASCII letters only, whatever the locale, so the bytes of UTF-8 names stay intact.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string homeFolder()
{
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

} // namespace

std::string userFontFolder()
{
    std::string data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') data = xdg;
    else data = homeFolder() + "/.local/share";
    while (data.size() > 1 && data.back() == '/') data.pop_back();
    // "/data//" has become "/data" by now; a bare "/" is dropped to give "/fonts/", not
    // "//fonts/".
    return (data == "/" ? std::string() : data) + "/fonts/";
}

std::vector<std::string> listTrueTypeFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // Errors end the loop instead of throwing; names found before one are kept.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue; // follows a link
        std::string name = it->path().filename().string();
        // The size test skips a file named just ".ttf" and keeps the subtraction from wrapping.
        if (name.size() > 4 && lower(name.substr(name.size() - 4)) == ".ttf") names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = lower(a);
        const std::string lb = lower(b);
        // Names equal but for case fall back to byte order, "A.ttf" before "a.ttf", so the result
        // never depends on directory order.
        return la != lb ? la < lb : a < b;
    });
    return names;
}

} // namespace mst
