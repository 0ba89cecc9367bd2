// The reading of service discovery answers (MdnsCollector), on the conversations captured from
// the test network's avahi-daemon hosts (samples/mdns-dnssd-*.seq, made by
// tests/net/lan/capture_samples.py) and on answers built here: what counts as an answer, whose
// records are believed, which names are dropped, the limits, and the comments.
#include "platform/lan/DnsCodec.h"
#include "platform/lan/LanLimits.h"
#include "platform/lan/LanQueryNames.h"
#include "platform/lan/MdnsDiscovery.h"

#include "LanSamples.h"
#include <gtest/gtest.h>

using namespace kestrane::lan;
using kestrane::lan::testing::SampleFile;

namespace {

constexpr uint32_t Avahost = 0x0ad50b1f; // 10.213.11.31
constexpr uint32_t Studio = 0x0ad50b20;  // 10.213.11.32
constexpr uint32_t Other = 0x0ad50b28;   // 10.213.11.40

// The answers of a captured conversation, in the order they were asked for.
std::vector<QByteArray> Conversation(const char *host)
{
    const QByteArray data = SampleFile(QStringLiteral("mdns-dnssd-%1.seq").arg(QLatin1String(host)));
    std::vector<QByteArray> out;
    EXPECT_TRUE(data.startsWith("SEQ1"));
    qsizetype pos = 4;
    while (pos + 2 <= data.size()) {
        const qsizetype n = (uint8_t(data[pos]) << 8) | uint8_t(data[pos + 1]);
        out.push_back(data.mid(pos + 2, n));
        pos += 2 + n;
    }
    return out;
}

DnsName Name(const char *dotted)
{
    return *DnsNameFromText(QString::fromUtf8(dotted));
}

DnsName Labels(std::initializer_list<QByteArray> labels)
{
    return DnsName(labels);
}

QByteArray Wire(const DnsName &name)
{
    QByteArray out;
    for (const QByteArray &label : name)
        out += char(label.size()) + label;
    return out + '\0';
}

// The id the collector gave its question for the answer's question, put into the answer.
QByteArray Addressed(const MdnsCollector &collector, QByteArray answer)
{
    const auto message = ParseDnsMessage(answer);
    if (!message || message->questions.empty())
        return answer;
    const auto id = collector.IdOf(message->questions[0].name, message->questions[0].type);
    if (id) {
        answer[0] = char(*id >> 8);
        answer[1] = char(*id & 0xff);
    }
    return answer;
}

void Replay(MdnsCollector &collector, const char *host, uint32_t from)
{
    for (const QByteArray &answer : Conversation(host))
        EXPECT_TRUE(collector.Take(Addressed(collector, answer), from)) << host;
}

QStringList Asked(MdnsCollector &collector)
{
    QStringList out;
    for (const MdnsCollector::Question &q : collector.TakeQuestions()) {
        QStringList labels;
        for (const QByteArray &label : q.name)
            labels.append(QString::fromUtf8(label));
        out.append(labels.join(u'.')
                   + (q.type == rr::PTR       ? QStringLiteral(" PTR")
                          : q.type == rr::SRV ? QStringLiteral(" SRV")
                                              : QStringLiteral(" TXT")));
    }
    return out;
}

// An answer to the collector's question `question`/`type` holding `records`.
class Answer {
public:
    Answer(const MdnsCollector &collector, const DnsName &question, uint16_t type)
    {
        m_message.id = collector.IdOf(question, type).value_or(0);
        m_message.flags = flag::Response | 0x0400;
        m_message.questions.push_back({question, type, rr::ClassIN});
    }
    Answer &Ptr(const DnsName &name, const DnsName &target) { return Add(name, rr::PTR, Wire(target)); }
    Answer &Srv(const DnsName &name, const DnsName &target)
    {
        return Add(name, rr::SRV, QByteArray::fromHex("000000000277") + Wire(target));
    }
    Answer &Txt(const DnsName &name, const QByteArray &text) { return Add(name, rr::TXT, char(text.size()) + text); }
    Answer &Add(const DnsName &name, uint16_t type, const QByteArray &rdata)
    {
        DnsRecord record;
        record.name = name;
        record.type = type;
        record.cls = rr::ClassIN;
        record.ttl = 10;
        record.rdata = rdata;
        m_message.records.push_back(record);
        return *this;
    }
    DnsMessage &Message() { return m_message; }
    QByteArray Bytes() const { return BuildDnsMessage(m_message); }

private:
    DnsMessage m_message;
};

const DnsName Enumeration = Labels({"_services", "_dns-sd", "_udp", "local"});

// A collector that knows the type `type` (announced by `from`).
MdnsCollector WithType(const DnsName &type, uint32_t from)
{
    MdnsCollector collector;
    collector.TakeQuestions();
    EXPECT_TRUE(collector.Take(Answer(collector, Enumeration, rr::PTR).Ptr(Enumeration, type).Bytes(), from));
    collector.TakeQuestions();
    return collector;
}

DnsName Instance(const QByteArray &label, const DnsName &type)
{
    DnsName name = type;
    name.prepend(label);
    return name;
}

} // namespace

