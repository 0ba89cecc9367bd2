// A hostile SMB master's browse list, as the browse helper hands it over (the stand-in helper's
// "hostile" stream), through the real path: the provider reads the stream, the browser hands
// the listings to a full search, and the search builds its rows. Names that would break a row,
// hide or turn their text around or pass for another name never reach a row; comments reach
// their row whole, shown safely, and each field of a row is what the view copies.
#include "platform/PeerText.h"
#include "platform/ProviderBrowser.h"
#include "platform/ScriptedResolver.h"
#include "platform/smb/SmbProvider.h"
#include "search/SearchEngine.h"
#include "search/WorkerPool.h"
#include "search/testing/InMemorySearchWindow.h"
#include "searchlist/SearchList.h"
#include "views/ResultsRows.h"

#include "tests/support/Printers.h"

#include <gtest/gtest.h>

using namespace kestrane;

namespace {

struct HostileSearch {
    SearchList list;
    InMemorySearchWindow window;
    SearchEngine engine;

    HostileSearch()
        : engine(list, window,
                 ScriptedResolver::FromText(QStringLiteral("KFILE=10.0.0.11\nKNOTE=10.0.0.12\nKLONG=10.0.0.13\n"
                                                           "ФАЙЛ=10.0.0.14\nFS=10.0.0.99")),
                 std::make_shared<ProviderBrowser>(std::vector<std::shared_ptr<NetworkProvider>>{Provider()}),
                 SearchDeadlines{}, SearchLookAhead{}, WorkerPool::Create())
    {
    }

    static std::shared_ptr<NetworkProvider> Provider()
    {
        SmbOptions o;
        o.helperPath = QStringLiteral(KESTRANE_FAKE_HELPER);
        o.configFile = QStringLiteral("hostile");
        return MakeSmbProvider(o);
    }

    QStringList Run()
    {
        list.AddItem(QStringLiteral("*"), KindHostName, true);
        SearchRequest request;
        request.fullMode = true;
        engine.Search(request);
        QStringList rows;
        for (const QString &line : window.Dump().split(u'\n', Qt::SkipEmptyParts))
            rows << line;
        return rows;
    }
};

QString Trimmed(const QString &row)
{
    qsizetype i = 0;
    while (i < row.size() && row[i] == u' ')
        ++i;
    return row.mid(i);
}

} // namespace

TEST(SmbHostileMaster, OnlyCleanNamesReachTheRowsAndCommentsStayInTheirField)
{
    HostileSearch search;
    const QStringList rows = search.Run();
    const std::string dump = search.window.Dump().toStdString();

    // The provider and the two workgroups whose names pass; the others are left out.
    QStringList groups;
    for (const QString &row : rows) {
        if (row.startsWith(QStringLiteral("  ")) && !row.startsWith(QStringLiteral("    ")))
            groups << Trimmed(row);
    }
    EXPECT_EQ(groups, (QStringList{QStringLiteral("TESTGRP (#4)"), QStringLiteral("ОФИС (#4)")})) << dump;

    const struct {
        QString name;
        QString ip;
        QString comment; // the whole comment, as shown and as copied
    } expected[] = {
        {QStringLiteral("KFILE"), QStringLiteral("10.0.0.11"), QStringLiteral("file server")},
        {QStringLiteral("ФАЙЛ"), QStringLiteral("10.0.0.14"), QStringLiteral("файл")},
        {QStringLiteral("KNOTE"), QStringLiteral("10.0.0.12"),
         QStringLiteral("a\u037Eb c  d\uFFFDe\uFFFDf\u037E10.0.0.1")},
        {QStringLiteral("KLONG"), QStringLiteral("10.0.0.13"),
         QString(peer::MaxCommentChars - 1, u'y') + QChar(0x2026)},
    };
    QStringList computers;
    for (const QString &row : rows) {
        if (row.startsWith(QStringLiteral("    ")))
            computers << Trimmed(row);
    }
    // Each computer once under each of the two workgroups, and nothing else.
    EXPECT_EQ(computers.size(), 2 * qsizetype(std::size(expected))) << dump;
    for (const auto &e : expected) {
        SCOPED_TRACE(e.name.toStdString());
        const QString row = e.name + u';' + e.ip + u';' + e.comment;
        EXPECT_EQ(computers.count(row), 2) << dump;
        // The fields the view shows, sorts by and copies.
        EXPECT_EQ(NameField(row), e.name);
        EXPECT_EQ(IpField(row), e.ip);
        EXPECT_EQ(LastField(row), e.comment);
        EXPECT_EQ(SplitCells(row), (std::array<QString, 3>{e.name, e.ip, e.comment}));
    }
    // No row carries a control, a bidi control or a field separator beyond the row's own two.
    for (const QString &row : rows) {
        SCOPED_TRACE(row.toStdString());
        EXPECT_LE(row.count(u';'), 2);
        for (const char32_t c : row.toUcs4())
            EXPECT_FALSE(peer::IsControlOrInvisible(c)) << "U+" << std::hex << uint32_t(c);
    }
}
