// plzgen <plz.tsv> <output.cpp>: writes the place library's built-in table.
#include "plzgen.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: plzgen <plz.tsv> <output.cpp>\n";
        return 2;
    }
    const std::string input = argv[1], output = argv[2];
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "plzgen: cannot open " << input << "\n";
        return 1;
    }
    std::vector<plzgen::Row> rows;
    std::string error;
    // readRows stops at the first bad line and nothing is written, so an existing output stays as
    // it was.
    if (!plzgen::readRows(in, rows, error)) {
        std::cerr << "plzgen: " << input << ": " << error << "\n";
        return 1;
    }
    // Written beside the target and renamed, so a failed run leaves no half table.
    const std::string temp = output + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        const std::string::size_type slash = input.find_last_of('/');
        // Only the part after the last '/' is cited in the generated header: "data/plz.tsv"
        // appears as "plz.tsv".
        plzgen::writeSource(out, rows, slash == std::string::npos ? input : input.substr(slash + 1));
        // Closing flushes the buffer first, so a write error that shows only on the flush still
        // fails the run.
        out.close();
        if (!out) {
            std::cerr << "plzgen: cannot write " << temp << "\n";
            std::remove(temp.c_str());
            return 1;
        }
    }
    // On a failed rename the temporary file is removed, so no stray table is left beside the
    // output.
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::cerr << "plzgen: cannot rename " << temp << " to " << output << "\n";
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