// avahi's answers, as the round gets them: every host with its services' names and its model;
// the questions follow the answers (no SRV question when the answer carried the SRV record).
TEST(MdnsCollector, ReadsTheRealPeersConversations)
{
    MdnsCollector collector;
    EXPECT_EQ(Asked(collector), QStringList{"_services._dns-sd._udp.local PTR"});
    const std::vector<QByteArray> avahost = Conversation("avahost");
    ASSERT_EQ(avahost.size(), 4u);
    ASSERT_TRUE(collector.Take(Addressed(collector, avahost[0]), Avahost));
    EXPECT_EQ(Asked(collector),
              (QStringList{"_workstation._tcp.local PTR", "_smb._tcp.local PTR", "_device-info._tcp.local PTR"}));
    for (size_t i = 1; i < avahost.size(); ++i)
        EXPECT_TRUE(collector.Take(Addressed(collector, avahost[i]), Avahost)) << i;
    // avahost describes itself as a service: nothing left to ask but the description named
    // after its first service, which hosts without that service may publish alone.
    EXPECT_EQ(Asked(collector), QStringList{"Office NAS._device-info._tcp.local TXT"});
    Replay(collector, "studio", Studio);
    EXPECT_EQ(Asked(collector),
              (QStringList{"_sftp-ssh._tcp.local PTR", "_ipp._tcp.local PTR", "studio._device-info._tcp.local TXT"}));

    const std::vector<MdnsHost> hosts = collector.Hosts();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].name, QStringLiteral("avahost"));
    EXPECT_EQ(hosts[0].address, Avahost);
    EXPECT_EQ(hosts[0].instances, QStringList{"Office NAS"});
    EXPECT_EQ(hosts[0].model, QStringLiteral("NAS-4200"));
    EXPECT_EQ(hosts[0].Comment(), QStringLiteral("Office NAS (NAS-4200)"));
    EXPECT_EQ(hosts[1].name, QStringLiteral("studio"));
    EXPECT_EQ(hosts[1].address, Studio);
    // "studio" (its workstation service) is its host name; "Studio Files" came twice.
    EXPECT_EQ(hosts[1].Comment(), QStringLiteral("Studio Files, Reception printer"));

    // Every question once, whoever answers it.
    const std::vector<QByteArray> again = Conversation("studio");
    EXPECT_FALSE(collector.Take(Addressed(collector, again[0]), Studio)) << "nothing new";
    EXPECT_TRUE(collector.TakeQuestions().empty());
}

