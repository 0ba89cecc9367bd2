#include "MdnsDiscovery.h"

#include "LanChecks.h"
#include "LanLimits.h"

#include <QElapsedTimer>

#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <deque>

namespace kestrane::lan {
namespace {

constexpr int TickMs = 10;
constexpr int ReceiveBufferBytes = 1 << 20;
constexpr int MaxReadsPerWake = 256;
constexpr uint32_t MdnsGroupAddress = 0xe00000fb;   // 224.0.0.251

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A name as a map key: its labels with their lengths, ASCII letters in lower case (as
// multicast DNS compares names).
QByteArray NameKey(const DnsName &name)
{
    QByteArray key;
    for (const QByteArray &label : name) {
        key.append(char(label.size()));
        for (const char c : label)
            key.append(AsciiLower(c));
    }
    return key;
}

DnsName Labels(std::initializer_list<const char *> labels)
{
    DnsName name;
    for (const char *label : labels)
        name.append(QByteArray(label));
    return name;
}

const DnsName &ServiceEnumeration()
{
    static const DnsName name = Labels({"_services", "_dns-sd", "_udp", "local"});
    return name;
}

const DnsName &DeviceInfoType()
{
    static const DnsName name = Labels({"_device-info", "_tcp", "local"});
    return name;
}

bool IsClassIn(uint16_t cls)
{
    return (cls & 0x7fff) == rr::ClassIN;   // the top bit is multicast DNS's cache-flush bit
}

} // namespace

QString MdnsHost::Comment() const
{
    QString comment = instances.join(QStringLiteral(", "));
    if (!model.isEmpty()) {
        if (!comment.isEmpty())
            comment += u' ';
        comment += QStringLiteral("(") + model + QStringLiteral(")");
    }
    return comment;
}

MdnsCollector::MdnsCollector()
{
    Ask(ServiceEnumeration(), rr::PTR, true);
}

std::vector<MdnsCollector::Question> MdnsCollector::TakeQuestions()
{
    std::vector<Question> out;
    out.swap(m_outbox);
    return out;
}

void MdnsCollector::Ask(const DnsName &name, uint16_t type, bool repeat)
{
    QByteArray key = NameKey(name);
    key.append(char(type >> 8)).append(char(type & 0xff));
    if (m_askedByKey.count(key) != 0)
        return;
    const uint16_t id = m_ids.Next();
    QByteArray packet = BuildDnsQuery(id, 0, name, type, rr::ClassIN);
    if (packet.isEmpty())
        return;
    m_askedByKey.emplace(key, id);
    m_asked.emplace(id, Asked{name, type, false});
    m_outbox.push_back({id, name, type, std::move(packet), repeat});
}

bool MdnsCollector::Answered(uint16_t id) const
{
    const auto it = m_asked.find(id);
    return it != m_asked.end() && it->second.answered;
}

std::optional<uint16_t> MdnsCollector::IdOf(const DnsName &name, uint16_t type) const
{
    QByteArray key = NameKey(name);
    key.append(char(type >> 8)).append(char(type & 0xff));
    const auto it = m_askedByKey.find(key);
    if (it == m_askedByKey.end())
        return std::nullopt;
    return it->second;
}

bool MdnsCollector::Take(QByteArrayView packet, uint32_t from, qint64 nowMs)
{
    const auto message = ParseDnsMessage(packet, Dialect::Dns);
    // A truncated answer is still read: what it holds is whole, and the questions below ask
    // for what it left out.
    if (!message || !message->IsResponse() || message->Opcode() != 0 || message->Rcode() != 0)
        return false;
    const auto asked = m_asked.find(message->id);
    if (asked == m_asked.end())
        return false;
    const DnsName question = asked->second.name;
    const uint16_t questionType = asked->second.type;
    if (message->questions.size() != 1 || !SameName(message->questions[0].name, question)
        || message->questions[0].type != questionType || !IsClassIn(message->questions[0].cls))
        return false;
    asked->second.answered = true;

    bool news = false;
    std::vector<QByteArray> fresh;
    const bool enumeration = SameName(question, ServiceEnumeration());
    for (const DnsRecord &record : message->records) {
        if (record.type != rr::PTR || questionType != rr::PTR || !IsClassIn(record.cls)
            || !SameName(record.name, question))
            continue;
        news = (enumeration ? TakeType(record, from) : TakeInstance(record, question, from, fresh)) || news;
    }
    for (const DnsRecord &record : message->records) {
        if (record.type == rr::SRV && IsClassIn(record.cls))
            news = TakeSrv(record, from, nowMs) || news;
    }
    for (const DnsRecord &record : message->records) {
        if (record.type == rr::TXT && IsClassIn(record.cls))
            news = TakeTxt(record, from) || news;
    }
    // What the answer left out is asked for.
    for (const QByteArray &key : fresh) {
        const Instance &instance = m_instances[key];
        if (!instance.srvRead)
            Ask(instance.name, rr::SRV, false);
        if (instance.deviceInfo && instance.model.isEmpty())
            Ask(instance.name, rr::TXT, false);
    }
    return news;
}

bool MdnsCollector::TakeType(const DnsRecord &record, uint32_t from)
{
    if (!IsServiceType(record.target))
        return false;
    const QByteArray key = NameKey(record.target);
    if (m_types.count(key) != 0 || int(m_types.size()) >= MaxServiceTypes)
        return false;
    const auto sender = m_typesFrom.find(from);
    if (sender != m_typesFrom.end() && sender->second >= MaxServiceTypesPerSender)
        return false;
    m_types.insert(key);
    ++m_typesFrom[from];
    Ask(record.target, rr::PTR, true);
    return true;
}

bool MdnsCollector::TakeInstance(const DnsRecord &record, const DnsName &type, uint32_t from,
                                 std::vector<QByteArray> &fresh)
{
    const DnsName &target = record.target;
    if (target.size() != type.size() + 1 || !SameName(target.mid(1), type))
        return false;
    const auto text = ServiceInstanceText(target[0]);
    if (!text)
        return false;
    const QByteArray key = NameKey(target);
    if (m_instances.count(key) != 0 || int(m_instances.size()) >= MaxServiceInstances)
        return false;
    const auto sender = m_instancesFrom.find(from);
    if (sender != m_instancesFrom.end() && sender->second >= MaxInstancesPerSender)
        return false;
    ++m_instancesFrom[from];
    Instance instance;
    instance.name = target;
    instance.text = *text;
    instance.deviceInfo = SameName(type, DeviceInfoType());
    instance.from = from;
    m_instances.emplace(key, std::move(instance));
    fresh.push_back(key);
    return true;
}

int MdnsCollector::HostFor(const DnsName &target, uint32_t from, qint64 nowMs)
{
    DnsName host = target;
    if (host.size() > 1 && SameName({host.back()}, {QByteArrayLiteral("local")}))
        host.removeLast();
    const auto text = DnsNameText(host);
    if (!text)
        return -1;
    const QByteArray key = NameKey(host);
    if (const auto it = m_hostByKey.find(key); it != m_hostByKey.end())
        return m_hosts[size_t(it->second)].info.address == from ? it->second : -1;
    if (int(m_hosts.size()) >= MaxMdnsHosts)
        return -1;
    Host created;
    created.info.name = *text;
    created.info.address = from;
    created.info.seenMs = nowMs;
    m_hosts.push_back(std::move(created));
    const int index = int(m_hosts.size()) - 1;
    m_hostByKey.emplace(key, index);
    return index;
}

bool MdnsCollector::TakeSrv(const DnsRecord &record, uint32_t from, qint64 nowMs)
{
    const auto it = m_instances.find(NameKey(record.name));
    if (it == m_instances.end())
        return false;
    Instance &instance = it->second;
    // Only the host that announced the instance says where it lives, and only once.
    if (instance.from != from || instance.srvRead)
        return false;
    instance.srvRead = true;
    const int index = HostFor(record.target, from, nowMs);
    if (index < 0)
        return false;
    Host &host = m_hosts[size_t(index)];
    if (instance.deviceInfo) {
        instance.host = index;
        if (host.info.model.isEmpty() && !instance.model.isEmpty())
            host.info.model = instance.model;
        return true;
    }
    if (host.services >= MaxServicesPerHost)
        return false;
    ++host.services;
    instance.host = index;
    const QString upper = instance.text.toUpper();
    if (instance.text.compare(host.info.name, Qt::CaseInsensitive) != 0 && !host.listed.contains(upper)) {
        host.listed.append(upper);
        host.info.instances.append(instance.text);
    }
    // Hosts that describe themselves without announcing the description as a service name it
    // after one of their services: ask for the first one's.
    if (!host.askedDeviceInfo) {
        host.askedDeviceInfo = true;
        DnsName deviceInfo = DeviceInfoType();
        deviceInfo.prepend(instance.name[0]);
        m_deviceInfoAsked.emplace(NameKey(deviceInfo), index);
        Ask(deviceInfo, rr::TXT, false);
    }
    return true;
}

bool MdnsCollector::TakeTxt(const DnsRecord &record, uint32_t from)
{
    const QByteArray key = NameKey(record.name);
    if (const auto it = m_instances.find(key); it != m_instances.end()) {
        Instance &instance = it->second;
        if (!instance.deviceInfo || instance.from != from || !instance.model.isEmpty())
            return false;
        const auto model = TxtValue(record.rdata, "model");
        if (!model)
            return false;
        instance.model = *model;
        if (instance.host >= 0 && m_hosts[size_t(instance.host)].info.model.isEmpty())
            m_hosts[size_t(instance.host)].info.model = *model;
        return true;
    }
    const auto asked = m_deviceInfoAsked.find(key);
    if (asked == m_deviceInfoAsked.end())
        return false;
    MdnsHost &host = m_hosts[size_t(asked->second)].info;
    if (host.address != from || !host.model.isEmpty())
        return false;
    const auto model = TxtValue(record.rdata, "model");
    if (!model)
        return false;
    host.model = *model;
    return true;
}

std::vector<MdnsHost> MdnsCollector::Hosts() const
{
    std::vector<MdnsHost> out;
    out.reserve(m_hosts.size());
    for (const Host &host : m_hosts)
        out.push_back(host.info);
    return out;
}

namespace {

class Round {
public:
    Round(const MdnsRoundOptions &options, const std::atomic<bool> *cancel) : m_options(options), m_cancel(cancel) {}

