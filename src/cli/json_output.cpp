#include "cli/json_output.h"

#include <cstdio>

namespace mst::cli {

void printJson(const nlohmann::json& j, int indent)
{
    const std::string text = j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

} // namespace mst::cli
