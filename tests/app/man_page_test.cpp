// The installed manual page lists what --help lists: an option added to the program and not
// to the page is a page that lies by omission.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/options.h"

namespace qv {
namespace {

// roff writes a dash as "\-".
std::string roff(const std::string& option) {
    std::string out;
    for (char c : option) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

TEST(ManPage, NamesEveryOptionOfTheHelpText) {
    std::ifstream in(std::string(QV_TEST_FIXTURES) + "/../../packaging/linux/quorvane.6");
    ASSERT_TRUE(in) << "no manual page";
    std::stringstream page;
    page << in.rdbuf();
    std::istringstream help(usage());
    int options = 0;
    for (std::string line; std::getline(help, line);) {
        const auto start = line.find("--");
        if (start == std::string::npos || line.find_first_not_of(' ') != start) continue;
        const std::string option = line.substr(start, line.find(' ', start) - start);
        ++options;
        EXPECT_NE(page.str().find(roff(option)), std::string::npos)
            << option << " is in --help but not in the manual page";
    }
    EXPECT_GT(options, 10) << "the help text was not read";
}

}  // namespace
}  // namespace qv
