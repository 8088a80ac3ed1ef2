#pragma once
// An input file named on mst's command line. On Linux a folder opens as a stream and then
// reads as nothing, which would pass for an empty file (a passphrase too short, a datagram too
// short): here it fails to open, so the command says the file cannot be read (exit 7).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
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

// At most `maxBytes + 1` bytes of the file at `path`, or of standard input for "-": a device
// or an endless pipe given as the file cannot make a command read for ever, and a result
// longer than `maxBytes` tells the caller the file was too long. Nothing when the file cannot
// be opened.
inline std::optional<std::string> readBoundedInput(const std::string& path, std::size_t maxBytes)
{
    std::string text(maxBytes + 1, '\0');
    auto readFrom = [&text](std::istream& in) {
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
    };
    if (path == "-") {
        readFrom(std::cin);
        return text;
    }
    std::ifstream in = openInputFile(path);
    if (!in) return std::nullopt;
    readFrom(in);
    return text;
}

} // namespace mst::cli
