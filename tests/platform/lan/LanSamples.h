#pragma once
// The replies captured from real peers (tests/platform/lan/samples, written by
// tests/net/lan/capture_samples.py), for the tests without a network.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <cstdint>

namespace kestrane::lan::testing {

// The transaction id every captured question carried.
inline constexpr uint16_t SampleId = 0x4b31;

// The whole file `name` of the samples folder; a missing file fails the test.
inline QByteArray SampleFile(const QString &name)
{
    QFile file(QStringLiteral(KLAN_SAMPLES "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// One captured datagram, `name`.bin.
inline QByteArray Sample(const char *name)
{
    return SampleFile(QLatin1String(name) + QStringLiteral(".bin"));
}

} // namespace kestrane::lan::testing
