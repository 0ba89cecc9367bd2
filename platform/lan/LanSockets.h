#pragma once
// Small pieces the discovery rounds share: a UDP socket that closes itself, socket addresses,
// and transaction ids that cannot be guessed from outside.
#include <netinet/in.h>

#include <cstdint>
#include <set>

namespace kestrane::lan {

// A non-blocking, close-on-exec IPv4 UDP socket; closed when it goes.
class UdpSocket {
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket &) = delete;
    UdpSocket &operator=(const UdpSocket &) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// `address` and `port` in host order.
sockaddr_in SocketAddress(uint32_t address, uint16_t port);

// Random and never zero; no id comes twice from one generator until 60,000 were handed out.
class TransactionIds {
public:
    uint16_t Next();

private:
    std::set<uint16_t> m_used;
};

} // namespace kestrane::lan