// Only a plain answer to one of our questions, asking that question back, is read at all.
TEST(MdnsCollector, AnswersMustMatchAQuestion)
{
    const QByteArray good = Conversation("avahost")[0];
    struct Case {
        const char *what;
        std::function<QByteArray(MdnsCollector &)> make;
    } cases[] = {
        {"an id never asked",
         [&](MdnsCollector &c) {
             QByteArray a = Addressed(c, good);
             a[0] = char(a[0] ^ 0x55);
             return a;
         }},
        {"not a response",
         [&](MdnsCollector &c) {
             QByteArray a = Addressed(c, good);
             a[2] = char(a[2] & 0x7f);
             return a;
         }},
        {"an error",
         [&](MdnsCollector &c) {
             QByteArray a = Addressed(c, good);
             a[3] = char(a[3] | 0x03);
             return a;
         }},
        {"another opcode",
         [&](MdnsCollector &c) {
             QByteArray a = Addressed(c, good);
             a[2] = char(a[2] | 0x28);
             return a;
         }},
        {"another question",
         [&](MdnsCollector &c) {
             Answer a(c, Enumeration, rr::PTR);
             a.Message().questions[0].name = Labels({"_smb", "_tcp", "local"});
             return a.Ptr(Enumeration, Labels({"_smb", "_tcp", "local"})).Bytes();
         }},
        {"no question",
         [&](MdnsCollector &c) {
             Answer a(c, Enumeration, rr::PTR);
             a.Message().questions.clear();
             return a.Ptr(Enumeration, Labels({"_smb", "_tcp", "local"})).Bytes();
         }},
        {"the question for another type",
         [&](MdnsCollector &c) {
             Answer a(c, Enumeration, rr::PTR);
             a.Message().questions[0].type = rr::TXT;
             return a.Ptr(Enumeration, Labels({"_smb", "_tcp", "local"})).Bytes();
         }},
        {"cut short", [&](MdnsCollector &c) { return Addressed(c, good).chopped(3); }},
        {"a compression loop",
         [&](MdnsCollector &c) {
             // The first answer's name, a pointer to the question's name, made to point at itself.
             QByteArray a = Addressed(c, good);
             const qsizetype at = a.indexOf(QByteArray::fromHex("c00c"));
             a[at + 1] = char(at);
             return a;
         }},
        {"oversized",
         [&](MdnsCollector &c) {
             return Answer(c, Enumeration, rr::PTR)
                 .Ptr(Enumeration, Labels({"_smb", "_tcp", "local"}))
                 .Add(Name("pad.local"), rr::TXT, QByteArray(MaxDatagramBytes, 'x'))
                 .Bytes();
         }},
    };
    for (const Case &c : cases) {
        MdnsCollector collector;
        collector.TakeQuestions();
        EXPECT_FALSE(collector.Take(c.make(collector), Avahost)) << c.what;
        EXPECT_TRUE(collector.TakeQuestions().empty()) << c.what;
        EXPECT_FALSE(collector.Answered(*collector.IdOf(Enumeration, rr::PTR))) << c.what;
    }

    // A truncated answer is read for what it holds; the rest is asked for.
    MdnsCollector collector;
    collector.TakeQuestions();
    QByteArray truncated = Addressed(collector, good);
    truncated[2] = char(truncated[2] | 0x02);
    EXPECT_TRUE(collector.Take(truncated, Avahost));
    EXPECT_EQ(collector.TakeQuestions().size(), 3u);
}

// What a host says about another host's services, or the other way round, is not taken; a
// host name belongs to the address that first answered for it.
TEST(MdnsCollector, RecordsComeFromWhoAnnouncedThem)
{
    const DnsName smb = Labels({"_smb", "_tcp", "local"});
    const DnsName ipp = Labels({"_ipp", "_tcp", "local"});
    MdnsCollector collector = WithType(smb, Avahost);
    const DnsName nas = Instance("Office NAS", smb);

    // The PTR names the instance; another address sends its SRV: not taken, and asked for.
    EXPECT_TRUE(collector.Take(Answer(collector, smb, rr::PTR).Ptr(smb, nas).Bytes(), Avahost));
    EXPECT_EQ(Asked(collector), QStringList{"Office NAS._smb._tcp.local SRV"});
    EXPECT_FALSE(collector.Take(Answer(collector, nas, rr::SRV).Srv(nas, Name("evil.local")).Bytes(), Other));
    EXPECT_TRUE(collector.Hosts().empty());
    EXPECT_TRUE(collector.Take(Answer(collector, nas, rr::SRV).Srv(nas, Name("avahost.local")).Bytes(), Avahost));

    // Records that answer nothing asked: a PTR of a type never asked about, an SRV for an
    // instance never announced.
    EXPECT_FALSE(collector.Take(Answer(collector, smb, rr::PTR)
                                    .Ptr(ipp, Instance("Sneaky", ipp))
                                    .Srv(Instance("Ghost", smb), Name("ghost.local"))
                                    .Bytes(),
                                Avahost));

    // Another address announces a service on the same host name: the host stays where it was,
    // without that service.
    EXPECT_TRUE(collector.Take(Answer(collector, smb, rr::PTR)
                                   .Ptr(smb, Instance("Spoof", smb))
                                   .Srv(Instance("Spoof", smb), Name("AVAHOST.local"))
                                   .Bytes(),
                               Other));
    const std::vector<MdnsHost> hosts = collector.Hosts();
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].address, Avahost);
    EXPECT_EQ(hosts[0].instances, QStringList{"Office NAS"});

    // The device description of a host only from that host.
    const DnsName info = Name("Office NAS._device-info._tcp.local");
    EXPECT_FALSE(collector.Take(Answer(collector, info, rr::TXT).Txt(info, "model=Evil").Bytes(), Other));
    EXPECT_TRUE(collector.Take(Answer(collector, info, rr::TXT).Txt(info, "model=NAS-4200").Bytes(), Avahost));
    EXPECT_EQ(collector.Hosts()[0].model, QStringLiteral("NAS-4200"));
}

