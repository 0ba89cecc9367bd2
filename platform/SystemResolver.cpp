#include "SystemResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kestrane {

namespace {

constexpr size_t FirstBufferSize = 2048;
constexpr size_t MaxBufferSize = size_t(1) << 20;

// Runs a re-entrant lookup, growing its scratch buffer while the resolver asks for more room.
// `call` returns the function's result code and sets `entry` to the found entry or null.
template<class Call>
bool LookUp(Call call, hostent &storage, std::vector<char> &buffer)
{
    buffer.resize(FirstBufferSize);
    for (;;) {
        hostent *entry = nullptr;
        int hostError = 0;
        const int rc = call(&storage, buffer.data(), buffer.size(), &entry, &hostError);
        if (rc == ERANGE && buffer.size() < MaxBufferSize) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        return rc == 0 && entry != nullptr;
    }
}

} // namespace

QString DottedIPv4(const unsigned char bytes[4])
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(unsigned(bytes[0]))
        .arg(unsigned(bytes[1]))
        .arg(unsigned(bytes[2]))
        .arg(unsigned(bytes[3]));
}

QString SystemResolver::GetIPFromHostName(const QString &hostName)
{
    try {
        const QByteArray name = hostName.toUtf8();
        if (name.size() > MaxNameBytes || name.contains('\0'))
            return {};
        hostent storage{};
        std::vector<char> buffer;
        const bool found =
            LookUp([&](hostent *out, char *buf, size_t len, hostent **result,
                       int *err) { return gethostbyname_r(name.constData(), out, buf, len, result, err); },
                   storage, buffer);
        if (!found || storage.h_addrtype != AF_INET || storage.h_length != 4 || storage.h_addr_list == nullptr
            || storage.h_addr_list[0] == nullptr)
            return {};
        unsigned char bytes[4];
        std::memcpy(bytes, storage.h_addr_list[0], 4);
        return DottedIPv4(bytes);
    } catch (...) {
        return {};
    }
}

QString SystemResolver::GetHostNameFromIP(const QString &ipAddress)
{
    try {
        const QByteArray text = ipAddress.toUtf8();
        // inet_addr reads up to the first NUL, like the zero-terminated text it expects.
        const in_addr_t address = inet_addr(text.constData());
        hostent storage{};
        std::vector<char> buffer;
        const bool found = LookUp(
            [&](hostent *out, char *buf, size_t len, hostent **result, int *err) {
                return gethostbyaddr_r(&address, sizeof address, AF_INET, out, buf, len, result, err);
            },
            storage, buffer);
        if (!found || storage.h_name == nullptr)
            return {};
        return QString::fromUtf8(storage.h_name);
    } catch (...) {
        return {};
    }
}

} // namespace kestrane
