/*
 * Serves a network from an indented text description, in memory, for exercising code that walks
 * containers. The constructor parses the lines into a flat node vector whose index is the id each
 * returned record carries in its opaque field; Open turns that id into a handle, Read pages
 * through the node's children, Close drops the handle. Bracket markers on a line make calls fail,
 * lag, hang or return empty. Every call is logged under one mutex, and misuse (unknown handles,
 * overlapping calls on one handle or on a serial browser) is collected as violations instead of
 * thrown.
 */
#include "MemoryBrowser.h"
#include "DeepCopy.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kestrane {

namespace {

// A null cancel pointer means the caller never cancels.
bool Cancelled(const std::atomic<bool> *cancel)
{
    return cancel != nullptr && cancel->load();
}

const char *StatusName(BrowseStatus status)
{
    switch (status) {
    case BrowseStatus::Ok:
        return "Ok";
    case BrowseStatus::NoMoreItems:
        return "NoMoreItems";
    case BrowseStatus::Failed:
        return "Failed";
    case BrowseStatus::TimedOut:
        return "TimedOut";
    case BrowseStatus::Cancelled:
        return "Cancelled";
    }
    return "?";
}

[[noreturn]] void BadLine(int number, const QString &line, const char *why)
{
    throw std::invalid_argument(
        QStringLiteral("network description, line %1: %2: %3").arg(number).arg(QLatin1String(why), line).toStdString());
}

} // namespace

MemoryBrowser::MemoryBrowser(const QString &description)
{
    m_nodes.push_back(Node{}); // the root
    // Id of the latest node at levels 0 to 2, which gives each new line its parent; -1 means none
    // since the last shallower line.
    int lastAtLevel[3] = {-1, -1, -1};
    int number = 0;
    for (const QString &line : description.split(QLatin1Char('\n'))) {
        ++number;
        qsizetype indent = 0;
        // Only blanks count toward the indent; a tab stays in the content.
        while (indent < line.size() && line[indent] == QLatin1Char(' '))
            ++indent;
        QString content = line.mid(indent);
        // Dropping trailing CR and blanks lets CRLF text parse like LF text.
        while (content.endsWith(QLatin1Char('\r')) || content.endsWith(QLatin1Char(' ')))
            content.chop(1);
        if (content.isEmpty() || content.startsWith(QLatin1Char('#')))
            continue;

        Node node;
        // Markers, read from the end of the line.
        while (content.endsWith(QLatin1Char(']'))) {
            const qsizetype open = content.lastIndexOf(QLatin1Char('['));
            if (open < 0)
                break;
            const QString marker = content.mid(open + 1, content.size() - open - 2);
            const qsizetype eq = marker.indexOf(QLatin1Char('='));
            const QString key = eq < 0 ? marker : marker.left(eq);
            // The at marker takes text, an address, so it is handled before the numeric parse
            // below.
            if (key == QLatin1String("at") && eq >= 0) {
                node.address = marker.mid(eq + 1).trimmed();
                content = content.left(open);
                while (content.endsWith(QLatin1Char(' ')))
                    content.chop(1);
                continue;
            }
            bool numberOk = true;
            // A marker without "=" gets 0: [empty] sets no empty replies, while [read-fail] makes
            // the first read that gets past any empty replies fail.
            const int value = eq < 0 ? 0 : marker.mid(eq + 1).toInt(&numberOk);
            // The value is checked before the key, so a bracket with a bad value throws even when
            // its key is no marker.
            if (!numberOk || value < 0)
                BadLine(number, line, "bad marker value");
            if (key == QLatin1String("open-fail"))
                node.openFail = true;
            else if (key == QLatin1String("read-fail"))
                node.readFailAfter = value;
            else if (key == QLatin1String("replies") && value > 0)
                node.replies = value;
            else if (key == QLatin1String("empty"))
                node.emptyFirst = value;
            else if (key == QLatin1String("endless-empty"))
                node.endlessEmpty = true;
            else if (key == QLatin1String("slow"))
                node.slowMs = value;
            else if (key == QLatin1String("hang"))
                node.hangOpen = true;
            else if (key == QLatin1String("hang-read"))
                node.hangRead = true;
            else if (key == QLatin1String("serial"))
                node.serial = true;
            else
                break; // not a marker: part of the comment
            content = content.left(open);
            while (content.endsWith(QLatin1Char(' ')))
                content.chop(1);
        }

        // The @root line configures node 0, used when Open gets a null container, and its [serial]
        // turns on the one-call-at-a-time check.
        if (content == QLatin1String("@root")) {
            if (indent != 0)
                BadLine(number, line, "@root must not be indented");
            node.level = -1;
            m_nodes[0] = node;
            m_serial = node.serial;
            continue;
        }
        if (node.serial)
            BadLine(number, line, "[serial] belongs to @root");
        // Indents of 0, 2 or 4 blanks give levels 0, 1 or 2; an indent of 3 or 6 throws.
        if (indent % 2 != 0 || indent > 4)
            BadLine(number, line, "indent by 0, 2 or 4 blanks");
        node.level = int(indent / 2);
        const qsizetype bar = content.indexOf(QLatin1Char('|'));
        node.remoteName = (bar < 0 ? content : content.left(bar)).trimmed();
        node.comment = bar < 0 ? QString() : content.mid(bar + 1).trimmed();

        // Level 0 hangs under the root; deeper lines go under the last node one level up, so a
        // level-2 line right after a level-0 line finds -1 and throws.
        const int parent = node.level == 0 ? 0 : lastAtLevel[node.level - 1];
        if (parent < 0)
            BadLine(number, line, "no container above this line");
        const int id = int(m_nodes.size());
        m_nodes.push_back(node);
        m_nodes[size_t(parent)].children.push_back(id);
        lastAtLevel[node.level] = id;
        // Resetting the deeper levels keeps a later deeper line from attaching to a container of
        // an earlier branch.
        for (int deeper = node.level + 1; deeper < 3; ++deeper)
            lastAtLevel[deeper] = -1;
    }
}

