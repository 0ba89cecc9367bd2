/*
 * Keeps a two-way, mutex-guarded map between computer names and IPv4 address text, and wraps a
 * resolver so that an empty answer from it falls back to that map. Record writes both directions,
 * while AddressOf and NameOf each read one. The wrapper reads the book only through its const
 * interface.
 */
#include "WsdAddresses.h"

namespace kestrane {
namespace {

class FallbackResolver final : public Resolver {
public:
    FallbackResolver(std::shared_ptr<Resolver> primary, std::shared_ptr<const WsdAddressBook> book)
        : m_primary(std::move(primary)), m_book(std::move(book))
    {
    }

    QString GetIPFromHostName(const QString &hostName) override
    {
        // A missing primary acts as one that knows nothing, so every lookup goes to the book.
        QString address = m_primary ? m_primary->GetIPFromHostName(hostName) : QString();
        return address.isEmpty() ? m_book->AddressOf(hostName) : address;
    }

    QString GetHostNameFromIP(const QString &ipAddress) override
    {
        QString name = m_primary ? m_primary->GetHostNameFromIP(ipAddress) : QString();
        return name.isEmpty() ? m_book->NameOf(ipAddress) : name;
    }

private:
    std::shared_ptr<Resolver> m_primary;
    std::shared_ptr<const WsdAddressBook> m_book;
};

} // namespace

void WsdAddressBook::Record(const QString &name, const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (name.isEmpty() || !isV4)
        return;
    // Stored as dotted text built from the 32-bit value, so an IPv4-mapped IPv6 sender is keyed in
    // the same a.b.c.d form that NameOf is asked with.
    const QString text = QHostAddress(v4).toString();
    std::lock_guard lock(m_mutex);
    const QString key = name.toUpper();
    // When this name was last recorded at another address, and that address still points back to
    // this name, the old reverse entry is dropped so NameOf stops answering with it.
    if (const auto old = m_byName.constFind(key); old != m_byName.cend() && m_byAddress.value(*old).toUpper() == key)
        m_byAddress.remove(*old);
    m_byName.insert(key, text);
    m_byAddress.insert(text, name);
}

QString WsdAddressBook::AddressOf(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    return m_byName.value(name.toUpper());
}

QString WsdAddressBook::NameOf(const QString &address) const
{
    std::lock_guard lock(m_mutex);
    return m_byAddress.value(address);
}

std::shared_ptr<Resolver> MakeResolverWithWsdAddresses(std::shared_ptr<Resolver> primary,
                                                       std::shared_ptr<const WsdAddressBook> book)
{
    return std::make_shared<FallbackResolver>(std::move(primary), std::move(book));
}

} // namespace kestrane
