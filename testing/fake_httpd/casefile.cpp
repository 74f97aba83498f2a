/*
 * Reads a case file into (target, Reply) pairs, kept in the order the file gives them. Each line
 * is split by words, and quoted words are decoded by unescape. A top-level line either adds file
 * replies directly (file, dir) or opens a reply or raw block. The block collects settings until
 * its end line. HttpBlock turns the settings of a reply block into the raw bytes of a response.
 * Relative paths are resolved against the case file's folder. An error gives path, line number and
 * reason and stops the reading, but replies added before it stay in the list.
 */
#include "casefile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fakehttp {

namespace {

std::string readAll(const std::string& path, bool& ok)
{
    std::ifstream f(path, std::ios::binary);
    // ok only says whether the file opened; the contents are read either way and are empty when it
    // did not.
    ok = bool(f);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Splits a line into words; a word in double quotes is unescaped and may
// hold blanks. False on an unterminated string or a bad escape.
bool words(const std::string& line, std::vector<std::string>& out)
{
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            size_t j = i + 1;
            while (j < line.size() && line[j] != '"')
                j += line[j] == '\\' ? 2 : 1;
            if (j >= line.size())
                return false;
            std::string w;
            if (!unescape(line.substr(i + 1, j - i - 1), w))
                return false;
            out.push_back(w);
            i = j + 1;
        } else {
            // An unquoted word runs to the next blank or tab and is taken literally, backslashes
            // included.
            size_t j = line.find_first_of(" \t", i);
            if (j == std::string::npos)
                j = line.size();
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return true;
}

struct HttpBlock
{
    // The defaults are status 200, a computed Content-Length, no delay, and no cut or stall (-1).
    int status = 200;
    std::string headers;
    std::string body;
    bool withLength = true;
    std::string length;
    int delay = 0;
    long cutAfter = -1;
    long stallAfter = -1;

    Reply build() const
    {
        std::vector<std::pair<std::string, std::string>> none;
        std::string all = Reply::status(status, body, none, false).steps()[0].bytes;
        // Put the length and the extra headers in front of the blank line.
        size_t blank = all.find("\r\n\r\n") + 2;
        std::string extra;
        if (withLength)
            extra += "Content-Length: " + (length.empty() ? std::to_string(body.size()) : length) + "\r\n";
        extra += headers;
        all.insert(blank, extra);
        Reply r;
        if (delay > 0)
            r.sleepMs(delay);
        // cut-after wins over stall-after. Both count bytes of the whole response, headers
        // included, and a count past the end keeps all of it.
        if (cutAfter >= 0) {
            r.raw(all.substr(0, size_t(cutAfter))).close();
        } else if (stallAfter >= 0) {
            r.raw(all.substr(0, size_t(stallAfter))).stall();
        } else {
            r.raw(all);
        }
        return r;
    }
};

} // namespace

bool unescape(const std::string& in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (++i >= in.size())
            return false;
        switch (in[i]) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '0': out += '\0'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
            std::string hex = in.substr(i + 1, 2);
            // \x needs exactly two hex digits; "\x0a" gives the byte 10. Any other escape, or a
            // backslash at the end, fails.
            if (hex.size() != 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return false;
            out += char(std::strtol(hex.c_str(), nullptr, 16));
            // This steps over the two digits, and the loop's ++i moves past them.
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

bool readCaseFile(const std::string& path,
                  std::vector<std::pair<std::string, Reply>>& replies,
                  std::string& error)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = path + ": cannot open";
        return false;
    }
    const size_t slash = path.rfind('/');
    // base keeps its trailing slash. It is empty when the path has no slash, so relative paths are
    // then taken from the working folder.
    const std::string base = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    auto rel = [&](const std::string& p) { return !p.empty() && p[0] == '/' ? p : base + p; };

    enum { None, Http, Raw } block = None;
    std::string target;
    HttpBlock http;
    Reply raw;
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = path + ":" + std::to_string(number) + ": " + what;
        return false;
    };

    while (std::getline(f, line)) {
        ++number;
        // Lines ending in CRLF are read like LF lines.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> w;
        if (!words(line, w))
            return fail("bad string");
        // A line whose first word starts with # is a comment; blank lines are skipped.
        if (w.empty() || w[0][0] == '#')
            continue;
        const std::string& k = w[0];
        auto arg = [&](size_t i) { return i < w.size() ? w[i] : std::string(); };
        // A missing argument is an empty string, and num turns it, or any text that is not a
        // number, into 0.
        auto num = [&](size_t i) { return std::atol(arg(i).c_str()); };

        if (block == None) {
            // Top-level keywords need their exact word count, so "file" with a missing path is an
            // unknown line.
            if (k == "file" && w.size() == 3) {
                replies.emplace_back(w[1], Reply::okFile(rel(w[2])));
            } else if (k == "dir" && w.size() == 3) {
                DIR* d = opendir(rel(w[2]).c_str());
                if (!d)
                    return fail("cannot open folder " + w[2]);
                std::vector<std::string> names;
                while (dirent* e = readdir(d)) {
                    struct stat st;
                    std::string p = rel(w[2]) + "/" + e->d_name;
                    // Only regular files are taken (stat follows links), and they are sorted so
                    // the order does not depend on readdir. The target is the prefix joined
                    // directly to the file name, so "dir /s/ x" gives "/s/a.css".
                    if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                        names.push_back(e->d_name);
                }
                closedir(d);
                std::sort(names.begin(), names.end());
                for (const auto& n : names)
                    replies.emplace_back(w[1] + n, Reply::okFile(rel(w[2]) + "/" + n));
            } else if (k == "reply" && w.size() == 2) {
                block = Http;
                target = w[1];
                http = HttpBlock();
            } else if (k == "raw" && w.size() == 2) {
                block = Raw;
                target = w[1];
                raw = Reply();
            } else {
                return fail("unknown line");
            }
            continue;
        }

        if (k == "end") {
            // The block's reply is stored under the target given when the block opened.
            replies.emplace_back(target, block == Http ? http.build() : raw);
            block = None;
        } else if (block == Http) {
            // Repeated header and body lines add up, while status, length, delay, cut-after and
            // stall-after keep their last value.
            if (k == "status") http.status = int(num(1));
            else if (k == "header") http.headers += arg(1) + "\r\n";
            else if (k == "body") http.body += arg(1);
            else if (k == "body-file") {
                bool ok;
                http.body += readAll(rel(arg(1)), ok);
                if (!ok)
                    return fail("cannot read " + arg(1));
            }
            else if (k == "no-length") http.withLength = false;
            else if (k == "length") http.length = arg(1);
            else if (k == "delay") http.delay = int(num(1));
            else if (k == "cut-after") http.cutAfter = num(1);
            else if (k == "stall-after") http.stallAfter = num(1);
            else return fail("unknown reply line");
        } else {
            // Raw steps are appended in the order the lines give them.
            if (k == "send") raw.raw(arg(1));
            else if (k == "send-file") raw.file(rel(arg(1)));
            else if (k == "sleep") raw.sleepMs(int(num(1)));
            else if (k == "stall") raw.stall();
            else if (k == "close") raw.close();
            else if (k == "endless") raw.endless(arg(1), uint64_t(std::strtoull(arg(2).c_str(), nullptr, 10)));
            else return fail("unknown raw line");
        }
    }
    // A block still open at the end of the file is an error, and its reply is not added.
    if (block != None)
        return fail("missing end");
    return true;
}

} // namespace fakehttp
