/*
 * Parses the command line and hands the options to runGame; a bad option exits with 2.
 */
#include <cstdio>

#include "app/options.h"
#include "app/runner.h"

int main(int argc, char** argv) {
    qv::Options options;
    std::string error;
    if (!qv::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "quorvane: %s\n", error.c_str());
        return 2;
    }
    return qv::runGame(options, argv[0]);
}
