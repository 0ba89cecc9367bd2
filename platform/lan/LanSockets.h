#pragma once
// Small pieces the lookups and discovery rounds share: a UDP socket that closes itself, socket
// addresses, reading a datagram, and transaction ids that cannot be guessed from outside.
#include "LanLimits.h"

#include <netinet/in.h>
#include <sys/types.h>

#include <array>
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

// Where a datagram came from, in host order.
struct DatagramSender {
    uint32_t address = 0;
    uint16_t port = 0;
};
// Room for a datagram of MaxDatagramBytes and one byte more, which tells a larger one.
using DatagramBuffer = std::array<char, MaxDatagramBytes + 1>;

// Reads one datagram waiting on `fd` without waiting for one. Returns its length, with its
// sender in `from`; 0 when it is dropped (empty, larger than MaxDatagramBytes, or not from an
// IPv4 sender); -1 when none waits or the socket reports an error, errno saying which.
ssize_t ReadDatagram(int fd, DatagramBuffer &buffer, DatagramSender &from);

// Random and never zero; no id comes twice from one generator until 60,000 were handed out.
class TransactionIds {
public:
    uint16_t Next();

private:
    std::set<uint16_t> m_used;
};

} // namespace kestrane::lan
