#include "lookup.h"

#include "latin1.h"
#include "sockio.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace webclient {

namespace {

// What the lookup thread and the waiting caller share. Either may be the
// last to let go: a lookup that outlives its wait still has it to write to.
struct Lookup
{
    std::mutex mutex;
    bool done = false;
    std::vector<std::string> addresses;
    int signal = -1;    // readable once done

    ~Lookup()
    {
        if (signal >= 0)
            ::close(signal);
    }
};

// 0.0.0.0/8 is "this network": Linux connects 0.0.0.0 to the local machine,
// and block lists answer it for names they hide. The broadcast address is
// no host either.
bool namesAHost(const in_addr& address)
{
    const uint32_t a = ntohl(address.s_addr);
    return (a >> 24) != 0 && a != 0xFFFFFFFFu;
}

void addAddress(std::vector<std::string>& list, const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = "";
    if (!namesAHost(address) || !::inet_ntop(AF_INET, &address, text, sizeof text))
        return;
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}

void lookUp(const std::shared_ptr<Lookup>& state, const std::string& name)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<std::string> addresses;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0) {
        for (const addrinfo* a = found; a; a = a->ai_next)
            if (a->ai_family == AF_INET)
                addAddress(addresses, reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr);
        ::freeaddrinfo(found);
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->addresses = addresses;
        state->done = true;
    }
    const uint64_t one = 1;
    if (::write(state->signal, &one, sizeof one) < 0) {
        // The waiter sees the lookup done at its next look, or times out.
    }
}

// The records that SharedAddress objects hold open, newest last.
std::vector<HostAddress::Record*>& sharedRecords()
{
    static std::vector<HostAddress::Record*> records;
    return records;
}

HostAddress::Record* sharedRecord(const wxString& host)
{
    for (HostAddress::Record* r : sharedRecords())
        if (r->host == host)
            return r;
    return nullptr;
}

} // namespace

std::vector<std::string> lookUpAddresses(const wxString& host)
{
    // A NUL would cut the name short: the system would look up another.
    const std::string name = toLatin1(host);
    if (name.empty() || name.find('\0') != std::string::npos)
        return {};
    std::vector<std::string> addresses;
    in_addr numeric;
    if (::inet_pton(AF_INET, name.c_str(), &numeric) == 1) {
        addAddress(addresses, numeric);     // nothing to look up
        return addresses;
    }

    auto state = std::make_shared<Lookup>();
    state->signal = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->signal < 0)
        return {};
    try {
        std::thread(lookUp, state, name).detach();
    } catch (const std::system_error&) {
        return {};
    }
    if (waitReady([&] { return state->signal; }, POLLIN, kLookupWaitSeconds) != Ready::Yes)
        return {};
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->done)
        addresses.swap(state->addresses);
    return addresses;
}

HostAddress::Record& HostAddress::recordFor(const wxString& host)
{
    if (Record* shared = sharedRecord(host))
        return *shared;
    if (m_own.host != host) {
        m_own = Record();
        m_own.host = host;
    }
    return m_own;
}

std::vector<std::string> HostAddress::of(const wxString& host)
{
    Record& r = recordFor(host);
    if (r.addresses.empty() && !r.gaveUp) {
        r.addresses = lookUpAddresses(host);
        // A run does not wait for the resolver again once it failed; an
        // abandoned wait is no failure of the name.
        r.gaveUp = r.shared && r.addresses.empty() && !waitsAbandoned();
    }
    return r.addresses;
}

void HostAddress::connected(const wxString& host, const std::string& address)
{
    std::vector<std::string>& list = recordFor(host).addresses;
    const auto it = std::find(list.begin(), list.end(), address);
    if (it != list.end())
        std::rotate(list.begin(), it, it + 1);
}

void HostAddress::failed(const wxString& host)
{
    recordFor(host).addresses.clear();
}

SharedAddress::SharedAddress(const wxString& host)
{
    if (sharedRecord(host))
        return;
    m_record.host = host;
    m_record.shared = true;
    sharedRecords().push_back(&m_record);
    m_open = true;
}

SharedAddress::~SharedAddress()
{
    if (m_open) {
        std::vector<HostAddress::Record*>& records = sharedRecords();
        records.erase(std::remove(records.begin(), records.end(), &m_record), records.end());
    }
}

} // namespace webclient