    MdnsRoundResult Run()
    {
        MdnsRoundResult result;
        m_clock.start();
        if (Cancelled()) {
            result.cancelled = true;
            return result;
        }
        m_interfaces = m_options.interfaces ? m_options.interfaces() : ConnectedInterfaces();
        std::vector<unsigned> seen;
        for (const LanInterface &iface : m_interfaces) {
            if (iface.multicast && std::find(seen.begin(), seen.end(), iface.index) == seen.end()) {
                seen.push_back(iface.index);
                m_links.push_back(iface);
            }
        }
        result.interfaces = int(m_links.size());
        if (m_links.empty()) {
            result.ok = true;   // no LAN to ask: nothing to find
            return result;
        }
        if (!m_socket.IsOpen())
            return result;
        const int ttl = 255;
        setsockopt(m_socket.Fd(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
        setsockopt(m_socket.Fd(), SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes, sizeof ReceiveBufferBytes);
        const sockaddr_in any = SocketAddress(INADDR_ANY, 0);
        if (bind(m_socket.Fd(), reinterpret_cast<const sockaddr *>(&any), sizeof any) != 0)
            return result;

        const bool finished = Loop();
        result.cancelled = !finished;
        result.ok = finished;
        result.questions = int(m_questions.size());
        result.hosts = m_collector.Hosts();
        result.elapsedMs = m_clock.elapsed();
        return result;
    }

private:
    struct Pending {
        MdnsCollector::Question question;
        int sends = 0;          // rounds of sending begun
        int queued = 0;         // sends of the current round still waiting
        qint64 sentMs = -1;     // when the current round went out on every link
    };
    struct Send {
        size_t question;
        size_t link;
    };

    bool Cancelled() const { return m_cancel != nullptr && m_cancel->load(); }

    // False when cancelled.
    bool Loop()
    {
        qint64 lastActivity = 0;
        pollfd fd{m_socket.Fd(), POLLIN, 0};
        for (;;) {
            if (Cancelled())
                return false;
            qint64 now = m_clock.elapsed();
            if (now >= m_options.overallMs)
                return true;
            for (MdnsCollector::Question &question : m_collector.TakeQuestions()) {
                m_questions.push_back({std::move(question), 0, 0, -1});
                Queue(m_questions.size() - 1);
                lastActivity = now;
            }
            qint64 nextResend = -1;
            for (size_t i = 0; i < m_questions.size(); ++i) {
                Pending &p = m_questions[i];
                if (p.sends != 1 || p.sentMs < 0)
                    continue;
                if (!p.question.repeat && m_collector.Answered(p.question.id))
                    continue;
                const qint64 due = p.sentMs + m_options.retransmitMs;
                if (now >= due) {
                    Queue(i);
                    lastActivity = now;
                } else if (nextResend < 0 || due < nextResend) {
                    nextResend = due;
                }
            }
            const bool blocked = !SendQueued(now);
            now = m_clock.elapsed();
            if (m_queue.empty() && nextResend < 0 && now - lastActivity >= m_options.quietMs)
                return true;

            qint64 wait = std::min<qint64>(TickMs, m_options.overallMs - now);
            if (m_queue.empty()) {
                wait = std::min(wait, lastActivity + m_options.quietMs - now);
                if (nextResend >= 0)
                    wait = std::min(wait, nextResend - now);
            }
            fd.events = short(POLLIN | (blocked ? POLLOUT : 0));
            fd.revents = 0;
            const int ready = poll(&fd, 1, int(std::max<qint64>(wait, 0)));
            if (ready < 0 && errno != EINTR)
                return true;   // the socket broke: keep what came
            if (ready > 0 && (fd.revents & POLLIN) != 0 && Receive())
                lastActivity = m_clock.elapsed();
        }
    }

    void Queue(size_t question)
    {
        Pending &p = m_questions[question];
        ++p.sends;
        p.sentMs = -1;
        p.queued = int(m_links.size());
        for (size_t link = 0; link < m_links.size(); ++link)
            m_queue.push_back({question, link});
    }

    // Sends what is queued; false when the socket's buffer is full (the rest waits).
    bool SendQueued(qint64 now)
    {
        const sockaddr_in group = SocketAddress(MdnsGroupAddress, MdnsPort);
        while (!m_queue.empty()) {
            const Send send = m_queue.front();
            const LanInterface &link = m_links[send.link];
            if (send.link != m_currentLink) {
                ip_mreqn request{};
                request.imr_ifindex = int(link.index);
                request.imr_address.s_addr = htonl(link.address);
                setsockopt(m_socket.Fd(), IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request);
                m_currentLink = send.link;
            }
            const QByteArray &packet = m_questions[send.question].question.packet;
            const ssize_t sent = sendto(m_socket.Fd(), packet.constData(), size_t(packet.size()), MSG_NOSIGNAL,
                                        reinterpret_cast<const sockaddr *>(&group), sizeof group);
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS))
                return false;
            // Any other failure (the link went down) loses this send only.
            m_queue.pop_front();
            Pending &p = m_questions[send.question];
            if (--p.queued == 0)
                p.sentMs = now;
        }
        return true;
    }

