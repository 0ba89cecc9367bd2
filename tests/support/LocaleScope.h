#pragma once
// Makes `locale` the default locale for one scope and restores the one before when it ends.
#include <QLocale>

namespace kestrane::testing {

class LocaleScope {
public:
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_saved); }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

private:
    QLocale m_saved;
};

} // namespace kestrane::testing
