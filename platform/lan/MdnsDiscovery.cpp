/*
 * Collects hosts from one multicast DNS service discovery round. MdnsProtocol drives the exchange:
 * each Send takes the new questions MdnsCollector has queued, sends each one on every multicast
 * link, and sends it once more after the retransmit time; each datagram goes to
 * MdnsCollector::Take. The collector starts from the enumeration of service types, asks for the
 * instances of each type it finds, and then for the SRV and TXT records the answers left out. It
 * builds one host per SRV target, with the model taken from device-info TXT records, and caps
 * types, instances and hosts both overall and per sender. RunMdnsRound picks the links and ties
 * both into RunDiscovery.
 */
#include "MdnsDiscovery.h"

#include "LanChecks.h"
#include "LanLimits.h"
#include "LanRound.h"

#include <algorithm>
#include <deque>

namespace kestrane::lan {
namespace {

constexpr uint32_t MdnsGroupAddress = 0xe00000fb; // 224.0.0.251

char AsciiLower(char c)
{
    // Only A to Z are folded; every other byte, non-ASCII UTF-8 included, is kept as it is.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A name as a map key: its labels with their lengths, ASCII letters in lower case (as
// multicast DNS compares names).
QByteArray NameKey(const DnsName &name)
{
    // The length byte before each label keeps label boundaries in the key, so the labels "ab","c"
    // and "a","bc" give different keys.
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
    // Built once on first use; a function-local static is initialized only once, even with several
    // threads.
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
    return (cls & 0x7fff) == rr::ClassIN; // the top bit is multicast DNS's cache-flush bit
}

} // namespace

std::optional<QString> TxtValue(QByteArrayView rdata, QByteArrayView key)
{
    // A missing key gives nullopt before any text conversion.
    const auto value = TxtString(rdata, key);
    if (!value)
        return std::nullopt;
    return PeopleText(*value);
}

QString MdnsHost::Comment() const
{
    // Example: instances "Office" and "Scan" with model "X1" give "Office, Scan (X1)"; with no
    // instances, just "(X1)".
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
    // The collector starts with the one question that enumerates service types, and every later
    // question comes from answers. repeat is true, so it goes out a second time even after an
    // answer.
    Ask(ServiceEnumeration(), rr::PTR, true);
}

std::vector<MdnsCollector::Question> MdnsCollector::TakeQuestions()
{
    std::vector<Question> out;
    // The swap hands over the pending questions and leaves the outbox empty, so each question is
    // taken only once.
    out.swap(m_outbox);
    return out;
}

void MdnsCollector::Ask(const DnsName &name, uint16_t type, bool repeat)
{
    QByteArray key = NameKey(name);
    // The type's two bytes follow the name, so the same name asked as PTR and as SRV gets separate
    // entries.
    key.append(char(type >> 8)).append(char(type & 0xff));
    // A name and type already asked is never asked again, which also stops answers that point back
    // at earlier questions from looping.
    if (m_askedByKey.count(key) != 0)
        return;
    const uint16_t id = m_ids.Next();
    QByteArray packet = BuildDnsQuery(id, 0, name, type, rr::ClassIN);
    // When no query can be built, the drawn id is spent but nothing is recorded, so a later Ask of
    // the same name and type tries again.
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

// Returns true only when a record added a type, an instance, a host or a model; the protocol turns
// that into News, which restarts the quiet period.
bool MdnsCollector::Take(QByteArrayView packet, uint32_t from, qint64 nowMs)
{
    const auto message = ParseDnsMessage(packet, Dialect::Dns);
    // A truncated answer is still read: what it holds is whole, and the questions below ask
    // for what it left out.
    if (!message || !message->IsResponse() || message->Opcode() != 0 || message->Rcode() != 0)
        return false;
    // The reply is matched to its question by id alone; its question section must then repeat that
    // exact name and type, or the message is ignored.
    const auto asked = m_asked.find(message->id);
    if (asked == m_asked.end())
        return false;
    const DnsName question = asked->second.name;
    const uint16_t questionType = asked->second.type;
    if (message->questions.size() != 1 || !SameName(message->questions[0].name, question)
        || message->questions[0].type != questionType || !IsClassIn(message->questions[0].cls))
        return false;
    // Marked answered even when no record below is used, so a non-repeating question is not sent
    // again.
    asked->second.answered = true;

    bool news = false;
    std::vector<QByteArray> fresh;
    const bool enumeration = SameName(question, ServiceEnumeration());
    for (const DnsRecord &record : message->records) {
        // PTR records count only when they answer the PTR question itself, by owner name.
        if (record.type != rr::PTR || questionType != rr::PTR || !IsClassIn(record.cls)
            || !SameName(record.name, question))
            continue;
        news = (enumeration ? TakeType(record, from) : TakeInstance(record, question, from, fresh)) || news;
    }
    // SRV and TXT records are read after all PTRs so that instances announced in the same message
    // already exist, and SRV before TXT so a model can reach a host created here.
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
        // Only instances created by this message are followed up: SRV when none came along, and
        // TXT for a device-info instance whose model is still unknown.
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
    // A type is taken only once, and never beyond MaxServiceTypes overall or
    // MaxServiceTypesPerSender from one sender; the per-sender count grows only on a type that was
    // taken.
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
    // An instance name must be exactly one label in front of the type it was asked for:
    // "Office._ipp._tcp.local" has 4 labels against the type's 3, and its first label becomes the
    // instance text.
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
    // Device-info instances describe a host rather than offer a service; TakeSrv and TakeTxt
    // handle them apart.
    instance.deviceInfo = SameName(type, DeviceInfoType());
    instance.from = from;
    m_instances.emplace(key, std::move(instance));
    fresh.push_back(key);
    return true;
}

int MdnsCollector::HostFor(const DnsName &target, uint32_t from, qint64 nowMs)
{
    DnsName host = target;
    // A trailing "local" label is removed while another label remains, so "nas.local" and "nas"
    // share one host key.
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
    // The index stays valid because m_hosts only grows; instances and device-info questions store
    // it.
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
    // Set before HostFor, so an SRV whose host is rejected still counts as read and its SRV is not
    // asked for again.
    instance.srvRead = true;
    const int index = HostFor(record.target, from, nowMs);
    if (index < 0)
        return false;
    Host &host = m_hosts[size_t(index)];
    // A device-info instance links to its host without using a service slot or adding to the
    // listed instances.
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
    // Instances named like the host are left out, and `listed` holds upper-cased texts, so
    // instances that differ only in case are listed once.
    if (instance.text.compare(host.info.name, Qt::CaseInsensitive) != 0 && !host.listed.contains(upper)) {
        host.listed.append(upper);
        host.info.instances.append(instance.text);
    }
    // Hosts that describe themselves without announcing the description as a service name it
    // after one of their services: ask for the first one's.
    if (!host.askedDeviceInfo) {
        host.askedDeviceInfo = true;
        DnsName deviceInfo = DeviceInfoType();
        // Example: the service "Office._ipp._tcp.local" leads to a TXT question for
        // "Office._device-info._tcp.local", remembered against this host.
        deviceInfo.prepend(instance.name[0]);
        m_deviceInfoAsked.emplace(NameKey(deviceInfo), index);
        Ask(deviceInfo, rr::TXT, false);
    }
    return true;
}

bool MdnsCollector::TakeTxt(const DnsRecord &record, uint32_t from)
{
    const QByteArray key = NameKey(record.name);
    // A TXT record for a known device-info instance goes to that instance; otherwise it may answer
    // a device-info question asked in TakeSrv.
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
    // Only the host's own address may set its model, and the first model read is kept.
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

// The policy of a service discovery round: each question on every link, asked again after the
// retransmit time (see MdnsRoundOptions), new questions as the answers bring them up.
class MdnsProtocol final : public RoundProtocol {
public:
    MdnsProtocol(UdpSocket &socket, std::vector<LanInterface> links, int retransmitMs)
        : m_socket(socket), m_links(std::move(links)), m_retransmitMs(retransmitMs)
    {
    }

    Sending Send(qint64 nowMs) override
    {
        Sending sending;
        // Fresh questions go to the back of the queue, one send per link, and count as activity at
        // once.
        for (MdnsCollector::Question &question : m_collector.TakeQuestions()) {
            m_questions.push_back({std::move(question), 0, 0, -1});
            Queue(m_questions.size() - 1);
            sending.lastMs = nowMs;
        }
        for (size_t i = 0; i < m_questions.size(); ++i) {
            Pending &p = m_questions[i];
            // Only questions sent exactly once and already out on every link can be resent; sentMs
            // stays -1 while sends of that round still wait.
            if (p.sends != 1 || p.sentMs < 0)
                continue;
            // A non-repeating question that got its reply is not resent; repeating ones go out a
            // second time regardless.
            if (!p.question.repeat && m_collector.Answered(p.question.id))
                continue;
            // Example: retransmitMs 200 and sent at 50 ms: resent by the first Send at or after
            // 250 ms; before that, nextMs becomes 250 so RunRound wakes then.
            const qint64 due = p.sentMs + m_retransmitMs;
            if (nowMs >= due) {
                Queue(i);
                sending.lastMs = nowMs;
            } else if (sending.nextMs < 0 || due < sending.nextMs) {
                sending.nextMs = due;
            }
        }
        sending.bufferFull = !SendQueued(nowMs);
        // pending stays true while any send waits, which holds off RunRound's quiet end.
        sending.pending = !m_queue.empty();
        return sending;
    }

    Verdict Take(size_t, QByteArrayView datagram, uint32_t from, qint64 nowMs) override
    {
        // Senders that IsPlausibleHostAddress rejects are ignored before parsing.
        if (!IsPlausibleHostAddress(from))
            return Verdict::Ignore;
        return m_collector.Take(datagram, from, nowMs) ? Verdict::News : Verdict::Ignore;
    }

    void Report(MdnsRoundResult &result) const
    {
        result.questions = int(m_questions.size());
        result.hosts = m_collector.Hosts();
    }

private:
    struct Pending {
        MdnsCollector::Question question;
        int sends = 0;      // rounds of sending begun
        int queued = 0;     // sends of the current round still waiting
        qint64 sentMs = -1; // when the current round went out on every link
    };
    struct Queued {
        size_t question;
        size_t link;
    };

    void Queue(size_t question)
    {
        Pending &p = m_questions[question];
        // sentMs goes back to -1 so this round of sends counts as out only once every link has
        // sent.
        ++p.sends;
        p.sentMs = -1;
        p.queued = int(m_links.size());
        for (size_t link = 0; link < m_links.size(); ++link)
            m_queue.push_back({question, link});
    }

    // Sends what is queued; false when the socket's buffer is full (the rest waits).
    bool SendQueued(qint64 nowMs)
    {
        while (!m_queue.empty()) {
            const Queued send = m_queue.front();
            // The outgoing interface is changed only when the link differs from the last send;
            // Queue pushes a question's links one after another.
            if (send.link != m_currentLink) {
                m_socket.SetMulticastInterface(m_links[send.link]);
                m_currentLink = send.link;
            }
            const UdpSocket::Sent sent =
                m_socket.SendTo(m_questions[send.question].question.packet, MdnsGroupAddress, MdnsPort);
            // On a full buffer the send stays at the front and is tried again on the next Send,
            // once poll reports room.
            if (sent == UdpSocket::Sent::Full || sent == UdpSocket::Sent::NoBuffers)
                return false;
            // Any other failure (the link went down) loses this send only.
            m_queue.pop_front();
            Pending &p = m_questions[send.question];
            // The round counts as out, and the resend time starts, when its last link's send
            // leaves the queue, even if some of those sends failed.
            if (--p.queued == 0)
                p.sentMs = nowMs;
        }
        return true;
    }

    UdpSocket &m_socket;
    const std::vector<LanInterface> m_links;
    const int m_retransmitMs;
    MdnsCollector m_collector;
    std::vector<Pending> m_questions;
    std::deque<Queued> m_queue;
    // size_t(-1) matches no link, so the first send always sets the interface.
    size_t m_currentLink = size_t(-1);
};

} // namespace

MdnsRoundResult RunMdnsRound(const MdnsRoundOptions &options, const std::atomic<bool> *cancel)
{
    return RunDiscovery<MdnsRoundResult>(
        options, cancel, MdnsPort,
        [&options](DiscoveryRound &round, MdnsRoundResult &result) -> std::unique_ptr<MdnsProtocol> {
            std::vector<LanInterface> links;
            for (const LanInterface &iface : round.Interfaces()) {
                // An interface index seen before is skipped, so a link with several addresses is
                // asked on once, through the address listed first.
                if (iface.multicast && std::none_of(links.begin(), links.end(), [&](const LanInterface &link) {
                        return link.index == iface.index;
                    }))
                    links.push_back(iface);
            }
            result.interfaces = int(links.size());
            // No multicast link gives a null protocol, which RunDiscovery reports as ok with
            // nothing found.
            if (links.empty())
                return nullptr;
            // Multicast DNS expects a TTL of 255 on its packets.
            round.Socket().SetMulticastTtl(255);
            return std::make_unique<MdnsProtocol>(round.Socket(), std::move(links), options.retransmitMs);
        });
}

} // namespace kestrane::lan