    // Reads what is waiting; true when an answer brought anything new.
    bool Receive()
    {
        bool news = false;
        DatagramBuffer buffer;
        for (int i = 0; i < MaxReadsPerWake; ++i) {
            DatagramSender from;
            const ssize_t n = ReadDatagram(m_socket.Fd(), buffer, from);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            const uint32_t sender = from.address;
            if (n == 0 || from.port != MdnsPort || !IsPlausibleHostAddress(sender) || !IsOnLink(m_interfaces, sender))
                continue;
            news = m_collector.Take(QByteArrayView(buffer.data(), n), sender, m_clock.elapsed()) || news;
        }
        return news;
    }

    const MdnsRoundOptions &m_options;
    const std::atomic<bool> *m_cancel;
    QElapsedTimer m_clock;
    std::vector<LanInterface> m_interfaces;
    std::vector<LanInterface> m_links;
    UdpSocket m_socket;
    MdnsCollector m_collector;
    std::vector<Pending> m_questions;
    std::deque<Send> m_queue;
    size_t m_currentLink = size_t(-1);
};

} // namespace

MdnsRoundResult RunMdnsRound(const MdnsRoundOptions &options, const std::atomic<bool> *cancel)
{
    try {
        Round round(options, cancel);
        return round.Run();
    } catch (...) {
        return {};
    }
}

} // namespace kestrane::lan
