#pragma once
// An input file named on mst's command line. On Linux a folder opens as a stream and then
// reads as nothing, which would pass for an empty file (a passphrase too short, a datagram too
// short): here it fails to open, so the command says the file cannot be read (exit 7).
#include <filesystem>
#include <fstream>
#include <string>

namespace mst::cli {

inline std::ifstream openInputFile(const std::string& path)
{
    std::ifstream in;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        in.setstate(std::ios::failbit);
        return in;
    }
    in.open(path, std::ios::binary);
    return in;
}

} // namespace mst::cli