// Names for people may hold any script and punctuation, but no control, format or line
// separator character and no invalid UTF-8; host names pass the DNS name checks.
TEST(MdnsCollector, NamesAreChecked)
{
    const DnsName smb = Labels({"_smb", "_tcp", "local"});
    struct Case {
        QByteArray instance;
        DnsName host;
        const char *comment; // null: not listed
    } cases[] = {
        {"Büro Drucker", Name("printer.local"), "Büro Drucker"},
        {"  Office NAS  ", Name("nas.local"), "Office NAS"},
        {"Path\\Like/Name: ok", Name("nas.local"), "Path\\Like/Name: ok"},
        {"Evil\x01Name", Name("nas.local"), nullptr},
        {"Evil\x1b[31m"
         "Name",
         Name("nas.local"), nullptr},
        {"Invoice\xe2\x80\xae"
         "fdp.exe",
         Name("nas.local"), nullptr}, // U+202E, right-to-left override
        {"Line\xe2\x80\xa8"
         "Break",
         Name("nas.local"), nullptr}, // U+2028
        {"Bad \xc3\x28 UTF-8", Name("nas.local"), nullptr},
        {"   ", Name("nas.local"), nullptr},
        {"Fine", Labels({"..\\evil", "local"}), nullptr},
        {"Fine", Labels({"evil/x", "local"}), nullptr},
        {"Fine", Labels({"evil.name", "local"}), nullptr},
        {"Fine", Labels({"evil\x07", "local"}), nullptr},
        {"Fine", Labels({"-evil", "local"}), nullptr},
        {"Fine", Labels({"nas", "example", "com"}), ""}, // not .local: kept whole
    };
    for (const Case &c : cases) {
        MdnsCollector collector = WithType(smb, Avahost);
        const DnsName instance = Instance(c.instance, smb);
        collector.Take(Answer(collector, smb, rr::PTR).Ptr(smb, instance).Srv(instance, c.host).Bytes(), Avahost);
        const std::vector<MdnsHost> hosts = collector.Hosts();
        if (c.comment == nullptr) {
            EXPECT_TRUE(hosts.empty()) << c.instance.toStdString();
            continue;
        }
        ASSERT_EQ(hosts.size(), 1u) << c.instance.toStdString();
        const bool fine = c.instance == "Fine";
        EXPECT_EQ(hosts[0].Comment(), fine ? QStringLiteral("Fine") : QString::fromUtf8(c.comment));
        if (c.host.size() == 3) {
            EXPECT_EQ(hosts[0].name, QStringLiteral("nas.example.com"));
        }
    }

    // The model: the first "model=" string, checked the same way.
    struct Model {
        QByteArray txt;
        const char *model;
    } models[] = {
        {QByteArray("\x0cmodel=NAS-42\x08osxvers=1", 23), "NAS-42"},
        {QByteArray("\x0bMODEL=Maker\x07model=X", 20), "Maker"},
        {QByteArray("\x0emodel=Bad\x01Name", 15), ""},
        {QByteArray("\x05model", 6), ""},
        {QByteArray("\x20model=cut", 10), ""}, // a string running past the record
    };
    const DnsName deviceInfo = Labels({"_device-info", "_tcp", "local"});
    for (const Model &m : models) {
        MdnsCollector collector = WithType(deviceInfo, Avahost);
        const DnsName instance = Instance("NAS", deviceInfo);
        collector.Take(Answer(collector, deviceInfo, rr::PTR)
                           .Ptr(deviceInfo, instance)
                           .Srv(instance, Name("nas.local"))
                           .Add(instance, rr::TXT, m.txt)
                           .Bytes(),
                       Avahost);
        ASSERT_EQ(collector.Hosts().size(), 1u);
        EXPECT_EQ(collector.Hosts()[0].Comment(),
                  *m.model ? QStringLiteral("(%1)").arg(QLatin1String(m.model)) : QString())
            << m.txt.toHex().toStdString();
    }
}

