// TIPEdit: keys, the 255 correction, Text, Enabled, focus and Enter, on real widgets.
#include "ipaddredit/UEditIPAddr.h"
#include "rules/KestraneError.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

using kestrane::TIPEdit;

namespace {

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QString text;
};

// Keys in a compact notation: plain characters type themselves, {Name} names a key.
// {KP5} and {KP.} are keypad keys, {S+1} is Shift+1, {C+V} is Ctrl+V, {M+1} is Meta+1.
std::vector<Key> ParseKeys(const QString &keys)
{
    std::vector<Key> out;
    for (int i = 0; i < keys.size(); ++i) {
        const QChar c = keys[i];
        if (c != QLatin1Char('{')) {
            const char a = c.toLatin1();
            Qt::Key key = static_cast<Qt::Key>(QChar(a).toUpper().unicode());
            out.push_back({key, Qt::NoModifier, QString(c)});
            continue;
        }
        const int close = keys.indexOf(QLatin1Char('}'), i);
        const QString name = keys.mid(i + 1, close - i - 1);
        i = close;
        static const std::map<QString, Qt::Key> named = {
            {QStringLiteral("Right"), Qt::Key_Right},  {QStringLiteral("Left"), Qt::Key_Left},
            {QStringLiteral("BS"), Qt::Key_Backspace}, {QStringLiteral("Del"), Qt::Key_Delete},
            {QStringLiteral("Home"), Qt::Key_Home},    {QStringLiteral("End"), Qt::Key_End},
            {QStringLiteral("Enter"), Qt::Key_Return},
        };
        if (auto it = named.find(name); it != named.end()) {
            out.push_back({it->second, Qt::NoModifier, {}});
        } else if (name.startsWith(QLatin1String("KP"))) {
            const QChar k = name[2];
            out.push_back({static_cast<Qt::Key>(k.unicode()), Qt::KeypadModifier, QString(k)});
        } else if (name.size() == 3 && name[1] == QLatin1Char('+')) {
            const QChar k = name[2];
            static const std::map<QChar, Qt::KeyboardModifier> mods = {
                {QLatin1Char('S'), Qt::ShiftModifier},
                {QLatin1Char('C'), Qt::ControlModifier},
                {QLatin1Char('M'), Qt::MetaModifier},
            };
            const auto mod = mods.at(name[0]);
            out.push_back({static_cast<Qt::Key>(k.toUpper().unicode()), mod,
                           mod == Qt::ControlModifier ? QString() : QString(k)});
        } else {
            ADD_FAILURE() << "unknown key " << name.toStdString();
        }
    }
    return out;
}

class IPEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(260, 80);
        m_ip = new TIPEdit(m_host.get());
        QObject::connect(m_ip, &TIPEdit::OctetRangeError, m_host.get(),
                         [this](const QString &message) { m_messages.push_back(message); });
        m_ip->setObjectName(QStringLiteral("IPEdit1"));
        m_ip->setGeometry(10, 10, 100, 21);
        m_outside = new QLineEdit(m_host.get());
        m_outside->setGeometry(130, 10, 100, 21);
        m_host->show();
        m_host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
    }
    void TearDown() override { m_host.reset(); }

    QLineEdit *Box(int i) const { return m_ip->OctetEdit(i); }

    QStringList Boxes() const
    {
        QStringList out;
        for (int i = 0; i < 4; ++i)
            out << Box(i)->text();
        return out;
    }

    // Index of the focused box, -1 when the focus is outside the boxes.
    int FocusedBox() const
    {
        for (int i = 0; i < 4; ++i) {
            if (Box(i)->hasFocus())
                return i;
        }
        return -1;
    }

    // Fills the boxes from the program, then puts the caret in box `start` at `pos`
    // (-1: at the end of its text).
    void Prepare(const QStringList &texts, int start, int pos)
    {
        for (int i = 0; i < 4; ++i)
            Box(i)->setText(texts.value(i));
        Box(start)->setFocus(Qt::MouseFocusReason);
        Box(start)->setCursorPosition(pos < 0 ? Box(start)->text().size() : pos);
    }

    // A point of the panel itself, right of the last box and inside the frame.
    int PanelSpot() const
    {
        const int x = Box(3)->geometry().right() + 1;
        EXPECT_LT(x, m_ip->Panel()->width() - 1);
        return x;
    }

    // Presses and releases each key the way a keyboard does: both go to whatever widget has
    // the focus at that moment.
    static void Type(const QString &keys)
    {
        for (const Key &k : ParseKeys(keys)) {
            QWidget *target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            QKeyEvent press(QEvent::KeyPress, k.key, k.mods, k.text);
            QApplication::sendEvent(target, &press);
            target = QApplication::focusWidget();
            QKeyEvent release(QEvent::KeyRelease, k.key, k.mods, k.text);
            QApplication::sendEvent(target, &release);
        }
    }

    std::unique_ptr<QWidget> m_host;
    TIPEdit *m_ip = nullptr;
    QLineEdit *m_outside = nullptr;
    std::vector<QString> m_messages; // what the field asked its owner to show
};

