/*
 * Builds Qt widgets on a page from a dialog template and maps control ids to them. Calls from the
 * window logic look up the id, cast the widget to its real type and act on it; an unknown id or
 * unsuited widget does nothing or yields a default. Operator actions travel the other way, from Qt
 * signals through forward() to the dialog's dispatch. Two members gate that path: m_updating
 * silences change signals caused by the setters, and m_ended stops events once close() has run.
 * Construction comes first, then attachDialog(). Ticks that fall due during a sleep-pump wait are
 * held and delivered afterwards.
 */
#include "qt/qt_dialog_view.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

#include "core/trace.h"
#include "qt/icon_button.h"
#include "qt/icons.h"
#include "qt/ip_address_edit.h"
#include "qt/sleep_pump.h"
#include "qt/xp_group_box.h"

namespace mst::qt {

using ui::ControlKind;

namespace {
// The size is passed along because a string_view need not end in a zero byte.
QString q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string s(const QString& q)
{
    return q.toStdString();
}

// Room the window manager's frame takes around a window (borders and a title bar), kept free
// when choosing whether a window fits the screen's free area (which already leaves out the
// desktop's panels).
constexpr QSize kFrameAllowance(16, 48);

// Keeps programmatic changes from being reported as operator events.
struct Updating {
    // A count rather than a flag, so guards can nest: when an inner one ends, the outer one still
    // keeps signals quiet.
    int& n;
    explicit Updating(int& count) : n(count) { ++n; }
    ~Updating() { --n; }
};
} // namespace

// The view keeps only a reference, so the dialog has to outlive it, unless takeOwnership() hands
// that same dialog over. Attaching is a separate step because the dialog's set-up needs the
// finished widgets.
QtDialogView::QtDialogView(ui::Dialog& dialog, QWidget* parent) : QDialog(parent), m_dialog(dialog)
{
    build();
}

QtDialogView::~QtDialogView()
{
    // The order matters: first no more ticks, then no more signals, and only then is the dialog
    // detached. An owned dialog is still alive here, since m_owned is destroyed after this body.
    for (auto& [id, t] : m_timers) t->stop();
    // QDialog's destructor hides the window, and hiding moves the focus: a line edit then
    // reports editingFinished to a view whose own part is already gone.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    m_dialog.detach();
}

void QtDialogView::attachDialog()
{
    m_dialog.attach(*this);
}

QRect QtDialogView::scaled(const ui::Geometry& g) const
{
    // Scaled corners, so that neighbouring controls stay neighbours.
    auto at = [this](int v) { return static_cast<int>(std::lround(v * m_scale)); };
    // QRect's second point is inclusive, hence the -1. At scale 1.5, x 3 and width 5 give a left
    // edge of 5 (4.5 rounded) and a right edge of 11, and a neighbour at x 8 starts at 12. Scaling
    // the width by itself would give 8 pixels instead of 7 and overlap that neighbour.
    return QRect(QPoint(at(g.x), at(g.y)), QPoint(at(g.x + g.width) - 1, at(g.y + g.height) - 1));
}

// Runs once, from the constructor, and takes from the dialog only its template and system menu
// items. The page's size must be known before the window's, and a control's widget must exist
// before its common styles are applied.
void QtDialogView::build()
{
    const auto& t = m_dialog.dialogTemplate();
    setWindowTitle(q(t.title.en));
    setWindowIcon(iconFor(t.icon ? t.icon : 128));
    if (t.mainWindow) {
        // The program's main window: minimised like any application window, never maximised.
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowCloseButtonHint);
    } else {
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    }

