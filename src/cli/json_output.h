#pragma once
// The one way mst prints a JSON object: on standard output, one object per run. Texts that
// came from a printer, a module, a file or the command line may hold any bytes. Strings are
// written as they are where they are UTF-8; a byte that is not part of a valid UTF-8 sequence
// is written as the escape \u00XX of its value (the Latin-1 character of that byte), so that
// the output is always valid JSON in UTF-8 and no byte is lost or replaced. Fields that must
// keep exact bytes (element data) are given in hexadecimal.
#include <string>

#include <nlohmann/json.hpp>

namespace mst::cli {

// The text printJson writes (without its newline). indent < 0: one line; otherwise
// pretty-printed with that indent, as nlohmann's dump lays it out.
std::string jsonText(const nlohmann::json& j, int indent = -1);
std::string jsonText(const nlohmann::ordered_json& j, int indent = -1);

// Writes jsonText() and a newline to standard output and flushes it.
void printJson(const nlohmann::json& j, int indent = -1);
void printJson(const nlohmann::ordered_json& j, int indent = -1);

} // namespace mst::cli
