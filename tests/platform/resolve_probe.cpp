// Usage: kestrane_resolve_probe (fwd NAME | rev ADDRESS)...
// Prints one line per lookup: "=" followed by the answer (empty when the lookup failed).
#include "platform/SystemResolver.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    kestrane::SystemResolver resolver;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString arg = QString::fromUtf8(argv[i + 1]);
        QString answer;
        if (std::strcmp(argv[i], "fwd") == 0)
            answer = resolver.GetIPFromHostName(arg);
        else if (std::strcmp(argv[i], "rev") == 0)
            answer = resolver.GetHostNameFromIP(arg);
        else
            return 2;
        std::printf("=%s\n", answer.toUtf8().constData());
    }
    return 0;
}
