#pragma once
// A private temporary folder (mode 0700) under TMPDIR or /tmp, removed with everything in
// it when the owner goes.
#include <string>
#include <vector>

#include "core/bytes.h"

namespace mst::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty when no folder could be made.
    const std::string& path() const { return m_path; }
    // Writes `content` to NAME in the folder and gives the file's path.
    std::string write(const std::string& name, const std::string& content) const;
    std::string write(const std::string& name, ByteView content) const;
    // The names in the folder (hidden ones too), sorted.
    std::vector<std::string> list() const;

private:
    std::string m_path;
};

} // namespace mst::test