    // The layout follows the font (Qt already scales it with the screen's dots per inch); a
    // window larger than the screen's free area scrolls inside a window that fits.
    m_scale = qMax(1.0, QFontMetrics(font()).height() / kDesignFontHeight);
    // A font 21 pixels high gives a scale of 21 / 14 = 1.5, so a template 400 wide makes a page of
    // 600 pixels. A font lower than 14 pixels keeps the scale at 1.0.
    const QSize content = scaled({0, 0, t.width, t.height}).size();
    m_page = new QWidget;
    m_page->setFixedSize(content);
    // The parent's screen is asked because this window has not been placed yet; with several
    // screens the free area may differ between them.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(), content);
    const QSize room = area.size() - kFrameAllowance;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Both directions must fit. A free area of 1024 x 768 leaves 1008 x 720 after the frame, so a
    // page of 900 x 800 has to scroll although its width fits.
    if (content.width() <= room.width() && content.height() <= room.height()) {
        layout->addWidget(m_page);
        setFixedSize(content);
    } else {
        m_scrolls = true;
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(m_page);
        layout->addWidget(scroll);
        // Room for a bar is added in both directions, so that a bar for one does not cover the
        // page and force a second. With a bar of 16, the 900 x 800 page in 1008 x 720 gets a
        // window of 916 x 720: the vertical bar takes 16 and the full 900 stay visible.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        setFixedSize(qMin(content.width() + bar, room.width()), qMin(content.height() + bar, room.height()));
    }

