// The Qt view forwards operator actions (and only those) to the window's handlers, and the
// icon button and group box paint as they should: checked on the pixels they produce.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "core/clock.h"
#include "gui_test_main.h"
#include "qt/icon_button.h"
#include "qt/icons.h"
#include "qt/ip_address_edit.h"
#include "qt/qt_dialog_view.h"
#include "qt/qt_host.h"
#include "qt/qt_translations.h"
#include "qt/sleep_pump.h"
#include "qt/xp_group_box.h"

namespace mst::qt {
namespace {

const ui::DialogTemplate& probeTemplate()
{
    using ui::ControlKind;
    static const ui::DialogTemplate t{
        901,
        {"Probe", "탐침"},
        400,
        300,
        0,
        {
            {50, ControlKind::GroupBox, {"Group", ""}, 0, ui::StyleNone, {5, 5, 390, 290}},
            {10, ControlKind::Button, {"Go", ""}, 130, ui::StyleNone, {10, 20, 120, 40}},
            {12, ControlKind::Edit, {"", ""}, 0, ui::StyleNumber, {10, 70, 100, 24}},
            {20, ControlKind::Radio, {"A", ""}, 0, ui::StyleGroupStart, {10, 100, 60, 20}},
            {21, ControlKind::Radio, {"B", ""}, 0, ui::StyleNone, {80, 100, 60, 20}},
            {30, ControlKind::ComboBox, {"", ""}, 0, ui::StyleNone, {10, 130, 120, 24}},
            {40, ControlKind::IpAddress, {"", ""}, 0, ui::StyleNone, {10, 160, 160, 24}},
            {60, ControlKind::Progress, {"", ""}, 0, ui::StyleHidden, {10, 190, 160, 16}},
            {70, ControlKind::Edit, {"", ""}, 0, ui::StyleReadOnly | ui::StyleDisabled, {200, 70, 100, 24}},
            {71, ControlKind::Edit, {"", ""}, 0, ui::StyleDisabled, {200, 100, 100, 24}},
        }};
    return t;
}

class ProbeDlg final : public ui::Dialog {
public:
    explicit ProbeDlg(ui::Host& host) : Dialog(host, probeTemplate()) {}
    std::vector<std::pair<int, ui::Event>> events;
    bool closeAllowed = false;
    void onCancel() override
    {
        events.push_back({ui::IDCANCEL, ui::Event::Clicked});
        if (closeAllowed) endDialog(ui::IDCANCEL);
    }

protected:
    void onInit() override
    {
        view().setItems(30, {"COM1", "COM2", "USB"});
        view().setSelection(30, 0);
        view().setText(12, "9100");
        view().setIpv4(40, {192, 168, 10, 222});
        view().setGroupBoxLook(50, {0xE78C10, true, 1});
    }
    bool handle(int id, ui::Event event) override
    {
        events.push_back({id, event});
        return true;
    }
};

TEST(QtView, ForwardsOperatorActionsButNotProgrammaticChanges)
{
    testApp();
    QtHost host;
    ProbeDlg dlg(host);
    QtDialogView view(dlg, nullptr);
    view.attachDialog();
    EXPECT_TRUE(dlg.events.empty()) << "the set-up's own changes are not events";

    qobject_cast<QAbstractButton*>(view.widget(10))->click();
    qobject_cast<QComboBox*>(view.widget(30))->setCurrentIndex(2); // as a user choosing
    auto* edit = qobject_cast<QLineEdit*>(view.widget(12));
    edit->selectAll();
    edit->insert(QStringLiteral("9101"));
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* ip = dynamic_cast<IpAddressEdit*>(view.widget(40));
    ip->field(3)->setFocus();
    ip->field(3)->selectAll();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
    const std::vector<std::pair<int, ui::Event>> expected = {{10, ui::Event::Clicked},
                                                             {30, ui::Event::SelectionChanged},
                                                             {12, ui::Event::TextChanged},
                                                             {40, ui::Event::IpChanged}};
    EXPECT_EQ(dlg.events, expected);
    EXPECT_EQ(view.ipv4(40), (ui::Ipv4{192, 168, 10, 7}));
    EXPECT_EQ(view.text(12), "9101");
    EXPECT_EQ(view.selection(30), 2);
    EXPECT_EQ(view.items(30), (std::vector<std::string>{"COM1", "COM2", "USB"}));
    EXPECT_EQ(view.text(30), "USB");

    dlg.events.clear();
    view.setText(12, "1");
    view.setSelection(30, 1);
    view.setIpv4(40, {10, 0, 0, 1});
    EXPECT_TRUE(dlg.events.empty());
    EXPECT_EQ(view.ipv4(40), (ui::Ipv4{10, 0, 0, 1}));

    // Radio buttons of one group exclude each other when clicked.
    qobject_cast<QAbstractButton*>(view.widget(20))->click();
    qobject_cast<QAbstractButton*>(view.widget(21))->click();
    EXPECT_FALSE(view.isChecked(20));
    EXPECT_TRUE(view.isChecked(21));

    // Hidden by its style; shown on request.
    EXPECT_FALSE(view.isVisible(60));
    view.setVisible(60, true);
    EXPECT_TRUE(view.isVisible(60));

    // The close box asks the window, which may refuse (a window that only hides, say).
    dlg.events.clear();
    view.QDialog::close();
    EXPECT_EQ(dlg.events, (std::vector<std::pair<int, ui::Event>>{{ui::IDCANCEL, ui::Event::Clicked}}));
    EXPECT_FALSE(dlg.hasEnded());
    dlg.closeAllowed = true;
    view.QDialog::close();
    EXPECT_TRUE(dlg.hasEnded());
    EXPECT_EQ(view.result(), ui::IDCANCEL);
}

// An address box in an active window, followed by another control, as in the main window.
class IpBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        window = std::make_unique<QWidget>();
        box = new IpAddressEdit(window.get());
        box->setGeometry(10, 10, 184, 24);
        after = new QLineEdit(window.get());
        after->setGeometry(10, 40, 100, 24);
        box->setAddress({192, 168, 10, 222});
        box->setOnEdited([this] { ++edits; });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Tabs into the box (its first field, text selected, as Tab leaves it).
    void tabIn()
    {
        after->setFocus();
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), box->field(0));
    }

    // Types into whatever has the focus, key by key: characters as typed, '\b' Backspace,
    // '<' and '>' the arrow keys, '\t' Tab.
    void type(const QString& keys)
    {
        for (QChar c : keys) {
            QWidget* w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            if (c == QLatin1Char('\b')) QTest::keyClick(w, Qt::Key_Backspace);
            else if (c == QLatin1Char('<')) QTest::keyClick(w, Qt::Key_Left);
            else if (c == QLatin1Char('>')) QTest::keyClick(w, Qt::Key_Right);
            else if (c == QLatin1Char('\t')) QTest::keyClick(w, Qt::Key_Tab);
            else QTest::keyClicks(w, QString(c));
        }
    }

    void paste(int field, const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        box->field(field)->setFocus();
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::Paste);
    }

    QString shown() const
    {
        QStringList parts;
        for (int i = 0; i < 4; ++i) parts << box->field(i)->text();
        return parts.join(QLatin1Char('.'));
    }
    int focusedField() const
    {
        for (int i = 0; i < 4; ++i)
            if (box->field(i)->hasFocus()) return i;
        return -1;
    }

    std::unique_ptr<QWidget> window;
    IpAddressEdit* box = nullptr;
    QLineEdit* after = nullptr;
    int edits = 0;
};