// ---- Keys -------------------------------------------------------------------------------------

struct KeyCase {
    const char *name;
    QStringList start; // box texts before the keys
    int startBox;      // box with the caret
    int startPos;      // caret position, -1 at the end
    QString keys;
    QStringList expected; // box texts after the keys
    int expectedFocus;
};

class KeyRules : public IPEditTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyRules, TypingGivesBoxesAndFocus)
{
    const KeyCase &c = GetParam();
    Prepare(c.start, c.startBox, c.startPos);
    Type(c.keys);
    EXPECT_EQ(Boxes(), c.expected);
    EXPECT_EQ(FocusedBox(), c.expectedFocus);
    EXPECT_TRUE(m_messages.empty());
}

const QStringList EmptyBoxes = {"", "", "", ""};
const QStringList Boxes1234 = {"1", "2", "3", "4"};

INSTANTIATE_TEST_SUITE_P(
    IPEdit, KeyRules,
    ::testing::Values(
        // Typing and moving on.
        KeyCase{"ThirdDigitMovesOn", EmptyBoxes, 0, 0, "192", {"192", "", "", ""}, 1},
        KeyCase{"PeriodMovesOn", EmptyBoxes, 0, 0, "10.", {"10", "", "", ""}, 1},
        KeyCase{"SpaceMovesOn", EmptyBoxes, 0, 0, "10 ", {"10", "", "", ""}, 1},
        KeyCase{"PeriodInEmptyBoxDoesNothing", EmptyBoxes, 0, 0, ". .", EmptyBoxes, 0},
        KeyCase{"WholeAddress", EmptyBoxes, 0, 0, "192.168.1.20", {"192", "168", "1", "20"}, 3},
        KeyCase{"PeriodAfterAutoMoveTypesNothing", EmptyBoxes, 0, 0, "192.1", {"192", "1", "", ""}, 1},
        KeyCase{"LastBoxGoesNowhere", EmptyBoxes, 0, 0, "1.2.3.255.{Right}7", {"1", "2", "3", "255"}, 3},
        KeyCase{"PeriodSelectsNextBox", Boxes1234, 0, -1, ".9", {"1", "9", "3", "4"}, 1},
        // Only digits get in.
        KeyCase{"LettersAndSigns", EmptyBoxes, 0, 0, "1a-+,/x2", {"12", "", "", ""}, 0},
        KeyCase{"ShiftDigit", EmptyBoxes, 0, 0, "{S+5}{S+1}", EmptyBoxes, 0},
        KeyCase{"MetaIsNoModifier", EmptyBoxes, 0, 0, "{M+5}{M+1}", {"51", "", "", ""}, 0},
        KeyCase{"KeypadDigitsAndPoint", EmptyBoxes, 0, 0, "{KP1}{KP0}{KP.}{KP5}", {"10", "5", "", ""}, 1},
        KeyCase{"KeypadCommaActsAsPoint", EmptyBoxes, 0, 0, "{KP7}{KP,}8", {"7", "8", "", ""}, 1},
        KeyCase{"BackspaceEdits", EmptyBoxes, 0, 0, "12{BS}3", {"13", "", "", ""}, 0},
        KeyCase{"DeleteInsideBox", {"123", "", "", ""}, 0, 1, "{Del}{BS}", {"3", "", "", ""}, 0},
        // Arrows.
        KeyCase{"RightAtEndMovesToStart", Boxes1234, 0, -1, "{Right}9", {"1", "92", "3", "4"}, 1},
        KeyCase{"RightInsideStays", {"12", "2", "3", "4"}, 0, 0, "{Right}9", {"192", "2", "3", "4"}, 0},
        KeyCase{"LeftAtStartMovesToEnd", Boxes1234, 2, 0, "{Left}9", {"1", "29", "3", "4"}, 1},
        KeyCase{"LeftInFirstBoxStays", Boxes1234, 0, 0, "{Left}9", {"91", "2", "3", "4"}, 0},
        // Backspace into the previous box.
        KeyCase{"BackspaceRemovesPreviousLast", {"10", "168", "1", "1"}, 2, 0, "{BS}", {"10", "16", "1", "1"}, 1},
        KeyCase{"BackspaceThenType", {"10", "168", "1", "1"}, 2, 0, "{BS}9", {"10", "169", "1", "1"}, 2},
        KeyCase{"BackspaceIntoEmptyBox", {"10", "", "1", "1"}, 2, 0, "{BS}", {"10", "", "1", "1"}, 1},
        KeyCase{"BackspaceInFirstBox", Boxes1234, 0, 0, "{BS}", Boxes1234, 0},
        KeyCase{"BackspaceWalksBack", {"1", "2", "", ""}, 2, 0, "{BS}{BS}{BS}", {"", "", "", ""}, 0},
        KeyCase{"BackspaceOnSelectionStays", {"1", "2", "55", ""}, 1, -1, ".{BS}", {"1", "2", "", ""}, 2},
        // Enter types nothing and moves nowhere.
        KeyCase{"EnterTypesNothing", {"1", "", "", ""}, 0, -1, "{Enter}", {"1", "", "", ""}, 0}),
    [](const ::testing::TestParamInfo<KeyCase> &p) { return std::string(p.param.name); });