    QButtonGroup* radioGroup = nullptr;
    std::vector<QWidget*> groupBoxes;
    // Template order counts: Qt's default Tab order follows the order of creation, and
    // neighbouring radio buttons form groups by it.
    for (const auto& c : t.controls) {
        QWidget* w = nullptr;
        const QString caption = q(c.caption.en);
        // A control of another kind ends the current run of radio buttons, so the next radio
        // button starts a new group even without StyleGroupStart.
        if (c.kind != ControlKind::Radio) radioGroup = nullptr;
        switch (c.kind) {
        case ControlKind::Button: {
            auto* b = new CIconButton(m_page);
            b->setText(caption);
            if (c.icon) b->setIcon(c.icon, 32, 32);
            b->setFlat(false, true);
            if (c.style & ui::StyleDefault) b->setDefaultButton(true);
            if (c.style & ui::StyleCheckMode) b->setCheckMode(true);
            // No check of m_updating is needed: Qt emits clicked for a click, not when
            // setChecked() or setText() changes the button.
            connect(b, &QPushButton::clicked, this, [this, id = c.id] { forward(id, ui::Event::Clicked); });
            w = b;
            break;
        }
        case ControlKind::CheckBox: {
            auto* b = new QCheckBox(caption, m_page);
            connect(b, &QCheckBox::clicked, this, [this, id = c.id] { forward(id, ui::Event::Clicked); });
            w = b;
            break;
        }
        case ControlKind::Radio: {
            auto* b = new QRadioButton(caption, m_page);
            // All radio buttons share m_page as parent, and Qt's automatic exclusion would treat
            // them as one group there.
            b->setAutoExclusive(false);
            if (!radioGroup || (c.style & ui::StyleGroupStart)) {
                radioGroup = new QButtonGroup(this);
                // An exclusive QButtonGroup would not let its checked button be cleared, and the
                // window must be able to clear them all. The click handler below does the
                // excluding instead.
                radioGroup->setExclusive(false);
            }
            radioGroup->addButton(b);
            // Exclusive among its group when the operator clicks; the window may set any state.
            connect(b, &QRadioButton::clicked, this, [this, b, radioGroup, id = c.id] {
                {
                    // Clicking a button that is already on switches it off, as nothing is
                    // exclusive here; this loop puts it back on and clears the rest. The inner
                    // block drops the guard before forward(), so that events arising while the
                    // window handles the click are not swallowed.
                    Updating u(m_updating);
                    for (auto* other : radioGroup->buttons()) other->setChecked(other == b);
                }
                forward(id, ui::Event::Clicked);
            });
            w = b;
            break;
        }
        case ControlKind::GroupBox: {
            auto* g = new CXPGroupBox(caption, m_page);
            // Remembered so that the frames can be lowered after the loop, when the controls they
            // surround exist.
            groupBoxes.push_back(g);
            w = g;
            break;
        }
        case ControlKind::Label: {
            auto* l = new QLabel(caption, m_page);
            l->setWordWrap((c.style & ui::StyleMultiLine) != 0);
            Qt::Alignment a = Qt::AlignVCenter;
            // Centring wins when both StyleCentre and StyleRight are set; with neither, the text
            // is left-aligned.
            a |= (c.style & ui::StyleCentre) ? Qt::AlignHCenter : (c.style & ui::StyleRight) ? Qt::AlignRight : Qt::AlignLeft;
            l->setAlignment(a);
            w = l;
            break;
        }
        case ControlKind::Edit: {
            auto* e = new QLineEdit(caption, m_page);
            if (c.style & ui::StyleReadOnly) {
                e->setReadOnly(true);
                // A field that only shows a value (read-only and disabled) is there to be read:
                // its text keeps the normal colour instead of the disabled grey.
                QPalette p = e->palette();
                p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Text));
                e->setPalette(p);
            }
            if (c.style & ui::StylePassword) e->setEchoMode(QLineEdit::Password);
            // The pattern also accepts an empty text. QLineEdit holds editingFinished back while
            // its validator finds the text incomplete, so a pattern that needed a digit would keep
            // a cleared box from reporting EditFinished.
            if (c.style & ui::StyleNumber)
                e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
            // textChanged is also emitted for setText(), so without the check the window would be
            // told of its own changes as if the operator had typed them.
            connect(e, &QLineEdit::textChanged, this, [this, id = c.id] {
                if (!m_updating) forward(id, ui::Event::TextChanged);
            });
            connect(e, &QLineEdit::editingFinished, this, [this, id = c.id] {
                if (!m_updating) forward(id, ui::Event::EditFinished);
            });
            w = e;
            break;
        }
        case ControlKind::ComboBox: {
            auto* b = new QComboBox(m_page);
            connect(b, &QComboBox::currentIndexChanged, this, [this, id = c.id] {
                if (!m_updating) forward(id, ui::Event::SelectionChanged);
            });
            w = b;
            break;
        }
        case ControlKind::ListBox: {
            auto* l = new QListWidget(m_page);
            connect(l, &QListWidget::currentRowChanged, this, [this, id = c.id] {
                if (!m_updating) forward(id, ui::Event::SelectionChanged);
            });
            connect(l, &QListWidget::itemDoubleClicked, this, [this, id = c.id] { forward(id, ui::Event::DoubleClicked); });
            w = l;
            break;
        }
        case ControlKind::IpAddress: {
            auto* ip = new IpAddressEdit(m_page);
            // This box reports through a single callback instead of a Qt signal. The check of
            // m_updating is for setIpv4(), which changes the fields under the guard.
            ip->setOnEdited([this, id = c.id] {
                if (!m_updating) forward(id, ui::Event::IpChanged);
            });
            w = ip;
            break;
        }
        case ControlKind::Progress: {
            auto* p = new QProgressBar(m_page);
            p->setTextVisible(false);
            w = p;
            break;
        }
        case ControlKind::Picture: {
            auto* l = new QLabel(m_page);
            // The size comes from the template because the label gets its geometry only after the
            // switch. The shorter side sets the picture's size: 48 x 32 gives 32.
            const QRect r = scaled(c.geometry);
            l->setPixmap(iconPixmap(c.icon ? c.icon : 128, qMin(r.width(), r.height()), devicePixelRatioF()));
            l->setAlignment(Qt::AlignCenter);
            w = l;
            break;
        }
        }
        if (c.style & ui::StyleFixedPitch) {
            // Columns of figures line up only in a font whose characters are all one width.
            QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            // The system's fixed font comes with its own size; the control's size is kept so that
            // the text still suits the template's layout.
            fixed.setPointSizeF(w->font().pointSizeF());
            w->setFont(fixed);
        }
        w->setGeometry(scaled(c.geometry));
        // Showing a child of a window that is itself not yet shown only clears its hidden mark,
        // which is what isVisible() reads.
        w->setVisible((c.style & ui::StyleHidden) == 0);
        w->setEnabled((c.style & ui::StyleDisabled) == 0);
        w->setObjectName(QStringLiteral("control%1").arg(c.id));
        // If a template repeats an id, the later control takes the entry and the setters reach
        // only that one. The earlier widget stays on the page and its signals still carry the
        // shared id.
        m_controls[c.id] = {c.kind, w, c.icon, {}, 0, c.style, ui::CharacterFilter::Any};
    }
    // Frames lie under the controls they group.
    for (auto* g : groupBoxes) g->lower();

    // The window's own system menu items: Qt cannot reach the frame's window menu, so they
    // form the context menu of the window's background.
    const auto items = m_dialog.systemMenuItems();
    if (!items.empty()) setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const auto& item : items) {
        auto* action = new QAction(q(item.text), this);
        action->setObjectName(QStringLiteral("systemCommand%1").arg(item.command));
        connect(action, &QAction::triggered, this, [this, command = item.command] {
            // Menu commands do not go through forward(), so they need their own check that the
            // window has not ended.
            if (!m_ended) m_dialog.onSystemCommand(command);
        });
        addAction(action);
    }
}