TEST_F(IpBoxTest, TypedKeyByKeyAsInTheAddressBoxesUsersKnow)
{
    struct Case {
        const char* keys;
        const char* address; // the four fields as shown
        int focus;           // the field that has the focus afterwards
    };
    const Case cases[] = {
        // A full field and "." both move on, and the next field's old text is replaced.
        {"127.0.0.1", "127.0.0.1", 3},
        {"10.1.2.3", "10.1.2.3", 3},
        {"192.168.1.100", "192.168.1.100", 3},
        // Fields not reached keep their text.
        {"1.2", "1.2.10.222", 1},
        // "." right after a field moved on by itself, or on a selected text, does nothing.
        {"..5", "5.168.10.222", 0},
        {"127.", "127.168.10.222", 1},
        // A field holds one byte.
        {"300", "255.168.10.222", 1},
        // Backspace at the start of a field goes back and takes the previous field's last digit.
        {"127.0.0.1\b\b5.9", "127.0.5.9", 3},
        {"1>\b7", "7.168.10.222", 0},
        // The arrow keys cross the dots.
        {"12><3", "123.168.10.222", 1},
        // Other characters have no place in an address.
        {"1a2b3", "123.168.10.222", 1},
        // The box is one Tab stop.
        {"1\t", "1.168.10.222", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        box->setAddress({192, 168, 10, 222});
        tabIn();
        type(QString::fromLatin1(c.keys));
        EXPECT_EQ(shown(), QString::fromLatin1(c.address));
        EXPECT_EQ(focusedField(), c.focus);
    }
    EXPECT_TRUE(after->hasFocus()); // after the last case's Tab
    after->setFocus();              // leaving the box shows each field as a number
    EXPECT_EQ(box->address(), (std::array<uint8_t, 4>{1, 168, 10, 222}));
}

TEST_F(IpBoxTest, PasteOfAnAddressFillsTheBox)
{
    struct Case {
        int field;
        const char* text;
        const char* address;
    };
    const Case cases[] = {
        {2, "127.0.0.1", "127.0.0.1"},       // a whole address, wherever it is pasted
        {0, " 10.0.0.254\n", "10.0.0.254"},  // as copied from a terminal
        {2, "10.20", "192.168.10.20"},       // part of one, from that field on
        {1, "hello", "192.168.10.222"},      // no address: nothing changes
        {1, "1.2.3.4.5", "192.168.10.222"},
        {1, "10.256.0.1", "192.168.10.222"},
        {3, "1.2", "192.168.10.222"},        // more parts than fields left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        box->setAddress({192, 168, 10, 222});
        paste(c.field, QString::fromLatin1(c.text));
        EXPECT_EQ(shown(), QString::fromLatin1(c.address));
    }
    // A number goes into the field as typed, replacing its selection.
    box->setAddress({192, 168, 10, 222});
    box->field(3)->setFocus();
    box->field(3)->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    QTest::keySequence(box->field(3), QKeySequence::Paste);
    EXPECT_EQ(shown(), QStringLiteral("192.168.10.7"));

    // Paste from the field's context menu does the same.
    QGuiApplication::clipboard()->setText(QStringLiteral("172.16.0.9"));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), box->field(1)->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(box->field(1), &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* pasteAction = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().startsWith(QLatin1String("&Paste"))) pasteAction = a;
    ASSERT_NE(pasteAction, nullptr);
    pasteAction->trigger();
    menu->close();
    EXPECT_EQ(shown(), QStringLiteral("172.16.0.9"));
}