TEST_F(IPEditTest, FilteredBoxIsEditableAgainAfterKeyUp)
{
    Prepare(EmptyBoxes, 0, 0);
    // Ctrl+V would paste the digit; the filter keeps it out.
    QApplication::clipboard()->setText(QStringLiteral("5"));
    Type(QStringLiteral("{C+V}"));
    EXPECT_EQ(Box(0)->text(), QString());

    // The box filters the key itself: a filtered key whose key-up never arrives (it went to
    // another window) types nothing and leaves the box open to the next digit.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(Box(0), &press);
    EXPECT_EQ(Box(0)->text(), QString());
    EXPECT_FALSE(Box(0)->isReadOnly());
    Type(QStringLiteral("4"));
    EXPECT_EQ(Box(0)->text(), QStringLiteral("4"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(Box(0), &release);
    Type(QStringLiteral("2"));
    EXPECT_EQ(Box(0)->text(), QStringLiteral("42"));

    // A key that may not edit still selects: Shift+Home takes the box's text, Ctrl+C copies it.
    QTest::keyClick(Box(0), Qt::Key_Home, Qt::ShiftModifier);
    Type(QStringLiteral("{C+C}"));
    EXPECT_EQ(Box(0)->selectedText(), QStringLiteral("42"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("42"));
}

// Enter's handler moves the focus to another field, so the key-up goes there. Coming back,
// the first digit typed must still get in.
TEST_F(IPEditTest, DigitAfterEnterHandlerMovedFocusAway)
{
    auto *other = new TIPEdit(m_host.get());
    other->setGeometry(10, 40, 100, 21);
    other->show();
    QObject::connect(m_ip, &TIPEdit::OnKeyPress, other, [other] { other->setFocus(); });
    Prepare({"1", "", "", ""}, 0, -1);
    Type(QStringLiteral("{Enter}"));
    ASSERT_TRUE(other->OctetEdit(0)->hasFocus());
    Box(0)->setFocus(Qt::MouseFocusReason);
    Box(0)->end(false);
    Type(QStringLiteral("2"));
    EXPECT_EQ(Box(0)->text(), QStringLiteral("12"));
}

// ---- 255 correction ---------------------------------------------------------------------------

TEST_F(IPEditTest, ValueAbove255IsCorrectedAndReported)
{
    Prepare(EmptyBoxes, 1, 0);
    Type(QStringLiteral("256"));
    EXPECT_EQ(Boxes(), QStringList({"", "255", "", ""}));
    EXPECT_EQ(Box(1)->selectedText(), QStringLiteral("255"));
    EXPECT_EQ(FocusedBox(), 1);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0],
              QStringLiteral("256 is not a valid entry. Please specify a value "
                             "between 0 and 255 for this field."));

    // Typing on replaces the selected 255.
    Type(QStringLiteral("30"));
    EXPECT_EQ(Box(1)->text(), QStringLiteral("30"));
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(IPEditTest, CorrectionAppliesToEveryWayTextArrives)
{
    Prepare(EmptyBoxes, 3, 0);
    Type(QStringLiteral("999"));
    EXPECT_EQ(Box(3)->text(), QStringLiteral("255"));

    QApplication::clipboard()->setText(QStringLiteral("300"));
    Box(0)->setFocus();
    Box(0)->paste();
    EXPECT_EQ(Box(0)->text(), QStringLiteral("255"));

    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_TRUE(m_messages[0].startsWith(QLatin1String("999 is not a valid entry.")));
    EXPECT_TRUE(m_messages[1].startsWith(QLatin1String("300 is not a valid entry.")));
}

TEST_F(IPEditTest, PastedTextMustBeDigits)
{
    Prepare({"12", "", "", ""}, 0, -1);
    QApplication::clipboard()->setText(QStringLiteral("a1"));
    Box(0)->paste();
    EXPECT_EQ(Box(0)->text(), QStringLiteral("12"));
    QApplication::clipboard()->setText(QStringLiteral("7"));
    Box(0)->paste();
    EXPECT_EQ(Box(0)->text(), QStringLiteral("127"));
}

// ---- Text -------------------------------------------------------------------------------------

struct ReadCase {
    QStringList boxes;
    bool acceptOctal;
    QString text;
    QStringList boxesAfter;
};

TEST_F(IPEditTest, ReadingTextNormalisesTheBoxes)
{
    const ReadCase cases[] = {
        {EmptyBoxes, false, "", EmptyBoxes},
        {{"192", "", "", ""}, false, "192.0.0.0", {"192", "0", "0", "0"}},
        {{"010", "0", "0", "1"}, false, "10.0.0.1", {"10", "0", "0", "1"}},
        {{"007", "00", "", "255"}, false, "7.0.0.255", {"7", "0", "0", "255"}},
        {{"010", "0", "0", "1"}, true, "010.0.0.1", {"010", "0", "0", "1"}},
        {{"", "", "", "01"}, true, "0.0.0.01", {"0", "0", "0", "01"}},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.boxes.join(QLatin1Char('|')).toStdString());
        m_ip->SetAcceptOctal(c.acceptOctal);
        Prepare(c.boxes, 0, 0);
        EXPECT_EQ(m_ip->Text(), c.text);
        EXPECT_EQ(Boxes(), c.boxesAfter);
    }
}

TEST_F(IPEditTest, WritingTextFillsBoxesAndSelectsFirst)
{
    m_outside->setFocus();
    m_ip->SetText(QStringLiteral("192.168.0.255"));
    EXPECT_EQ(Boxes(), QStringList({"192", "168", "0", "255"}));
    EXPECT_EQ(Box(0)->selectedText(), QStringLiteral("192"));
    EXPECT_TRUE(m_outside->hasFocus());
    EXPECT_EQ(m_ip->Text(), QStringLiteral("192.168.0.255"));

    m_ip->SetText(QString());
    EXPECT_EQ(Boxes(), EmptyBoxes);
    EXPECT_EQ(m_ip->Text(), QString());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(IPEditTest, WritingBadTextThrowsAndKeepsBoxes)
{
    m_ip->SetText(QStringLiteral("10.0.0.1"));
    for (const char *bad : {"10.0.0.01", "10.0.0", "256.1.1.1", "a.b.c.d", " 10.0.0.1"}) {
        SCOPED_TRACE(bad);
        try {
            m_ip->SetText(QString::fromLatin1(bad));
            ADD_FAILURE() << "no error";
        } catch (const kestrane::AssertionError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Bad IP address string given to component "
                                     "(UEditIPAddr, line 185)"));
        }
        EXPECT_EQ(Boxes(), QStringList({"10", "0", "0", "1"}));
    }
}