MemoryBrowser::~MemoryBrowser()
{
    ReleaseHangs();
}

QString MemoryBrowser::NodeLabel(const Node &node)
{
    return node.level < 0 ? QStringLiteral("(root)") : node.remoteName;
}

void MemoryBrowser::ReleaseHangs()
{
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    // Wakes every call waiting on a hang marker; the flag stays set, so later hangs do not wait.
    m_wake.notify_all();
}

bool MemoryBrowser::Pause(const Node &node, bool hang, const std::atomic<bool> *cancel)
{
    using namespace std::chrono;
    // The slow delay sleeps in slices of at most 5 ms, so a cancel is noticed within about 5 ms.
    const auto until = steady_clock::now() + milliseconds(node.slowMs);
    while (steady_clock::now() < until) {
        if (Cancelled(cancel))
            return false;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(milliseconds(5), until - steady_clock::now()));
    }
    // A hang waits until ReleaseHangs, rechecking cancel at least every 10 ms.
    if (hang) {
        std::unique_lock lock(m_mutex);
        while (!m_released) {
            if (Cancelled(cancel))
                return false;
            m_wake.wait_for(lock, milliseconds(10));
        }
    }
    return !Cancelled(cancel);
}

BrowseStatus MemoryBrowser::Open(const NetResource *container, EnumHandle &handle, const std::atomic<bool> *cancel)
{
    // The handle is 0 on every result but Ok.
    handle = 0;
    int id = 0;
    if (container != nullptr) {
        bool ok = false;
        // Only ids from 1 up are accepted, so the root is reachable through a null container
        // alone.
        id = container->opaque.toInt(&ok);
        if (!ok || id <= 0 || id >= int(m_nodes.size())) {
            std::lock_guard lock(m_mutex);
            m_violations.append(QStringLiteral("open of a record this browser did not give"));
            return BrowseStatus::Failed;
        }
    }
    const Node &node = m_nodes[size_t(id)];
    {
        std::lock_guard lock(m_mutex);
        m_log.append(QStringLiteral("open ") + NodeLabel(node));
        CallStarts();
    }
    // An open-fail node returns at once, without its delay or hang.
    const bool goOn = !node.openFail && Pause(node, node.hangOpen, cancel);
    std::lock_guard lock(m_mutex);
    CallEnds();
    if (node.openFail)
        return BrowseStatus::Failed;
    if (!goOn)
        return BrowseStatus::Cancelled;
    handle = m_nextHandle++;
    m_open.emplace(handle, Enumeration{id, 0, node.emptyFirst, false});
    m_maxOpen = std::max(m_maxOpen, int(m_open.size()));
    return BrowseStatus::Ok;
}

