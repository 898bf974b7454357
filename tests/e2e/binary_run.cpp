/*
 * Runs a program through the shell and turns what it leaves in a test's folder into values to
 * compare. A test first takes a folder from freshTestDir or freshDir, then passes it to runBinary,
 * which hands over to runProgram. Output goes to files in that folder and is read back once the
 * program has ended; the JSON readers do the same for dumps.
 */
#include "e2e/binary_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qv::e2e {

fs::path freshDir(const std::string& name) {
    const fs::path dir = fs::path(QV_BUILD_DIR) / "e2e" / (name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

fs::path freshTestDir() {
    // There is a current test only while one is running, so this cannot be called from global
    // set-up.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names, which would otherwise become nested
    // folders.
    for (char& c : name)
        if (c == '/') c = '_';
    return freshDir(name);
}

std::string quoted(const std::string& word) {
    std::string q = "'";
    // A quote inside the word closes the string, adds an escaped quote and reopens it: it's
    // becomes 'it'\''s'.
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

BinaryRun runBinary(const fs::path& dir, const std::string& args, const RunOptions& options) {
    return runProgram(dir, QV_BINARY, args, options);
}

BinaryRun runProgram(const fs::path& dir, const fs::path& program, const std::string& args,
                     const RunOptions& options) {
    const fs::path outFile = dir / "out.txt", errFile = dir / "err.txt";
    std::string cmd = options.env.empty() ? "" : options.env + " ";
    cmd += quoted(program.string()) + " " + args + " >" + quoted(outFile.string());
    // 2>&1 must follow the stdout redirection, or stderr would go to the old stdout.
    cmd += options.mergeOutput ? " 2>&1" : " 2>" + quoted(errFile.string());
    const int raw = std::system(cmd.c_str());
    BinaryRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readText(outFile);
    if (!options.mergeOutput) r.err = readText(errFile);
    return r;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Json readJson(const fs::path& file) {
    std::ifstream in(file);
    return Json::parse(in);
}

std::vector<Json> readJsonLines(const fs::path& file) {
    std::vector<Json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(Json::parse(line));
    return out;
}

const Json* dumpObject(const Json& dump, const std::string& path) {
    // The pointer leads into `dump`, which must outlive it.
    for (const Json& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

}  // namespace qv::e2e
