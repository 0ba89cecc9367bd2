// The system resolver against a hosts file of our own: `ip netns exec` shows the files in
// /etc/netns/NAME/ in place of those in /etc/ to the program it starts. The namespace has only
// a loopback interface that is down, so no lookup leaves it. Needs root.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QString Prefix = QStringLiteral("kres-");
const QString Long255 = QString(251, QLatin1Char('n')) + QStringLiteral(".lan"); // 255 characters
const QString Long256 = QString(252, QLatin1Char('n')) + QStringLiteral(".lan"); // 256 characters

bool RunCommand(const QString &program, const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    if (out != nullptr)
        *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void RemoveNamespace(const QString &name)
{
    RunCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), name});
    QDir(QStringLiteral("/etc/netns/") + name).removeRecursively();
}

// Namespaces and files left by an earlier run of this test that crashed (its process is gone).
void RemoveLeftovers()
{
    QStringList names;
    QString listing;
    if (RunCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")}, &listing)) {
        for (const QString &line : listing.split(QLatin1Char('\n')))
            names.append(line.section(QLatin1Char(' '), 0, 0));
    }
    names += QDir(QStringLiteral("/etc/netns")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(Prefix))
            continue;
        bool ok = false;
        const qint64 pid = name.mid(Prefix.size()).toLongLong(&ok);
        if (ok && pid != qint64(getpid()) && QFile::exists(QStringLiteral("/proc/%1").arg(pid)))
            continue; // another run that is still going
        RemoveNamespace(name);
    }
}

class ResolverInNamespace : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (geteuid() != 0)
            return;
        RemoveLeftovers();
        s_name = Prefix + QString::number(getpid());
        if (!RunCommand(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), s_name}))
            return;
        const QString dir = QStringLiteral("/etc/netns/") + s_name;
        QDir().mkpath(dir);
        QFile hosts(dir + QStringLiteral("/hosts"));
        if (!hosts.open(QIODevice::WriteOnly))
            return;
        hosts.write(QStringLiteral("127.0.0.1 localhost\n"
                                   "10.77.0.2 twohost\n"
                                   "10.77.0.3 twohost\n"
                                   "10.77.0.9 deep.name.example deep\n"
                                   "255.255.255.255 broadcast.example\n"
                                   "10.77.0.10 %1\n"
                                   "10.77.0.11 %2\n")
                        .arg(Long255, Long256)
                        .toUtf8());
        hosts.close();
        // Any DNS question would go to loopback, which is down in the namespace.
        QFile resolv(dir + QStringLiteral("/resolv.conf"));
        if (!resolv.open(QIODevice::WriteOnly))
            return;
        resolv.write("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
        resolv.close();
        s_ready = true;
    }

    static void TearDownTestSuite()
    {
        if (!s_name.isEmpty())
            RemoveNamespace(s_name);
        s_name.clear();
        s_ready = false;
    }

    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root for network namespaces";
        ASSERT_TRUE(s_ready) << "could not set up the namespace";
    }

    // Runs the lookups inside the namespace; one answer per lookup.
    static QStringList Probe(const QStringList &lookups)
    {
        QString out;
        QStringList args{QStringLiteral("netns"), QStringLiteral("exec"), s_name,
                         QStringLiteral(KESTRANE_RESOLVE_PROBE)};
        args += lookups;
        EXPECT_TRUE(RunCommand(QStringLiteral("ip"), args, &out)) << out.toStdString();
        QStringList answers;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            answers.append(line.mid(1));
        return answers;
    }

    static inline QString s_name;
    static inline bool s_ready = false;
};

} // namespace

TEST_F(ResolverInNamespace, HostsFileAnswers)
{
    struct Case {
        const char *how;
        QString arg;
        QString answer;
    };
    const std::vector<Case> cases = {
        {"fwd", "twohost", "10.77.0.2"}, // two addresses: the first
        {"fwd", "TwoHost", "10.77.0.2"},
        {"fwd", "deep", "10.77.0.9"},              // an alias
        {"rev", "10.77.0.9", "deep.name.example"}, // the full dotted name
        {"rev", "10.77.0.3", "twohost"},
        {"fwd", "unknown-name", ""},
        {"fwd", "", ""},
        {"rev", "10.77.0.99", ""},
        {"rev", "not-an-address", "broadcast.example"}, // looked up as 255.255.255.255
        {"fwd", Long255, "10.77.0.10"},                 // fits whole
        {"fwd", Long256, ""},                           // too long: not asked, although listed
    };
    QStringList lookups;
    for (const Case &c : cases)
        lookups << QString::fromLatin1(c.how) << c.arg;
    const QStringList answers = Probe(lookups);
    ASSERT_EQ(answers.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(cases[i].how), cases[i].arg.left(40)).toStdString());
        EXPECT_EQ(answers[qsizetype(i)], cases[i].answer);
    }
}
