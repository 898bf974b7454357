#pragma once
// Running the real quorvane binary from a test: one fresh folder per test under the build
// directory, the command line given as shell words (callers quote paths), stdout and stderr kept
// in files of that folder and read back, and the exit status as a plain number.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::e2e {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct BinaryRun {
    int status = -1;  // the exit code; -1 when the binary did not exit by itself
    std::string out;  // stdout, or stdout and stderr together when they were merged
    std::string err;  // stderr when kept apart
};

struct RunOptions {
    std::string env;           // "NAME=value ..." put before the command
    bool mergeOutput = false;  // stderr into stdout, in the order they were written
};

// An empty folder for one test: <build>/e2e/<name>-<pid>, removed first if it exists.
fs::path freshDir(const std::string& name);
// freshDir named after the running test (suite and test name).
fs::path freshTestDir();

// Runs the binary with `args` (shell words, appended as given); its stdout and stderr go to
// out.txt and err.txt in `dir`.
BinaryRun runBinary(const fs::path& dir, const std::string& args, const RunOptions& options = {});
// The same for another program (a packaged copy of the game, a packaging tool).
BinaryRun runProgram(const fs::path& dir, const fs::path& program, const std::string& args,
                     const RunOptions& options = {});

// Single-quotes a word for the shell.
std::string quoted(const std::string& word);

std::string readText(const fs::path& file);  // "" when the file is missing
Json readJson(const fs::path& file);         // throws when missing or not JSON
std::vector<Json> readJsonLines(const fs::path& file);
// The dump's entry for the object at `path` ("panels/completepanel"), or null.
const Json* dumpObject(const Json& dump, const std::string& path);

}  // namespace qv::e2e