TEST_F(IpBoxTest, OnlyTheOperatorsChangesAreReported)
{
    box->setAddress({10, 0, 0, 1});
    EXPECT_EQ(edits, 0);
    tabIn();
    type(QStringLiteral("1"));
    EXPECT_GT(edits, 0);
    const int typed = edits;
    type(QStringLiteral("x"));
    EXPECT_EQ(edits, typed); // refused characters change nothing
    paste(0, QStringLiteral("127.0.0.1"));
    EXPECT_GT(edits, typed);
}

TEST(QtHostModal, AWindowThatHidesItselfIsStillRunningUntilItEnds)
{
    testApp();
    QtHost host;
    struct HidingDlg : ui::Dialog {
        using Dialog::Dialog;
        bool hidden = false;
        void onCancel() override
        {
            // Held by someone else: hide instead of ending.
            view().setWindowVisible(false);
            hidden = true;
        }
        bool handle(int, ui::Event) override { return false; }
    } dlg(host, probeTemplate());
    QTimer::singleShot(0, [&] { host.viewOf(dlg)->QDialog::close(); });
    QTimer::singleShot(100, [&] {
        EXPECT_TRUE(dlg.hidden);
        EXPECT_FALSE(dlg.hasEnded());
        ASSERT_NE(host.viewOf(dlg), nullptr); // still running, only hidden
        EXPECT_FALSE(host.viewOf(dlg)->isWindowVisible());
        dlg.endDialog(ui::IDOK);
    });
    QTimer::singleShot(10'000, [&] { // a bound, should the loop never end
        if (!dlg.hasEnded()) dlg.endDialog(-1);
    });
    EXPECT_EQ(host.runModal(dlg, nullptr), ui::IDOK);
}

