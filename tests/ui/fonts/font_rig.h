#pragma once
// The font windows' surroundings in tests: a private fonts folder that the windows take for
// the user's own, and files of given sizes in it.
#include <filesystem>
#include <string>

#include "core/bytes.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace mst::ui::testing {

// $XDG_DATA_HOME points into a temporary folder for the life of the object, so the user's
// fonts folder is <it>/fonts/.
class FontFolder {
public:
    FontFolder() : m_env("XDG_DATA_HOME", m_dir.path()) { std::filesystem::create_directories(folder()); }

    std::string folder() const { return m_dir.path() + "/fonts/"; }
    const std::string& root() const { return m_dir.path(); }

    // A file of `size` bytes (a pattern that tells one offset from another) in the fonts folder,
    // or in another folder below the temporary one; its path.
    std::string add(const std::string& name, std::size_t size, const std::string& sub = "fonts") const
    {
        std::filesystem::create_directories(m_dir.path() + "/" + sub);
        return m_dir.write(sub + "/" + name, content(size));
    }
    static Bytes content(std::size_t size)
    {
        Bytes b(size);
        for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>((i * 31 + i / 251) & 0xFF);
        return b;
    }

private:
    test::TempDir m_dir;
    test::ScopedEnv m_env;
};

} // namespace mst::ui::testing
