/*
 * Gives a test a resolver setup of its own. useOwnResolver moves the process into a private mount
 * namespace and puts an empty tmpfs over the name service cache folder when there is one. It then
 * bind-mounts rewritten copies of the hosts file, resolv.conf and nsswitch.conf over the
 * originals, so getaddrinfo in systemAddresses reads the copies. The chain of && stops at the
 * first step that fails. Because of that, nothing is mounted unless the namespace was made private
 * first.
 */
#include "resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace fakedns {

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string lower(std::string s)
{
    // Only ASCII letters are lowered.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// The hosts file without `name`: a line left with an address alone goes.
std::string hostsWithout(const std::string& hosts, const std::string& name)
{
    std::istringstream in(hosts);
    std::string line, out;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string address, word, names;
        words >> address;
        while (words >> word)
            if (lower(word) != lower(name))
                names += " " + word;
        if (!names.empty())
            out += address + names + "\n";
    }
    return out;
}

// The system's name service switch, with host names looked up in the
// hosts file and by DNS only: no cache, no other source.
std::string nsswitchFilesDns(const std::string& nsswitch)
{
    std::istringstream in(nsswitch);
    std::string line, out;
    while (std::getline(in, line))
        if (line.compare(0, 6, "hosts:") != 0)
            out += line + "\n";
    return out + "hosts: files dns\n";
}

} // namespace

bool privateMounts()
{
    // Recursive private propagation on / keeps later mounts from reaching the machine's namespace.
    return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool replaceFile(const std::string& path, const std::string& content, const std::string& scratch)
{
    // The copy is named after the last part of the path, so "/etc/hosts" is written as scratch +
    // "/hosts".
    const std::string copy = scratch + "/" + path.substr(path.rfind('/') + 1);
    std::ofstream(copy, std::ios::binary) << content;
    return mount(copy.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

bool useOwnResolver(const std::string& scratch, const std::string& withoutName)
{
    // Neither a name service cache daemon of the machine may answer.
    struct stat st;
    const bool nscd = stat("/run/nscd", &st) == 0 && S_ISDIR(st.st_mode);
    return privateMounts() &&
           (!nscd || mount("tmpfs", "/run/nscd", "tmpfs", 0, nullptr) == 0) &&
           replaceFile("/etc/hosts", hostsWithout(readFile("/etc/hosts"), withoutName), scratch) &&
           replaceFile("/etc/resolv.conf", "nameserver 127.0.0.1\n", scratch) &&
           replaceFile("/etc/nsswitch.conf", nsswitchFilesDns(readFile("/etc/nsswitch.conf")), scratch);
}

std::vector<std::string> systemAddresses(const std::string& name)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    // The socket type hint makes getaddrinfo return one entry per address rather than one per
    // socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    std::vector<std::string> out;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0)
        return out;
    for (addrinfo* a = res; a; a = a->ai_next) {
        char t[INET_ADDRSTRLEN] = "";
        // Each ai_addr is a sockaddr_in, because the family was limited to AF_INET.
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, t, sizeof t);
        out.push_back(t);
    }
    freeaddrinfo(res);
    return out;
}

} // namespace fakedns
