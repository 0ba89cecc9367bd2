#pragma once
// The one transport of every LAN exchange (lookups and discovery rounds): a non-blocking IPv4
// UDP socket with the few options they set, sending to an address, and reading what came back
// with the checks every answer must pass before a protocol looks at it: within MaxDatagramBytes,
// from an IPv4 sender, from the port the protocol answers from, from an address on one of this
// machine's subnets. Also transaction ids that cannot be guessed from outside.
#include "LanInterfaces.h"
#include "LanLimits.h"

#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace kestrane::lan {

// Where a datagram came from, in host order.
struct DatagramSender {
    uint32_t address = 0;
    uint16_t port = 0;
};
// Room for a datagram of MaxDatagramBytes and one byte more, which tells a larger one.
using DatagramBuffer = std::array<char, MaxDatagramBytes + 1>;

// A non-blocking, close-on-exec IPv4 UDP socket; closed when it goes. Addresses and ports in
// host order. The option setters are best effort: a system that refuses one leaves the default.
class UdpSocket {
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket &) = delete;
    UdpSocket &operator=(const UdpSocket &) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // To an ephemeral port on every address.
    bool Bind();
    // Only `address`'s datagrams reach the socket, and a host with nothing on the port refuses
    // at once.
    bool Connect(uint32_t address, uint16_t port);
    void AllowBroadcast();
    void SetMulticastTtl(int ttl);
    void SetReceiveBuffer(int bytes);
    // Returns the size the system granted.
    int SetSendBuffer(int bytes);
    // Multicast goes out on `link` from now on.
    void SetMulticastInterface(const LanInterface &link);

    enum class Sent { Ok, Full, NoBuffers, Interrupted, Refused, Failed };
    // Full: the send buffer takes no more for now (EAGAIN); NoBuffers: the system has none
    // (ENOBUFS); Refused: an earlier datagram was refused (ECONNREFUSED).
    Sent SendTo(QByteArrayView packet, uint32_t address, uint16_t port);

    enum class Received { Datagram, Dropped, Interrupted, Refused, None };
    // Reads one datagram without waiting. Datagram: its `length` bytes in `buffer` passed the
    // checks above (answers from `port` of an address on `believe`'s subnets), its sender in
    // `from`. Dropped: one was read and failed them. Refused: the peer refused what we sent.
    // None: nothing waits (or the socket reports another error).
    Received Receive(DatagramBuffer &buffer, qsizetype &length, DatagramSender &from, uint16_t port,
                     const std::vector<LanInterface> &believe);

private:
    int m_fd = -1;
};

// A multicast group's dotted address (LlmnrGroup, MdnsGroup) in host order.
uint32_t GroupAddress(const char *dotted);

// The send buffer for `requests` small datagrams that may all wait in it at once (unicast
// requests to addresses whose link-layer address is still being resolved stay charged to the
// socket until the link layer gives up on them), within a bound.
int SendBufferBytesFor(size_t requests);

// A non-blocking, close-on-exec eventfd, for waking another thread's poll(); closed when it
// goes. `fd` is -1 when the system gave none.
struct WakeFd {
    WakeFd();
    ~WakeFd();
    WakeFd(const WakeFd &) = delete;
    WakeFd &operator=(const WakeFd &) = delete;
    const int fd;
};

// Random and never zero; no id comes twice from one generator until 60,000 were handed out.
class TransactionIds {
public:
    uint16_t Next();

private:
    std::set<uint16_t> m_used;
};

} // namespace kestrane::lan