BrowseStatus MemoryBrowser::Read(EnumHandle handle, int requestedCount, std::vector<NetResource> &records,
                                 const std::atomic<bool> *cancel)
{
    records.clear();
    int id = 0;
    {
        std::lock_guard lock(m_mutex);
        ++m_readCalls;
        auto it = m_open.find(handle);
        if (it == m_open.end()) {
            m_violations.append(QStringLiteral("read on a handle that is not open"));
            return BrowseStatus::Failed;
        }
        // The busy flag spans the unlocked pause, so a second call on the handle while the first
        // waits is caught.
        if (it->second.busy) {
            m_violations.append(QStringLiteral("two calls at once on one handle"));
            return BrowseStatus::Failed;
        }
        it->second.busy = true;
        id = it->second.node;
        CallStarts();
    }
    const Node &node = m_nodes[size_t(id)];
    const bool goOn = Pause(node, node.hangRead, cancel);

    std::lock_guard lock(m_mutex);
    CallEnds();
    Enumeration &e = m_open.at(handle);
    e.busy = false;
    BrowseStatus status = BrowseStatus::Ok;
    // Precedence: cancel, then remaining empty replies (Ok with no records), then the read
    // failure, then the end of the children.
    if (!goOn) {
        status = BrowseStatus::Cancelled;
    } else if (e.emptyLeft > 0) {
        --e.emptyLeft;
    } else if (node.readFailAfter >= 0 && e.next >= size_t(node.readFailAfter)) {
        status = BrowseStatus::Failed;
    } else if (e.next >= node.children.size()) {
        // endless-empty answers Ok with no records forever instead of ending the enumeration.
        status = node.endlessEmpty ? BrowseStatus::Ok : BrowseStatus::NoMoreItems;
    } else {
        // Takes the least of the children left, the requested count (a negative one as 0) and the
        // replies cap; e.g. 7 left, 10 asked, replies=4 gives 4.
        size_t n = std::min(node.children.size() - e.next, size_t(std::max(requestedCount, 0)));
        if (node.replies > 0)
            n = std::min(n, size_t(node.replies));
        if (node.readFailAfter >= 0)
            n = std::min(n, size_t(node.readFailAfter) - e.next);
        records.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const int childId = node.children[e.next + i];
            const Node &child = m_nodes[size_t(childId)];
            NetResource r;
            r.remoteName = child.remoteName;
            r.comment = child.comment;
            r.address = child.address;
            r.level = child.level;
            // The child's id in opaque lets a later Open find that node.
            r.opaque = QByteArray::number(childId);
            records.push_back(std::move(r));
        }
        e.next += n;
    }
    m_log.append(QStringLiteral("read %1 %2 -> %3 %4")
                     .arg(NodeLabel(node))
                     .arg(requestedCount)
                     .arg(records.size())
                     .arg(QLatin1String(StatusName(status))));
    return status;
}

void MemoryBrowser::Close(EnumHandle handle)
{
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(handle);
    if (it == m_open.end()) {
        m_violations.append(QStringLiteral("close of a handle that is not open"));
        return;
    }
    // A close during a running call is recorded, and the handle is still erased.
    if (it->second.busy)
        m_violations.append(QStringLiteral("close while a call runs on the handle"));
    m_log.append(QStringLiteral("close ") + NodeLabel(m_nodes[size_t(it->second.node)]));
    m_open.erase(it);
}

void MemoryBrowser::CallStarts()
{
    // Only a serial browser treats overlap as a violation; the peak count is kept either way.
    if (m_serial && m_callsNow > 0)
        m_violations.append(QStringLiteral("two calls at once on a browser that takes one at a time"));
    ++m_callsNow;
    m_maxCalls = std::max(m_maxCalls, m_callsNow);
}

void MemoryBrowser::CallEnds()
{
    --m_callsNow;
}

int MemoryBrowser::MaxCallsAtOnce() const
{
    std::lock_guard lock(m_mutex);
    return m_maxCalls;
}

int MemoryBrowser::OpenHandles() const
{
    std::lock_guard lock(m_mutex);
    return int(m_open.size());
}

int MemoryBrowser::MaxOpenHandles() const
{
    std::lock_guard lock(m_mutex);
    return m_maxOpen;
}

int MemoryBrowser::ReadCalls() const
{
    std::lock_guard lock(m_mutex);
    return m_readCalls;
}

QStringList MemoryBrowser::Violations() const
{
    std::lock_guard lock(m_mutex);
    // A deep copy, so the returned list shares no storage with the log that other threads keep
    // appending to.
    return DeepCopy(m_violations);
}

QStringList MemoryBrowser::CallLog() const
{
    std::lock_guard lock(m_mutex);
    return DeepCopy(m_log);
}

} // namespace kestrane
