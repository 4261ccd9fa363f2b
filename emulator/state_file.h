// The virtual servo's state file (JSON, UTF-8), so that separate runs see one
// servo:
//   { "adapter": { "product": "<product string>" },
//     "servo": { "present": true,
//                "identity": "<8 hex digits: code, version high, middle, low>",
//                "memory": "<190 hex digits: the 95 memory bytes from address 0>" } }
// Keys missing from the file take their defaults. Other top-level keys (the
// bootloader's, for one) are kept as they are when the file is rewritten.
#pragma once

#include "virtual_servo.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace servoprog {

// A state file that cannot be read or does not hold a valid state.
class StateFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws StateFileError naming the file and the bad key.
VirtualServoState stateFromJson(const nlohmann::json& document, const std::string& fileName);
// Puts `state` into `document`, leaving other keys alone.
void stateToJson(const VirtualServoState& state, nlohmann::json& document);

// Reads and parses the file; throws StateFileError.
nlohmann::json readStateFile(const std::string& fileName);
// Writes a temporary file beside the target and renames it over the target,
// so an interrupted run never leaves half a file; throws StateFileError.
void writeStateFile(const std::string& fileName, const nlohmann::json& document);

}  // namespace servoprog