// ---- Enabled ----------------------------------------------------------------------------------

TEST_F(IPEditTest, EnabledColoursAndClicks)
{
    const QColor window = m_ip->palette().color(QPalette::Active, QPalette::Base);
    // Make the two colours tell apart whatever the style's defaults are.
    QPalette pal = m_ip->palette();
    pal.setColor(QPalette::Button, QColor(200, 100, 50));
    m_ip->setPalette(pal);
    const QColor face(200, 100, 50);
    ASSERT_NE(window, face);

    // Background of a part: a pixel that no text or dot covers.
    auto background = [](QWidget *w) { return w->grab().toImage().pixelColor(1, 1); };

    EXPECT_TRUE(m_ip->Enabled());
    EXPECT_EQ(background(Box(0)), window);
    EXPECT_EQ(background(m_ip->DotLabel(1)), window);

    m_ip->SetEnabled(false);
    EXPECT_FALSE(m_ip->Enabled());
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(Box(i)->isEnabled());
        EXPECT_EQ(background(Box(i)), face) << "box " << i;
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(m_ip->DotLabel(i)->isEnabled());
        EXPECT_EQ(background(m_ip->DotLabel(i)), face) << "dot " << i;
    }
    // The field and its panel stay enabled and keep the window colour.
    EXPECT_TRUE(m_ip->isEnabled());
    EXPECT_TRUE(m_ip->Panel()->isEnabled());
    EXPECT_EQ(m_ip->Panel()->grab().toImage().pixelColor(PanelSpot(), 10), window);

    // Clicks do nothing, and the program cannot focus it through SetFocus.
    m_outside->setFocus();
    QTest::mouseClick(m_ip->Panel(), Qt::LeftButton, {}, QPoint(PanelSpot(), 10));
    QTest::mouseClick(m_ip->DotLabel(0), Qt::LeftButton, {}, QPoint(1, 8));
    m_ip->SetFocus();
    EXPECT_TRUE(m_outside->hasFocus());

    // Setting the same state again changes nothing; enabling restores the colours.
    m_ip->SetEnabled(false);
    EXPECT_FALSE(Box(0)->isEnabled());
    m_ip->SetEnabled(true);
    EXPECT_TRUE(Box(3)->isEnabled());
    EXPECT_EQ(background(Box(3)), window);
}