// Leaves a trace line and returns null for an unknown id, which callers must test for. Setters
// that change the stored entry search m_controls themselves, as this result is const, and they
// leave no trace.
const QtDialogView::Control* QtDialogView::find(int id) const
{
    auto it = m_controls.find(id);
    if (it == m_controls.end()) {
        trace::line("window " + std::to_string(m_dialog.dialogTemplate().id) + ": no control " + std::to_string(id));
        return nullptr;
    }
    return &it->second;
}

QWidget* QtDialogView::widget(int id) const
{
    const Control* c = find(id);
    return c ? c->widget : nullptr;
}

// Checks only m_ended. Handlers of signals that setters can also cause must test m_updating before
// they call this.
void QtDialogView::forward(int id, ui::Event event)
{
    if (m_ended) return;
    m_dialog.dispatch(id, event);
}

// What "text" means depends on the widget: a caption, the content of an edit, or the item to
// select. For a combo or list box an exact match is selected, the first one among duplicates, and
// a text that is not among the items clears the selection.
void QtDialogView::setText(int id, std::string_view text)
{
    const Control* c = find(id);
    if (!c) return;
    Updating u(m_updating);
    const QString t = q(text);
    if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) b->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(c->widget)) l->setText(t);
    else if (auto* e = qobject_cast<QLineEdit*>(c->widget)) e->setText(t);
    else if (auto* g = dynamic_cast<CXPGroupBox*>(c->widget)) g->setCaption(t);
    else if (auto* b2 = qobject_cast<QComboBox*>(c->widget)) b2->setCurrentIndex(b2->findText(t, Qt::MatchExactly));
    else if (auto* l2 = qobject_cast<QListWidget*>(c->widget)) {
        const auto found = l2->findItems(t, Qt::MatchExactly);
        l2->setCurrentRow(found.isEmpty() ? -1 : l2->row(found.front()));
    }
}

std::string QtDialogView::text(int id) const
{
    const Control* c = find(id);
    if (!c) return {};
    if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) return s(b->text());
    if (auto* l = qobject_cast<QLabel*>(c->widget)) return s(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(c->widget)) return s(e->text());
    if (auto* g = dynamic_cast<CXPGroupBox*>(c->widget)) return s(g->text());
    if (auto* b2 = qobject_cast<QComboBox*>(c->widget)) return s(b2->currentText());
    if (auto* l2 = qobject_cast<QListWidget*>(c->widget)) return l2->currentItem() ? s(l2->currentItem()->text()) : "";
    return {};
}

// Runs without the m_updating guard. Disabling the control that has the focus moves the focus on,
// so an edit can report EditFinished from inside this call.
void QtDialogView::setEnabled(int id, bool enabled)
{
    if (const Control* c = find(id)) c->widget->setEnabled(enabled);
}

bool QtDialogView::isEnabled(int id) const
{
    const Control* c = find(id);
    return c && c->widget->isEnabled();
}

void QtDialogView::setVisible(int id, bool visible)
{
    if (const Control* c = find(id)) c->widget->setVisible(visible);
}

bool QtDialogView::isVisible(int id) const
{
    const Control* c = find(id);
    // Whether the control is shown within its window, even before the window is on screen.
    return c && !c->widget->isHidden();
}

