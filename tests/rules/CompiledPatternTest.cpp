// The prepared matcher must give exactly the answers of MatchesPattern.
#include "rules/CompiledPattern.h"

#include "rules/MatchesPattern.h"
#include "rules/TextRules.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace kestrane;

// Compiles each pattern once in the outer loop and reuses it for every text, so a CompiledPattern
// has to give the same answer on each call.
TEST(CompiledPattern, AgreesWithMatchesPattern)
{
    // The patterns cover each star placement (none, leading, trailing, both, inner, stars only),
    // together with letters whose case mapping depends on the language.
    const QStringList patterns = {
        "",   "*",   "**",    "***", "SERVER",  "server", "SERVER*",  "server*",  "*01", "*ERV*", "*SERVER*", "*A",
        "A*", "A*B", "*A*B*", "ß",   "STRASSE", "*ß*",    "İSTANBUL", "ıstanbul", "Ä*",  "*ä",    "PC 01",
    };
    const QStringList texts = {
        "",       "server",  "SERVER",   "SERVER01", "MYSERVER", "SERV",  "01",    "1",
        "A",      "a",       "AB",       "A*B",      "AXB",      "XA*BX", "ß",     "SS",
        "straße", "STRASSE", "istanbul", "İstanbul", "ÄPFEL",    "bä",    "pc 01", "*",
    };
    for (const QString &p : patterns) {
        const CompiledPattern compiled(p);
        for (const QString &t : texts) {
            SCOPED_TRACE(QStringLiteral("pattern <%1> text <%2>").arg(p, t).toStdString());
            // Matches takes the text together with its CaseKey, which the caller computes. The
            // expected answer is MatchesPattern on the same text and pattern.
            EXPECT_EQ(compiled.Matches(t, CaseKey(t)), MatchesPattern(t, p));
        }
    }
}