// Counts pixels of exactly `color` in a region of an image.
int countColor(const QImage& img, const QRect& region, QColor color)
{
    int n = 0;
    const QRect r = region.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y).rgb() == color.rgb()) ++n;
    return n;
}

TEST(GroupBox, CaptionInItsColourOverAGapAndNoGapWithoutCaption)
{
    testApp();
    const QColor orange = fromColorRef(0xE78C10);
    EXPECT_EQ(orange, QColor(0x10, 0x8C, 0xE7));

    CXPGroupBox box(QStringLiteral("Emulation Settings"));
    box.resize(300, 120);
    box.setTextColor(orange).setBold(true).setAlignment(1);
    EXPECT_TRUE(box.isBold());
    EXPECT_EQ(box.caption(), QStringLiteral(" Emulation Settings "));
    QImage img = box.grab().toImage();
    const QRect cap = box.captionRect();
    // Centred, with the caption's colour inside it.
    EXPECT_NEAR(cap.center().x(), box.width() / 2, 2);
    EXPECT_GT(countColor(img, cap, orange), 20);
    EXPECT_EQ(countColor(img, QRect(0, cap.bottom() + 2, box.width(), box.height()), orange), 0);

    box.setAlignment(2);
    EXPECT_LE(box.captionRect().right(), box.width() - 1 - 10);
    box.setAlignment(7); // anything else is left
    EXPECT_EQ(box.captionRect().left(), 1 + 10);

    // The frame's top line: interrupted under the caption, whole without one.
    auto frameOnTopLine = [](CXPGroupBox& b, int from, int to) {
        const QImage i = b.grab().toImage();
        const int y = 1 + QFontMetrics(b.font()).height() / 2;
        const QColor border = b.palette().color(QPalette::Dark);
        return countColor(i, QRect(from, y, to - from, 1), border);
    };
    CXPGroupBox empty(QString{});
    empty.resize(300, 120);
    EXPECT_TRUE(empty.captionRect().isNull());
    EXPECT_GE(frameOnTopLine(empty, 20, 280), 258);
    CXPGroupBox captioned(QStringLiteral("Wide caption text here"));
    captioned.resize(300, 120);
    captioned.setBold(true);
    const QRect gap = captioned.captionRect();
    EXPECT_EQ(frameOnTopLine(captioned, gap.left(), gap.right()), 0);
    EXPECT_GE(frameOnTopLine(captioned, gap.right() + 2, 280), 280 - gap.right() - 3);
}

TEST(IconButton, IconLeftOfTextCentredWithoutTextDisabledTextTwice)
{
    testApp();
    QWidget parent;
    parent.resize(400, 200);
    CIconButton button(&parent);
    button.setGeometry(10, 10, 200, 50);
    button.setText(QStringLiteral("Open Port"));
    button.setIcon(145, 32, 32);
    button.setFlat(false, true);
    const QColor green(0x2e, 0x9d, 0x46); // the tile colour of picture 145
    QImage img = button.grab().toImage();
    // The icon sits 3 px from the left edge, vertically centred.
    EXPECT_GT(countColor(img, QRect(3, 9, 32, 32), green), 200);
    EXPECT_EQ(countColor(img, QRect(60, 0, 140, 50), green), 0);

    CIconButton bare(&parent);
    bare.setGeometry(10, 70, 100, 50);
    bare.setIcon(145, 32, 32);
    bare.setFlat(false, true);
    img = bare.grab().toImage();
    EXPECT_GT(countColor(img, QRect(34, 9, 32, 32), green), 200); // centred
    EXPECT_EQ(countColor(img, QRect(0, 0, 20, 50), green), 0);

    // Disabled: the text once in the highlight colour one pixel down-right, then in shadow.
    CIconButton text(&parent);
    text.setGeometry(10, 130, 150, 40);
    text.setText(QStringLiteral("WWWW"));
    text.setFlat(false, true);
    text.setEnabled(false);
    img = text.grab().toImage();
    const QColor light = text.palette().color(QPalette::Light);
    const QColor dark = text.palette().color(QPalette::Dark);
    ASSERT_NE(light.rgb(), dark.rgb());
    const QRect inside(3, 3, 144, 34);
    EXPECT_GT(countColor(img, inside, dark), 10);
    EXPECT_GT(countColor(img, inside, light), 5);
}