void QtDialogView::setItems(int id, const std::vector<std::string>& items)
{
    const Control* c = find(id);
    if (!c) return;
    Updating u(m_updating);
    QStringList list;
    for (const auto& i : items) list << q(i);
    if (auto* b = qobject_cast<QComboBox*>(c->widget)) {
        b->clear();
        b->addItems(list);
        // Adding items to an empty combo box makes Qt select the first one; this undoes it, so
        // that new items start with no selection. The guard keeps the changes in between from
        // reaching the window.
        b->setCurrentIndex(-1);
    } else if (auto* l = qobject_cast<QListWidget*>(c->widget)) {
        l->clear();
        l->addItems(list);
        l->setCurrentRow(-1);
    }
}

std::vector<std::string> QtDialogView::items(int id) const
{
    std::vector<std::string> out;
    const Control* c = find(id);
    if (!c) return out;
    if (auto* b = qobject_cast<QComboBox*>(c->widget))
        for (int i = 0; i < b->count(); ++i) out.push_back(s(b->itemText(i)));
    else if (auto* l = qobject_cast<QListWidget*>(c->widget))
        for (int i = 0; i < l->count(); ++i) out.push_back(s(l->item(i)->text()));
    return out;
}

// An index past the end clears the selection: with three items, 2 selects the last one and 3
// selects none. Passing -1 clears it too.
void QtDialogView::setSelection(int id, int index)
{
    const Control* c = find(id);
    if (!c) return;
    Updating u(m_updating);
    if (auto* b = qobject_cast<QComboBox*>(c->widget)) b->setCurrentIndex(index < b->count() ? index : -1);
    else if (auto* l = qobject_cast<QListWidget*>(c->widget)) l->setCurrentRow(index < l->count() ? index : -1);
}

int QtDialogView::selection(int id) const
{
    const Control* c = find(id);
    if (!c) return -1;
    if (auto* b = qobject_cast<QComboBox*>(c->widget)) return b->currentIndex();
    if (auto* l = qobject_cast<QListWidget*>(c->widget)) return l->currentRow();
    return -1;
}

// Checking a radio button here leaves the others in its group as they are, since the groups are
// not exclusive; the caller clears them. Buttons that cannot be checked are left alone.
void QtDialogView::setChecked(int id, bool checked)
{
    const Control* c = find(id);
    if (!c) return;
    Updating u(m_updating);
    if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) {
        if (b->isCheckable()) b->setChecked(checked);
    }
}

bool QtDialogView::isChecked(int id) const
{
    const Control* c = find(id);
    auto* b = c ? qobject_cast<QAbstractButton*>(c->widget) : nullptr;
    return b && b->isChecked();
}

void QtDialogView::setLengthLimit(int id, int limit)
{
    auto it = m_controls.find(id);
    if (it == m_controls.end()) return;
    // The limit is stored as given, so lengthLimit() returns the caller's number, even 0. For the
    // edit itself, zero or less means 32767, QLineEdit's own default.
    it->second.limit = limit;
    if (auto* e = qobject_cast<QLineEdit*>(it->second.widget)) e->setMaxLength(limit > 0 ? limit : 32767);
}

int QtDialogView::lengthLimit(int id) const
{
    const Control* c = find(id);
    return c ? c->limit : 0;
}

void QtDialogView::setCharacterFilter(int id, ui::CharacterFilter filter)
{
    auto it = m_controls.find(id);
    if (it == m_controls.end() || it->second.filter == filter) return;
    it->second.filter = filter;
    auto* e = qobject_cast<QLineEdit*>(it->second.widget);
    if (!e) return;
    // The validator refuses each keystroke (and each paste) that holds another character;
    // texts the window sets pass untouched.
    QValidator* old = const_cast<QValidator*>(e->validator());
    // HexDigits takes precedence over the template's StyleNumber. Going back to Any restores the
    // digits-only validator of a StyleNumber edit and removes the validator from other edits.
    if (filter == ui::CharacterFilter::HexDigits)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]*")), e));
    else if (it->second.style & ui::StyleNumber)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    else
        e->setValidator(nullptr);
    // setValidator() does not free the previous validator, which would otherwise stay until the
    // edit is destroyed. It is deleted only after the replacement, so the edit does not point to a
    // dead object.
    delete old;
}