// ---- Focus and clicks -------------------------------------------------------------------------

TEST_F(IPEditTest, FocusingTheFieldSelectsFirstBox)
{
    m_ip->SetText(QStringLiteral("10.1.2.3"));
    m_outside->setFocus();
    Box(0)->deselect();
    m_ip->setFocus();
    EXPECT_EQ(FocusedBox(), 0);
    EXPECT_EQ(Box(0)->selectedText(), QStringLiteral("10"));

    // Also when box 0 has the focus already.
    Box(0)->end(false);
    m_ip->SetFocus();
    EXPECT_EQ(Box(0)->selectedText(), QStringLiteral("10"));

    // Tabbing in from either side lands on box 0; boxes 1 to 3 are no tab stops.
    Box(2)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(m_outside->hasFocus());
    QTest::keyClick(m_outside, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedBox(), 0);
}

TEST_F(IPEditTest, ClicksOnPanelAndDots)
{
    m_ip->SetText(QStringLiteral("10.1.22.3"));
    m_outside->setFocus();
    // The panel right of the last box: box 0, caret at the end, so that an address typed
    // after the click starts in the first box.
    QTest::mouseClick(m_ip->Panel(), Qt::LeftButton, {}, QPoint(PanelSpot(), 10));
    EXPECT_EQ(FocusedBox(), 0);
    EXPECT_EQ(Box(0)->cursorPosition(), 2);
    EXPECT_FALSE(Box(0)->hasSelectedText());
    // Dot 2 stands right of box 2.
    QTest::mouseClick(m_ip->DotLabel(2), Qt::LeftButton, {}, QPoint(1, 8));
    EXPECT_EQ(FocusedBox(), 2);
    EXPECT_EQ(Box(2)->cursorPosition(), 2);
    // The frame below box 3 counts as box 3, the caret where the click was; the frame below a
    // dot as the dot.
    const QRect box3 = Box(3)->geometry();
    QTest::mouseClick(m_ip->Panel(), Qt::LeftButton, {}, QPoint(box3.left() + 1, m_ip->Panel()->height() - 1));
    EXPECT_EQ(FocusedBox(), 3);
    EXPECT_EQ(Box(3)->cursorPosition(), 0);
    const QRect dot0 = m_ip->DotLabel(0)->geometry();
    QTest::mouseClick(m_ip->Panel(), Qt::LeftButton, {}, QPoint(dot0.center().x(), 0));
    EXPECT_EQ(FocusedBox(), 0);
    EXPECT_EQ(Box(0)->cursorPosition(), 2);
}

