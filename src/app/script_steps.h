#pragma once
// The steps a script may use, in one table: each step's arguments (type, whether required, the
// default of an optional one) and what it does. The same row checks a line before the first
// frame runs and runs it later, so a step cannot be run with arguments it was not checked for.
#include <nlohmann/json.hpp>
#include <string>

namespace qv {

class Engine;
struct ScriptStep;  // a row of the table

// The row for a script line, or null with `error` saying what is wrong with the line: an
// unknown step, an argument the step does not take or of the wrong type, or one it needs.
const ScriptStep* checkScriptStep(const nlohmann::json& line, std::string& error);

// Runs a line that checkScriptStep accepted; false with a one-line reason when the step fails.
bool runScriptStep(const ScriptStep& step, Engine& engine, const nlohmann::json& line,
                   std::string& error);

}  // namespace qv