ui::CharacterFilter QtDialogView::characterFilter(int id) const
{
    const Control* c = find(id);
    return c ? c->filter : ui::CharacterFilter::Any;
}

void QtDialogView::setIpv4(int id, const ui::Ipv4& address)
{
    const Control* c = find(id);
    if (!c) return;
    Updating u(m_updating);
    // IpAddressEdit declares no Q_OBJECT, so qobject_cast cannot recognise it and dynamic_cast is
    // used.
    if (auto* ip = dynamic_cast<IpAddressEdit*>(c->widget)) ip->setAddress(address);
}

ui::Ipv4 QtDialogView::ipv4(int id) const
{
    const Control* c = find(id);
    auto* ip = c ? dynamic_cast<IpAddressEdit*>(c->widget) : nullptr;
    return ip ? ip->address() : ui::Ipv4{};
}

void QtDialogView::setProgressRange(int id, int minimum, int maximum)
{
    const Control* c = find(id);
    // A maximum below the minimum is raised to it: 10 and 5 become 10 to 10. A range of 0 to 0
    // makes Qt show a busy indicator.
    if (auto* p = c ? qobject_cast<QProgressBar*>(c->widget) : nullptr) p->setRange(minimum, qMax(minimum, maximum));
}

void QtDialogView::setProgress(int id, int value)
{
    const Control* c = find(id);
    // QProgressBar ignores a value outside its range, so the value is clamped first: 150 in a
    // range of 0 to 100 fills the bar instead of leaving it where it was.
    if (auto* p = c ? qobject_cast<QProgressBar*>(c->widget) : nullptr) p->setValue(qBound(p->minimum(), value, p->maximum()));
}

int QtDialogView::progress(int id) const
{
    const Control* c = find(id);
    auto* p = c ? qobject_cast<QProgressBar*>(c->widget) : nullptr;
    return p ? p->value() : 0;
}

void QtDialogView::setIcon(int id, int icon)
{
    auto it = m_controls.find(id);
    if (it == m_controls.end()) return;
    it->second.icon = icon;
    if (auto* b = dynamic_cast<CIconButton*>(it->second.widget)) {
        b->setIcon(icon, 32, 32);
        b->setFlat(false, true);
    } else if (auto* l = qobject_cast<QLabel*>(it->second.widget)) {
        // By now the label has its scaled geometry, so its own size can be used, unlike in
        // build(). There is no fallback to 128 here either: the number is passed on as it is.
        l->setPixmap(iconPixmap(icon, qMin(l->width(), l->height()), devicePixelRatioF()));
    }
}

int QtDialogView::icon(int id) const
{
    const Control* c = find(id);
    return c ? c->icon : 0;
}

void QtDialogView::setGroupBoxLook(int id, const ui::GroupBoxLook& look)
{
    auto it = m_controls.find(id);
    if (it == m_controls.end()) return;
    // Kept for groupBoxLook(), which answers from this entry and does not read the widget back.
    it->second.look = look;
    if (auto* g = dynamic_cast<CXPGroupBox*>(it->second.widget))
        g->setTextColor(fromColorRef(look.textColor)).setBold(look.bold).setAlignment(look.alignment);
}

ui::GroupBoxLook QtDialogView::groupBoxLook(int id) const
{
    const Control* c = find(id);
    return c ? c->look : ui::GroupBoxLook{};
}

void QtDialogView::setCaption(std::string_view caption)
{
    setWindowTitle(q(caption));
}

std::string QtDialogView::caption() const
{
    return s(windowTitle());
}

void QtDialogView::setFocus(int id)
{
    if (const Control* c = find(id)) c->widget->setFocus();
}

void QtDialogView::repaint()
{
    // Paints before returning instead of at the next pass of the event loop, so a change shows
    // even while the caller goes on working.
    QDialog::repaint();
}

void QtDialogView::setWindowVisible(bool visible)
{
    QDialog::setVisible(visible);
}

bool QtDialogView::isWindowVisible() const
{
    return QDialog::isVisible();
}

