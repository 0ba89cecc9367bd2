#pragma once
// The addresses of the computers that WS-Discovery found, by name. Windows computer names are
// often in no DNS and no hosts file; a resolver wrapped with MakeResolverWithWsdAddresses still
// finds the address a computer answered from, when the resolver it wraps knows nothing of the
// name (or of the address, the other way round).
//
// The program makes one book and hands it to the WS-Discovery provider, which records into it
// (MakeWsdProvider), and to the resolver that reads from it. Only names that passed the
// provider's checks are recorded, with the address their metadata came from. A later round
// replaces what an earlier one recorded for the same name. Safe to use from several threads.
#include "platform/Resolver.h"

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <memory>
#include <mutex>

namespace kestrane {

class WsdAddressBook {
public:
    void Record(const QString &name, const QHostAddress &address);
    // Dotted IPv4 text, or empty. Names are compared without regard to case.
    QString AddressOf(const QString &name) const;
    // The name last recorded for a dotted IPv4 address, or empty.
    QString NameOf(const QString &address) const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_byName;      // upper-cased name -> address
    QHash<QString, QString> m_byAddress;   // address -> name as recorded
};

// Asks `primary` first; when it answers with the empty text, answers from `book`.
std::shared_ptr<Resolver> MakeResolverWithWsdAddresses(std::shared_ptr<Resolver> primary,
                                                       std::shared_ptr<const WsdAddressBook> book);

} // namespace kestrane