// Pixels darker than the disabled grey in a region: text drawn in the normal text colour.
int countDark(const QImage& img, const QRect& region)
{
    int n = 0;
    const QRect r = region.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() < 90 && c.green() < 90 && c.blue() < 90) ++n;
        }
    return n;
}

TEST(QtView, AFieldThatOnlyShowsAValueIsDrawnToBeRead)
{
    testApp();
    QtHost host;
    ProbeDlg dlg(host);
    QtDialogView view(dlg, nullptr);
    view.attachDialog();
    view.setText(70, "ESC/POS"); // read-only and disabled: information to read
    view.setText(71, "ESC/POS"); // disabled only: greyed out
    EXPECT_FALSE(view.isEnabled(70));
    const QImage shown = view.widget(70)->grab().toImage();
    const QImage greyed = view.widget(71)->grab().toImage();
    EXPECT_GT(countDark(shown, shown.rect().adjusted(3, 3, -3, -3)), 15);
    EXPECT_EQ(countDark(greyed, greyed.rect().adjusted(3, 3, -3, -3)), 0);
}

// A template far larger than the screen, to see the window scroll instead.
const ui::DialogTemplate& hugeTemplate()
{
    static const ui::DialogTemplate t{
        902, {"Huge", ""}, 3000, 2000, 0,
        {{10, ui::ControlKind::Button, {"Far", ""}, 0, ui::StyleNone, {2800, 1900, 120, 40}}}};
    return t;
}

TEST(QtView, LaysOutWithTheFontAndScrollsWhenLargerThanTheScreen)
{
    testApp();
    QtHost host;
    {
        ProbeDlg dlg(host);
        QtDialogView view(dlg, nullptr);
        EXPECT_EQ(view.scale(), 1.0); // the font the templates are laid out for
        EXPECT_EQ(view.widget(10)->geometry(), QRect(10, 20, 120, 40));
        EXPECT_EQ(view.size(), QSize(400, 300));
        EXPECT_FALSE(view.scrolls());
    }
    {
        // A font half as high again: every position and size grows with it.
        const QFont normal = QApplication::font();
        QFont large = normal;
        large.setPixelSize(18); // 21 pixels from line to line
        QApplication::setFont(large);
        ASSERT_EQ(QFontMetrics(large).height(), 21);
        ProbeDlg dlg(host);
        QtDialogView view(dlg, nullptr);
        QApplication::setFont(normal);
        EXPECT_DOUBLE_EQ(view.scale(), 1.5);
        EXPECT_EQ(view.widget(10)->geometry(), QRect(15, 30, 180, 60));
        EXPECT_EQ(view.page()->size(), QSize(600, 450));
    }
    {
        struct HugeDlg final : ui::Dialog {
            using Dialog::Dialog;
            bool handle(int, ui::Event) override { return false; }
        } dlg(host, hugeTemplate());
        QtDialogView view(dlg, nullptr);
        view.attachDialog();
        EXPECT_TRUE(view.scrolls());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LT(view.width(), screen.width());
        EXPECT_LT(view.height(), screen.height());
        EXPECT_EQ(view.page()->size(), QSize(3000, 2000)); // all of it, to scroll through
        EXPECT_EQ(view.widget(10)->geometry(), QRect(2800, 1900, 120, 40));
    }
}

