#pragma once
// The one way mst prints a JSON object: on standard output, one object per run. Texts that
// came from a printer, a module, a file or the command line may hold bytes that are not
// UTF-8; the printer never aborts on them.
#include <nlohmann/json.hpp>

namespace mst::cli {

// indent < 0: one line; otherwise pretty-printed with that indent.
void printJson(const nlohmann::json& j, int indent = -1);

} // namespace mst::cli
