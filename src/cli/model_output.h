#pragma once
// How mst shows the answer to the model query: the model's name when the reply names one of
// the list, else null with the reply itself ("modelReply"), since index 0, which the rules
// then use, is no model the printer named.
#include <string>

#include <nlohmann/json.hpp>

#include "cli/json_output.h"
#include "printer/model.h"

namespace mst::cli {

// The "model" field: the list name, or null for a reply that names none.
inline nlohmann::ordered_json modelJson(const ModelReply& model)
{
    if (!model.nameIndex) return nullptr;
    return std::string(kModelNames[static_cast<std::size_t>(*model.nameIndex)]);
}

// "RX-C3 (index 2)", or "not recognised, the printer answered "QL-320" (index 0 for the
// rules)" with the reply quoted and its control characters escaped.
inline std::string modelLine(const ModelReply& model)
{
    if (model.nameIndex)
        return std::string(kModelNames[static_cast<std::size_t>(*model.nameIndex)]) + " (index " +
               std::to_string(model.index) + ")";
    return "not recognised, the printer answered " + jsonText(nlohmann::json(model.text)) + " (index " +
           std::to_string(model.index) + " for the rules)";
}

} // namespace mst::cli
