#include "LanSockets.h"

#include <QRandomGenerator>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrane::lan {

UdpSocket::UdpSocket() : m_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}

UdpSocket::~UdpSocket()
{
    if (m_fd >= 0)
        close(m_fd);
}

sockaddr_in SocketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_addr.s_addr = htonl(address);
    out.sin_port = htons(port);
    return out;
}

ssize_t ReadDatagram(int fd, DatagramBuffer &buffer, DatagramSender &from)
{
    sockaddr_in source{};
    socklen_t sourceLength = sizeof source;
    const ssize_t n = recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr *>(&source), &sourceLength);
    if (n < 0)
        return -1;
    if (n > MaxDatagramBytes || sourceLength < socklen_t(sizeof source) || source.sin_family != AF_INET)
        return 0;
    from.address = ntohl(source.sin_addr.s_addr);
    from.port = ntohs(source.sin_port);
    return n;
}

uint16_t TransactionIds::Next()
{
    for (;;) {
        const auto id = uint16_t(QRandomGenerator::system()->generate() & 0xffff);
        if (id == 0)
            continue;
        // Only 65,535 ids exist: once most are taken, repeats are allowed.
        if (m_used.size() >= 60000 || m_used.insert(id).second)
            return id;
    }
}

} // namespace kestrane::lan