void QtDialogView::close(int result)
{
    if (m_ended) return;
    // Set before done(), because hiding the window moves the focus and an edit may then report
    // editingFinished, which forward() now drops. closeEvent() and reject() also let Qt close the
    // window only once this is set. A second close() returns early, so the first result stands.
    m_ended = true;
    for (auto& [id, t] : m_timers) t->stop();
    done(result);
}

void QtDialogView::closeEvent(QCloseEvent* event)
{
    if (m_ended) {
        event->accept();
        return;
    }
    // The close box asks the window; it ends itself (or, say, only hides) as it decides.
    event->ignore();
    m_dialog.onCancel();
}

void QtDialogView::keyPressEvent(QKeyEvent* event)
{
    // Enter in an edit box has finished the box (the edit told the window); whether it also
    // presses the default button is the window's to say.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // QLineEdit passes Enter on to its parent after handling it, which is how the key gets here.
    // The fields of an address box derive from QLineEdit and count as edits too.
    if (enter && qobject_cast<QLineEdit*>(focusWidget()) && !m_dialog.enterInEditPressesDefault()) {
        event->accept();
        return;
    }
    // QDialog turns Enter into a click on the default button and Escape into reject().
    QDialog::keyPressEvent(event);
}

void QtDialogView::reject()
{
    if (m_ended) {
        QDialog::reject();
        return;
    }
    m_dialog.onCancel(); // the Escape key
}

// Does not close anything: it is turned into a click on IDOK, and the window calls close() if it
// agrees.
void QtDialogView::accept()
{
    if (!m_ended) forward(ui::IDOK, ui::Event::Clicked);
}

void QtDialogView::startWindowTimer(int timerId, uint32_t periodMs)
{
    // The reference is to the map's own slot, so the new timer is stored by assigning to it. A
    // later start with the same id reuses that timer and restarts it with the new period, without
    // connecting it twice.
    QTimer*& t = m_timers[timerId];
    if (!t) {
        t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this, timerId] { timerFired(timerId); });
    }
    // 0: at every pass of the event loop once the events waiting have been handled (work done
    // a piece at a time while the window keeps taking input).
    t->start(static_cast<int>(periodMs));
}

void QtDialogView::stopWindowTimer(int timerId)
{
    auto it = m_timers.find(timerId);
    // The timer stays in the map for the next start. Stopping it also discards a held tick,
    // because deliverDeferred() finds the timer not running.
    if (it != m_timers.end()) it->second->stop();
}

bool QtDialogView::windowTimerRunning(int timerId) const
{
    auto it = m_timers.find(timerId);
    return it != m_timers.end() && it->second->isActive();
}

void QtDialogView::timerFired(int timerId)
{
    if (m_ended || !windowTimerRunning(timerId)) return;
    // insert() reports true only for the first tick held, so one delivery is scheduled per timer.
    // A 100 ms timer during a wait of one second falls due about ten times, yet the window gets
    // one tick for them.
    if (sleepPumpActive()) {
        // An operation of this program is waiting: hold one tick (however many fall due) and
        // deliver it once the wait is over.
        if (m_deferred.insert(timerId).second) deliverDeferred(timerId);
        return;
    }
    m_dialog.onTimer(timerId);
}

void QtDialogView::deliverDeferred(int timerId)
{
    // With this view as context, Qt drops the pending call if the view is destroyed first. The id
    // stays in m_deferred while the call reschedules itself, which keeps timerFired() from
    // starting a second chain.
    QTimer::singleShot(0, this, [this, timerId] {
        // A timer stopped meanwhile has no tick to deliver (and must not be looked at again
        // and again while a wait goes on).
        if (m_ended || !windowTimerRunning(timerId)) {
            m_deferred.erase(timerId);
            return;
        }
        if (sleepPumpActive()) {
            deliverDeferred(timerId); // still waiting: look again at the next pump or loop pass
            return;
        }
        // Removed before onTimer() runs: if that handler itself waits in the sleep pump, the next
        // tick can then be held in its turn. With the id still in the set, that tick would be
        // lost.
        m_deferred.erase(timerId);
        if (!m_ended && windowTimerRunning(timerId)) m_dialog.onTimer(timerId);
    });
}

} // namespace mst::qt