// Qt's own texts speak Korean with the Korean windows: the standard button of a message box.
TEST(QtHostMessages, KoreanMessageBoxesSayHwagin)
{
    testApp();
    ASSERT_TRUE(installQtTranslations(UiLanguage::Korean)) << "Debian package qt6-translations-l10n";
    QtHost host;
    QString okText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        okText = box->button(QMessageBox::Ok)->text();
        box->accept();
    });
    host.messageBox("시리얼 포트 열기 실패 !!!", "에러", ui::MessageButtons::Ok, ui::MessageIcon::Error);
    EXPECT_EQ(okText, QStringLiteral("확인"));
    // The rest of this program speaks English again.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    EXPECT_TRUE(installQtTranslations(UiLanguage::English));
    EXPECT_TRUE(QCoreApplication::instance()->findChildren<QTranslator*>().isEmpty());
}

// A failure box shows the cause under its text, in view (not behind a details button); a box
// without one has nothing there.
TEST(QtHostMessages, TheCauseStandsUnderTheMessage)
{
    testApp();
    QtHost host;
    struct Seen {
        QString text, informative, detailed;
        bool visible = false;
    };
    std::vector<Seen> seen;
    auto look = [&] {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            Seen s{box->text(), box->informativeText(), box->detailedText()};
            // The label that holds the informative text is on the box and shown.
            for (QLabel* l : box->findChildren<QLabel*>())
                if (l->text() == s.informative && l->isVisible()) s.visible = true;
            seen.push_back(s);
            box->accept();
        });
    };
    const std::string cause = "프린터가 응답하지 않습니다. 프린터가 켜져 있는지 확인하십시오.";
    look();
    host.messageBox("프린터 응답이 없습니다. !!!", "에러", ui::MessageButtons::Ok, ui::MessageIcon::Error, cause);
    look();
    host.messageBox("Failed to read emulation", "Error", ui::MessageButtons::Ok, ui::MessageIcon::Error);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, QStringLiteral("프린터 응답이 없습니다. !!!"));
    EXPECT_EQ(seen[0].informative, QString::fromStdString(cause));
    EXPECT_TRUE(seen[0].visible);
    EXPECT_TRUE(seen[0].detailed.isEmpty());
    EXPECT_EQ(seen[1].text, QStringLiteral("Failed to read emulation"));
    EXPECT_TRUE(seen[1].informative.isEmpty());
}

// The black frame marks the one button the Enter key presses.
TEST(IconButton, OneEnterFrameOnTheButtonEnterPresses)
{
    testApp();
    QDialog window;
    auto* exit = new CIconButton(&window);
    auto* open = new CIconButton(&window);
    auto* other = new CIconButton(&window);
    int exits = 0;
    int opens = 0;
    QObject::connect(exit, &QPushButton::clicked, [&] { ++exits; });
    QObject::connect(open, &QPushButton::clicked, [&] { ++opens; });
    for (auto [b, x, text] : {std::tuple{exit, 10, "E&xit"}, std::tuple{open, 140, "Open Port"},
                              std::tuple{other, 270, "Close Port"}}) {
        b->setGeometry(x, 10, 120, 40);
        b->setText(QString::fromLatin1(text));
        b->setFlat(false, true);
        b->setFocusPolicy(Qt::StrongFocus);
    }
    exit->setDefaultButton(true);
    window.resize(400, 60);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto framed = [](CIconButton* b) {
        const QImage img = b->grab().toImage();
        return img.pixelColor(img.width() / 2, 0) == QColor(Qt::black) && img.pixelColor(0, img.height() / 2) == QColor(Qt::black);
    };

    // The focus on another button: Enter still presses the default button, which alone is framed.
    open->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(exit->showsEnterFrame());
    EXPECT_FALSE(open->showsEnterFrame());
    EXPECT_TRUE(framed(exit));
    EXPECT_FALSE(framed(open));
    EXPECT_FALSE(framed(other));
    QTest::keyClick(open, Qt::Key_Return);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(opens, 0);

    // A focused button that takes Enter itself has the frame, and the default gives it up.
    open->setAutoDefault(true);
    other->setFocus();
    open->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(framed(open));
    EXPECT_FALSE(framed(exit));
    QTest::keyClick(open, Qt::Key_Return);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(exits, 1);
}

