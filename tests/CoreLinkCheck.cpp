// The core without a GUI: this program links every object file of the core libraries with
// QtCore and QtNetwork alone (see CMakeLists.txt), so it is not even built when one of them
// uses a widget. Run, it makes a full search on a made-up network under a QCoreApplication
// and checks the rows.
#include "platform/MemoryBrowser.h"
#include "platform/ScriptedResolver.h"
#include "search/SearchEngine.h"
#include "search/WorkerPool.h"
#include "search/testing/InMemorySearchWindow.h"
#include "searchlist/SearchList.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    using namespace kestrane;
    QCoreApplication app(argc, argv);
    SearchList list;
    list.AddItem(QStringLiteral("*server*"), KindHostName, true);
    InMemorySearchWindow window;
    SearchEngine engine(list, window, ScriptedResolver::FromText(QStringLiteral("pc01=10.0.0.5")),
                        std::make_shared<MemoryBrowser>(QStringLiteral("Windows Network (SMB)\n"
                                                                       "  WORKGROUP\n"
                                                                       "    \\\\PC01 | file server\n"
                                                                       "    \\\\PC02 | desk\n")),
                        SearchDeadlines{}, SearchLookAhead{}, WorkerPool::Create());
    SearchRequest request;
    request.fullMode = true;
    engine.Search(request);
    const QString expected = QStringLiteral("Windows Network (SMB) (#1)\n"
                                            "  WORKGROUP (#1)\n"
                                            "    PC01;10.0.0.5;file server\n");
    if (window.Dump() != expected) {
        std::fprintf(stderr, "unexpected rows:\n%s", qPrintable(window.Dump()));
        return 1;
    }
    std::printf("the core searched without a GUI:\n%s", qPrintable(window.Dump()));
    return 0;
}
