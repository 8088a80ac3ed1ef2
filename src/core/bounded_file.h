#pragma once
// Reading a small file that someone else may have put in our way: the protocol settings
// file (its path can come from the environment) and the USB attributes under a movable
// sysfs root. Only a regular file is read, and only up to a bound, so that a FIFO cannot
// hang the program (it is opened without blocking and refused) and /dev/zero or a huge
// file cannot exhaust memory.
#include <cstddef>
#include <string>

namespace mst {

// What became of the read. Whose fault each is: the path's owner (whoever named or made it).
enum class FileRead {
    Ok,         // `text` holds the whole file
    CannotOpen, // missing, or not open to us; `error` is the errno
    NotRegular, // a directory, FIFO, device or socket: refused without reading
    TooLarge,   // more bytes than the bound
    ReadFailed, // the system refused a read; `error` is the errno
};

struct BoundedFile {
    FileRead result = FileRead::CannotOpen;
    std::string text;
    int error = 0;
};

// Reads the regular file at `path` if it holds at most `maxBytes` bytes.
BoundedFile readBoundedFile(const std::string& path, std::size_t maxBytes);

// Why a read failed, for a message that names the file ("is not a regular file", ...).
std::string boundedFileProblem(const BoundedFile& read, std::size_t maxBytes);

} // namespace mst