TEST(IconButton, DisablingTheFocusedButtonMovesFocusOn)
{
    testApp();
    QWidget window;
    auto* first = new CIconButton(&window);
    auto* second = new CIconButton(&window);
    first->setText(QStringLiteral("One"));
    second->setText(QStringLiteral("Two"));
    first->setFocusPolicy(Qt::StrongFocus);
    second->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    first->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(first->hasFocus());
    first->setEnabled(false);
    QApplication::processEvents();
    EXPECT_FALSE(first->hasFocus());
    EXPECT_TRUE(second->hasFocus());
}

// A key typed as hexadecimal text takes hexadecimal digits only, keystroke by keystroke and
// in a paste; the window's own texts pass; back to any character the edit's own number rule
// returns.
TEST(QtView, HexFilterRefusesOtherCharacters)
{
    testApp();
    QtHost host;
    ProbeDlg dlg(host);
    QtDialogView view(dlg, nullptr);
    view.attachDialog();
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* edit = qobject_cast<QLineEdit*>(view.widget(12));
    view.setText(12, "");
    view.setCharacterFilter(12, ui::CharacterFilter::HexDigits);
    EXPECT_EQ(view.characterFilter(12), ui::CharacterFilter::HexDigits);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("12Gz3aF"));
    EXPECT_EQ(view.text(12), "123aF");
    QApplication::clipboard()->setText(QStringLiteral("0x99"));
    QTest::keySequence(edit, QKeySequence::Paste);
    EXPECT_EQ(view.text(12), "123aF");
    view.setText(12, "not hex"); // the window's own text
    EXPECT_EQ(view.text(12), "not hex");

    view.setText(12, "");
    view.setCharacterFilter(12, ui::CharacterFilter::Any);
    QTest::keyClicks(edit, QStringLiteral("4a5"));
    EXPECT_EQ(view.text(12), "45"); // the number edit's digits-only rule is back
}

TEST(Icons, EveryIconNumberTheWindowsUseHasAPicture)
{
    testApp();
    const int used[] = {128, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 141, 142, 143, 145, 149, 150, 152, 153,
                        154, 155, 156, 165, 166, 167, 168, 169, 170, 171, 173, 174, 175, 176, 178, 179, 180, 181, 182, 183};
    for (int n : used) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(hasIcon(n));
        const QImage img = iconPixmap(n, 32).toImage();
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (img.pixelColor(x, y).alpha() > 200) ++opaque;
        EXPECT_GT(opaque, 300); // really drawn
    }
    EXPECT_FALSE(hasIcon(999));
    EXPECT_FALSE(iconPixmap(999, 32).isNull()); // a numbered tile stands in
}

TEST(SleepPump, SleepsRepaintButDeliverNoTimerTicksUntilTheWaitEnds)
{
    testApp();
    installSleepPump();
    struct Counter : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    } widget;
    widget.resize(50, 50);
    widget.show();
    QApplication::processEvents();
    const int before = widget.paints;
    widget.update(); // a progress bar moving, say
    SystemClock::instance().sleepMs(60);
    EXPECT_GT(widget.paints, before);

    // A window timer that falls due during the wait is held and delivered after it.
    QtHost host;
    ProbeDlg dlg(host);
    struct TickDlg : ui::Dialog {
        using Dialog::Dialog;
        int ticks = 0;
        bool sawPump = false;
        void onTimer(int) override
        {
            ++ticks;
            sawPump = sawPump || sleepPumpActive();
        }
        bool handle(int, ui::Event) override { return false; }
    } ticking(host, probeTemplate());
    QtDialogView view(ticking, nullptr);
    view.attachDialog();
    view.startWindowTimer(1, 10);
    SystemClock::instance().sleepMs(100);
    EXPECT_EQ(ticking.ticks, 0);
    for (int i = 0; i < 50 && ticking.ticks == 0; ++i) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_GE(ticking.ticks, 1);
    EXPECT_FALSE(ticking.sawPump);
    SystemClock::setPump({});
}

} // namespace
} // namespace mst::qt
