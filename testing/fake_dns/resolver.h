#ifndef KORVEL_TESTING_RESOLVER_H
#define KORVEL_TESTING_RESOLVER_H

// System files of a test's own: the test process (and every program it
// starts afterwards) sees them in a mount namespace of its own, the rest of
// the machine keeps the real ones.

#include <string>
#include <vector>

namespace fakedns {

// Gives this process a mount namespace of its own in which nothing mounted
// reaches the machine's. False when that is not allowed.
bool privateMounts();

// Puts a file holding `content` over the system file `path`, in this
// process's mount namespace (see privateMounts). The file is written into
// the folder `scratch`, under the system file's own name.
bool replaceFile(const std::string& path, const std::string& content, const std::string& scratch);

// A resolver configuration of the test's own: host names are looked up in
// the system's hosts file less `withoutName`, then by DNS at 127.0.0.1
// (fake_dns.h) and nowhere else. Files are written into `scratch`. False
// when a mount fails.
bool useOwnResolver(const std::string& scratch, const std::string& withoutName);

// Every IPv4 address the system's lookup gives for `name`, in its order: it
// sorts the name server's records by rules of its own.
std::vector<std::string> systemAddresses(const std::string& name);

} // namespace fakedns

#endif
