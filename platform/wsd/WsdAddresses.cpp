#include "WsdAddresses.h"

namespace kestrane {
namespace {

class FallbackResolver final : public Resolver {
public:
    FallbackResolver(std::shared_ptr<Resolver> primary, std::shared_ptr<const WsdAddressBook> book)
        : primary_(std::move(primary)), book_(std::move(book))
    {
    }

    QString GetIPFromHostName(const QString &hostName) override
    {
        QString address = primary_ ? primary_->GetIPFromHostName(hostName) : QString();
        return address.isEmpty() ? book_->AddressOf(hostName) : address;
    }

    QString GetHostNameFromIP(const QString &ipAddress) override
    {
        QString name = primary_ ? primary_->GetHostNameFromIP(ipAddress) : QString();
        return name.isEmpty() ? book_->NameOf(ipAddress) : name;
    }

private:
    std::shared_ptr<Resolver> primary_;
    std::shared_ptr<const WsdAddressBook> book_;
};

} // namespace

void WsdAddressBook::Record(const QString &name, const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (name.isEmpty() || !isV4)
        return;
    const QString text = QHostAddress(v4).toString();
    std::lock_guard lock(mutex_);
    const QString key = name.toUpper();
    if (const auto old = byName_.constFind(key); old != byName_.cend() && byAddress_.value(*old).toUpper() == key)
        byAddress_.remove(*old);
    byName_.insert(key, text);
    byAddress_.insert(text, name);
}

QString WsdAddressBook::AddressOf(const QString &name) const
{
    std::lock_guard lock(mutex_);
    return byName_.value(name.toUpper());
}

QString WsdAddressBook::NameOf(const QString &address) const
{
    std::lock_guard lock(mutex_);
    return byAddress_.value(address);
}

std::shared_ptr<Resolver> MakeResolverWithWsdAddresses(std::shared_ptr<Resolver> primary,
                                                       std::shared_ptr<const WsdAddressBook> book)
{
    return std::make_shared<FallbackResolver>(std::move(primary), std::move(book));
}

} // namespace kestrane
