#ifndef KORVEL_UPDATER_TESTS_LISTINGPAGE_H
#define KORVEL_UPDATER_TESTS_LISTINGPAGE_H

// Update folder listings built to order, as Apache's index writes them: one
// table row per line.

#include <string>

namespace listingpage {

const char kNewDate[] = "01-Jul-2010 09:05  ";     // a day after 30-Jun-2010 16:31

// One file row, on a line of its own.
inline std::string row(const std::string& name, const std::string& date = kNewDate,
                       const std::string& description = "&nbsp;")
{
    return "<tr><td valign=\"top\"><img src=\"/icons/text.gif\" alt=\"[TXT]\"></td><td><a href=\"" + name +
           "\">" + name + "</a></td><td align=\"right\">" + date +
           "</td><td align=\"right\">1.2K</td><td>" + description + "</td></tr>\n";
}

// A whole index around the rows: the column heads with their sort links and
// the parent row before them, the table's end and the signature after them.
inline std::string page(const std::string& rows)
{
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n"
           "<html>\n <head>\n  <title>Index of /KVL/update</title>\n </head>\n <body>\n"
           "<h1>Index of /KVL/update</h1>\n"
           "<table><tr><th><img src=\"/icons/blank.gif\" alt=\"[ICO]\"></th><th><a href=\"?C=N;O=D\">Name</a>"
           "</th><th><a href=\"?C=M;O=A\">Last modified</a></th><th><a href=\"?C=S;O=A\">Size</a></th>"
           "<th><a href=\"?C=D;O=A\">Description</a></th></tr><tr><th colspan=\"5\"><hr></th></tr>\n"
           "<tr><td valign=\"top\"><img src=\"/icons/back.gif\" alt=\"[DIR]\"></td><td><a href=\"/KVL/\">"
           "Parent Directory</a></td><td>&nbsp;</td><td align=\"right\">  - </td><td>&nbsp;</td></tr>\n" +
           rows +
           "<tr><th colspan=\"5\"><hr></th></tr>\n</table>\n"
           "<address>Apache/2.2.16 (Debian) Server at update.korvel.example Port 80</address>\n"
           "</body></html>\n";
}

// The head of a 200 answer with that length; the body follows.
inline std::string okHead(unsigned long long length)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
}

} // namespace listingpage

#endif
