#ifndef KORVEL_TESTING_CASEFILE_H
#define KORVEL_TESTING_CASEFILE_H

#include "fake_httpd.h"

#include <string>
#include <utility>
#include <vector>

namespace fakehttp {

// Reads a case file: the replies of one scenario, keyed by request target.
// Strings are double-quoted with C escapes (\r \n \t \0 \\ \" \xHH); paths
// of files are relative to the case file's folder. Lines:
//
//   # comment
//   file "/KVL/update/a.txt" a.txt       200 with the file's bytes
//   dir "/KVL/update/" files             every plain file of the folder, by name
//   reply "/KVL/update/ "                an HTTP answer, up to "end":
//     status 200                           status code (200 when absent)
//     header "Content-Type: text/html"     an extra header line
//     body "..." | body-file listing.html  body bytes (appended in order)
//     no-length | length 12                omit or override Content-Length
//     delay 100                            wait (ms) before answering
//     cut-after 40 | stall-after 40        send only that many bytes of the
//                                          whole answer, then close or stall
//   end
//   raw "/x"                             a script of steps, up to "end":
//     send "..." | send-file f | sleep 100 | stall | close | endless "..." [limit]
//   end
//
// A target named in several blocks gets them in turn, the last repeating.
// On a syntax error returns false and sets error to "file:line: what".
bool readCaseFile(const std::string& path,
                  std::vector<std::pair<std::string, Reply>>& replies,
                  std::string& error);

// Unescapes the inside of a quoted string; false on a bad escape.
bool unescape(const std::string& in, std::string& out);

} // namespace fakehttp

#endif
