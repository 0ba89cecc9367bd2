/*
 * Puts the POSIX socket calls behind UdpSocket, WakeFd and TransactionIds. Addresses and ports
 * cross the interface in host order, and SocketAddress converts them to network order for every
 * bind, connect and send. SendTo and Receive map errno to small enums so callers branch on
 * outcomes, and Receive applies the size, family, port and subnet checks before it hands out a
 * datagram. The option setters ignore setsockopt's result, except SetSendBuffer, which reads back
 * the size granted.
 */
#include "LanSockets.h"

#include <QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace kestrane::lan {
namespace {

sockaddr_in SocketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_addr.s_addr = htonl(address);
    out.sin_port = htons(port);
    return out;
}

} // namespace

// Non-blocking, so every send and receive returns at once; a failed socket() leaves m_fd at -1,
// which IsOpen reports.
UdpSocket::UdpSocket() : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}

UdpSocket::~UdpSocket()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool UdpSocket::Bind()
{
    // Port 0 lets the system pick an ephemeral port, and INADDR_ANY takes datagrams arriving on
    // any local address.
    const sockaddr_in any = SocketAddress(INADDR_ANY, 0);
    return bind(m_fd, reinterpret_cast<const sockaddr *>(&any), sizeof any) == 0;
}

uint32_t GroupAddress(const char *dotted)
{
    in_addr parsed{};
    inet_pton(AF_INET, dotted, &parsed);
    return ntohl(parsed.s_addr);
}

int SendBufferBytesFor(size_t requests)
{
    // What one small datagram takes of a send buffer, with the kernel's bookkeeping (measured:
    // 257 requests fill the usual 208 KiB).
    constexpr size_t BytesPerQueuedRequest = 1024;
    constexpr size_t MaxSendBufferBytes = 4 << 20;
    // Example: 100 requests ask for 102400 bytes; 5000 would ask for 5120000 and are capped at
    // 4194304 (4 MiB). The system may still grant another size, which SetSendBuffer returns.
    return int(std::min(requests * BytesPerQueuedRequest, MaxSendBufferBytes));
}

// Starts with a count of 0, so it is not readable until something writes to it.
WakeFd::WakeFd() : fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeFd::~WakeFd()
{
    if (fd >= 0)
        close(fd);
}

bool UdpSocket::Connect(uint32_t address, uint16_t port)
{
    const sockaddr_in to = SocketAddress(address, port);
    // On a UDP socket this sends nothing: it fixes the peer, so other senders are filtered out and
    // a port-unreachable reply shows up as ECONNREFUSED on later calls.
    return connect(m_fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0;
}

void UdpSocket::AllowBroadcast()
{
    const int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

void UdpSocket::SetMulticastTtl(int ttl)
{
    setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
}

void UdpSocket::SetReceiveBuffer(int bytes)
{
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

int UdpSocket::SetSendBuffer(int bytes)
{
    setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    int granted = 0;
    socklen_t length = sizeof granted;
    // Reads back what the system applied, which on Linux is about double the request (the kernel
    // counts its bookkeeping) and is bounded by system limits.
    getsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &granted, &length);
    return granted;
}

void UdpSocket::SetMulticastInterface(const LanInterface &link)
{
    ip_mreqn request{};
    // The interface index selects the outgoing link; its address is given as well.
    request.imr_ifindex = int(link.index);
    request.imr_address.s_addr = htonl(link.address);
    setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request);
}

UdpSocket::Sent UdpSocket::SendTo(QByteArrayView packet, uint32_t address, uint16_t port)
{
    const sockaddr_in to = SocketAddress(address, port);
    // MSG_NOSIGNAL keeps a send error from raising SIGPIPE.
    if (sendto(m_fd, packet.data(), size_t(packet.size()), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to),
               sizeof to)
        >= 0)
        return Sent::Ok;
    switch (errno) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        // EAGAIN and EWOULDBLOCK may be the same value, so the second label is only compiled when
        // they differ, avoiding a duplicate case.
        return Sent::Full;
    case ENOBUFS:
        return Sent::NoBuffers;
    case EINTR:
        return Sent::Interrupted;
    case ECONNREFUSED:
        return Sent::Refused;
    default:
        return Sent::Failed;
    }
}

UdpSocket::Received UdpSocket::Receive(DatagramBuffer &buffer, qsizetype &length, DatagramSender &from, uint16_t port,
                                       const std::vector<LanInterface> &believe)
{
    sockaddr_in source{};
    socklen_t sourceLength = sizeof source;
    // MSG_TRUNC makes recvfrom return the datagram's real length even when only part of it fit in
    // the buffer.
    const ssize_t n = recvfrom(m_fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr *>(&source), &sourceLength);
    if (n < 0) {
        if (errno == EINTR)
            return Received::Interrupted;
        // Any other error, EAGAIN included, reads as None, which ends the drain of this socket.
        return errno == ECONNREFUSED ? Received::Refused : Received::None;
    }
    // A datagram longer than MaxDatagramBytes is dropped whole rather than read cut short, as are
    // empty datagrams and short or non-IPv4 source addresses; Dropped keeps the caller reading.
    if (n == 0 || n > MaxDatagramBytes || sourceLength < socklen_t(sizeof source) || source.sin_family != AF_INET)
        return Received::Dropped;
    from.address = ntohl(source.sin_addr.s_addr);
    from.port = ntohs(source.sin_port);
    if (from.port != port || !IsOnLink(believe, from.address))
        return Received::Dropped;
    length = qsizetype(n);
    return Received::Datagram;
}

uint16_t TransactionIds::Next()
{
    for (;;) {
        // Draws from Qt's system-wide generator, which is backed by the operating system's random
        // source; zero is never handed out.
        const auto id = uint16_t(QRandomGenerator::system()->generate() & 0xffff);
        if (id == 0)
            continue;
        // Only 65,535 ids exist: once most are taken, repeats are allowed.
        if (m_used.size() >= 60000 || m_used.insert(id).second)
            return id;
    }
}

} // namespace kestrane::lan