// A click into any box focuses it, box 0 included (it is also the field's tab stop).
TEST_F(IPEditTest, AClickIntoABoxFocusesIt)
{
    for (int i : {0, 3, 1, 0}) {
        m_outside->setFocus();
        QTest::mouseClick(Box(i), Qt::LeftButton, {}, Box(i)->rect().center());
        EXPECT_EQ(FocusedBox(), i);
    }
    Type(QStringLiteral("7"));
    EXPECT_EQ(Box(0)->text(), QStringLiteral("7"));
}

TEST_F(IPEditTest, LeavingTheFieldSelectsFirstBox)
{
    m_ip->SetText(QStringLiteral("10.1.2.3"));
    Box(2)->setFocus(Qt::MouseFocusReason);
    Box(0)->deselect();
    m_outside->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(Box(0)->selectedText(), QStringLiteral("10"));
}

// ---- Enter ------------------------------------------------------------------------------------

TEST_F(IPEditTest, EnterRaisesOnKeyPressFromEveryBox)
{
    QSignalSpy spy(m_ip, &TIPEdit::OnKeyPress);
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier};
    for (int i = 0; i < 4; ++i) {
        Box(i)->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(Box(i), i % 2 ? Qt::Key_Enter : Qt::Key_Return, modifiers[i]);
    }
    ASSERT_EQ(spy.count(), 4);
    for (const auto &args : spy) {
        EXPECT_EQ(args.at(0).value<TIPEdit *>(), m_ip);
        EXPECT_EQ(args.at(1).value<QChar>(), QChar(u'\r'));
    }
    // Other keys raise nothing.
    Type(QStringLiteral("1.{Right}{BS}a"));
    EXPECT_EQ(spy.count(), 4);
}

TEST(IPEditParts, NamedChildrenAndSize)
{
    TIPEdit ip;
    EXPECT_EQ(ip.size(), QSize(100, 21));
    EXPECT_EQ(ip.minimumWidth(), 100);
    QWidget *panel = ip.findChild<QWidget *>(QStringLiteral("Panel"));
    ASSERT_EQ(panel, ip.Panel());
    EXPECT_EQ(panel->geometry(), ip.rect());
    // Left to right: box 0, dot 0, box 1, dot 1, box 2, dot 2, box 3, all inside the field.
    int x = 0;
    for (int i = 0; i < 4; ++i) {
        auto *b = ip.findChild<QLineEdit *>(QStringLiteral("Octet%1").arg(i));
        ASSERT_EQ(b, ip.OctetEdit(i));
        EXPECT_EQ(b->parentWidget(), panel);
        EXPECT_GE(b->x(), x);
        EXPECT_LE(b->geometry().right(), panel->width() - 1);
        x = b->geometry().right();
        EXPECT_EQ((b->focusPolicy() & Qt::TabFocus) != 0, i == 0) << "box " << i;
        if (i < 3) {
            auto *d = ip.findChild<QLabel *>(QStringLiteral("Dot%1").arg(i));
            ASSERT_EQ(d, ip.DotLabel(i));
            EXPECT_EQ(d->text(), QStringLiteral("."));
            EXPECT_GT(d->x(), x);
            x = d->geometry().right();
        }
    }
    // Three digits fit a box without scrolling: the whole text shows at 100 pixels.
    ip.SetText(QStringLiteral("188.188.188.188"));
    for (int i = 0; i < 4; ++i) {
        QFontMetrics fm(ip.OctetEdit(i)->font());
        EXPECT_LE(fm.horizontalAdvance(QStringLiteral("888")) + 2, ip.OctetEdit(i)->width());
    }
}

} // namespace
