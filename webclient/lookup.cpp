#include "lookup.h"

#include "latin1.h"
#include "sockio.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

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
    std::string address;
    int signal = -1;    // readable once done

    ~Lookup()
    {
        if (signal >= 0)
            ::close(signal);
    }
};

void lookUp(const std::shared_ptr<Lookup>& state, const std::string& name)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string address;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0) {
        char text[INET_ADDRSTRLEN] = "";
        const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            address = text;
        ::freeaddrinfo(found);
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->address = address;
        state->done = true;
    }
    const uint64_t one = 1;
    if (::write(state->signal, &one, sizeof one) < 0) {
        // The waiter sees the lookup done at its next look, or times out.
    }
}

} // namespace

std::string lookUpAddress(const wxString& host, long seconds)
{
    // A NUL would cut the name short: the system would look up another.
    const std::string name = toLatin1(host);
    if (name.empty() || name.find('\0') != std::string::npos)
        return std::string();
    in_addr numeric;
    if (::inet_pton(AF_INET, name.c_str(), &numeric) == 1)
        return name;    // nothing to look up

    auto state = std::make_shared<Lookup>();
    state->signal = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->signal < 0)
        return std::string();
    try {
        std::thread(lookUp, state, name).detach();
    } catch (const std::system_error&) {
        return std::string();
    }
    if (waitReady([&] { return state->signal; }, POLLIN, seconds) != Ready::Yes)
        return std::string();
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->done ? state->address : std::string();
}

std::string HostAddress::of(const wxString& host, long seconds)
{
    if (m_address.empty() || host != m_host) {
        m_host = host;
        m_address = lookUpAddress(host, seconds);
    }
    return m_address;
}

void HostAddress::forget()
{
    m_address.clear();
}

} // namespace webclient