// One round takes in at most 64 services a host, 64 instances and 64 types an address, 128
// types and 512 hosts in all: a flood fills its share and no more.
TEST(MdnsCollector, LimitsHold)
{
    const DnsName smb = Labels({"_smb", "_tcp", "local"});

    // One address announces 100 instances on one host (in messages of 20).
    MdnsCollector one = WithType(smb, Avahost);
    for (int batch = 0; batch < 5; ++batch) {
        Answer answer(one, smb, rr::PTR);
        for (int i = batch * 20; i < batch * 20 + 20; ++i) {
            const DnsName instance = Instance(QByteArray("Share ") + QByteArray::number(i), smb);
            answer.Ptr(smb, instance).Srv(instance, Name("flood.local"));
        }
        one.Take(answer.Bytes(), Avahost);
    }
    ASSERT_EQ(one.Hosts().size(), 1u);
    EXPECT_EQ(one.Hosts()[0].instances.size(), qsizetype(MaxServicesPerHost));
    EXPECT_EQ(one.Hosts()[0].instances.last(), QStringLiteral("Share 63"));

    // 600 addresses, each with a host of its own: 512 hosts, the first ones.
    MdnsCollector many = WithType(smb, Avahost);
    for (uint32_t i = 0; i < 600; ++i) {
        const DnsName instance = Instance(QByteArray("Host ") + QByteArray::number(i), smb);
        many.Take(Answer(many, smb, rr::PTR)
                      .Ptr(smb, instance)
                      .Srv(instance, Name(QByteArray("h" + QByteArray::number(i) + ".local").constData()))
                      .Bytes(),
                  0x0a000000 + i);
    }
    const std::vector<MdnsHost> hosts = many.Hosts();
    ASSERT_EQ(hosts.size(), size_t(MaxMdnsHosts));
    EXPECT_EQ(hosts.back().name, QStringLiteral("h511"));

    // Types: 100 from one address (64 taken), then 100 more from another (the rest of 128).
    MdnsCollector types;
    types.TakeQuestions();
    for (const uint32_t from : {Avahost, Studio}) {
        for (int batch = 0; batch < 4; ++batch) {
            Answer answer(types, Enumeration, rr::PTR);
            for (int i = 0; i < 25; ++i) {
                const QByteArray label = "_t" + QByteArray::number(from) + "x" + QByteArray::number(batch * 25 + i);
                answer.Ptr(Enumeration, Labels({label, "_tcp", "local"}));
            }
            types.Take(answer.Bytes(), from);
        }
    }
    const std::vector<MdnsCollector::Question> asked = types.TakeQuestions();
    EXPECT_EQ(asked.size(), size_t(MaxServiceTypes));
    int fromAvahost = 0;
    for (const MdnsCollector::Question &q : asked)
        fromAvahost += q.name[0].startsWith("_t" + QByteArray::number(Avahost)) ? 1 : 0;
    EXPECT_EQ(fromAvahost, MaxServiceTypesPerSender);

    // Malformed types are not asked about.
    MdnsCollector bad;
    bad.TakeQuestions();
    bad.Take(Answer(bad, Enumeration, rr::PTR)
                 .Ptr(Enumeration, Labels({"_bad type", "_tcp", "local"}))
                 .Ptr(Enumeration, Labels({"smb", "_tcp", "local"}))
                 .Ptr(Enumeration, Labels({"_smb", "_sctp", "local"}))
                 .Ptr(Enumeration, Labels({"_smb", "_tcp", "example"}))
                 .Ptr(Enumeration, Labels({"_x", "_smb", "_tcp", "local"}))
                 .Bytes(),
             Avahost);
    EXPECT_TRUE(bad.TakeQuestions().empty());
}

TEST(MdnsHost, CommentListsNamesThenTheModel)
{
    struct Case {
        QStringList instances;
        const char *model;
        const char *comment;
    } cases[] = {
        {{"Office NAS", "Backup"}, "NAS-4200", "Office NAS, Backup (NAS-4200)"},
        {{"Office NAS"}, "", "Office NAS"},
        {{}, "NAS-4200", "(NAS-4200)"},
        {{}, "", ""},
    };
    for (const Case &c : cases) {
        MdnsHost host;
        host.instances = c.instances;
        host.model = QString::fromLatin1(c.model);
        EXPECT_EQ(host.Comment(), QLatin1String(c.comment));
    }
}
