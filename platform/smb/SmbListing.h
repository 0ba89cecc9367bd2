#pragma once
// What one SMB browse request hands back, the byte stream that carries it from the browse
// helper process to the program, the URL of a request, and the one place where the library's
// errno values become outcomes the walk understands. No libsmbclient here.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrane::smb {

// Entry types as libsmbclient numbers them (SMBC_WORKGROUP, SMBC_SERVER).
constexpr uint32_t TypeWorkgroup = 1;
constexpr uint32_t TypeServer = 2;

struct RawEntry {
    uint32_t type = 0;
    QByteArray name; // as the library delivered it (UTF-8), without the terminating NUL
    QByteArray comment;
};

struct RawListing {
    bool complete = false; // the stream ended with its end mark
    int error = 0;         // errno of the failed open or read; 0 when the listing ended normally
    std::vector<RawEntry> entries;
};

// Limits on what the program accepts from the helper: a browse list is small, anything bigger
// is broken or hostile.
constexpr int MaxFieldBytes = 4096;
constexpr int MaxEntries = 65536;
constexpr qsizetype MaxStreamBytes = 16 * 1024 * 1024;

// The stream: "KSB1", then per entry 'R', type, name length, name, comment length, comment;
// finally 'E' and the errno (0: normal end). Numbers are 32-bit little-endian.
class StreamWriter {
public:
    StreamWriter();
    void Entry(uint32_t type, const char *name, size_t nameLen, const char *comment, size_t commentLen);
    void End(int error);
    const std::string &Bytes() const { return m_bytes; }

private:
    void U32(uint32_t v);
    std::string m_bytes;
};

// Parses a whole stream. A stream that is cut short, malformed or over the limits gives
// complete == false.
RawListing ParseStream(const QByteArray &bytes);

// smb:// for the workgroup list, smb://NAME for the servers of workgroup NAME. Every byte of
// the name's UTF-8 form outside A-Z a-z 0-9 - . _ ~ is percent-encoded, so a name from the
// network can never add a user, a port, a share or options to the request.
QByteArray WorkgroupListUrl();
QByteArray ServerListUrl(const QString &workgroup);

// The outcome of a request whose listing failed with errno `error`.
enum class Level { Workgroups, Servers };
enum class Outcome {
    Listed,      // the records are the listing
    Empty,       // nothing to list: no master browser answers on this network
    Unreachable, // the container cannot be opened
};
Outcome MapBrowseError(int error, Level level);

// A library text (comment or name): the bytes up to its terminating NUL, at most `limit`;
// the lengths stated beside it are not trusted.
QByteArray TextToNul(const char *comment, size_t limit = MaxFieldBytes);

} // namespace kestrane::smb
