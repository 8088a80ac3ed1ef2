#include "qt/ip_address_edit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpressionValidator>

namespace mst::qt {

namespace {
constexpr int kFieldDigits = 3;

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

IpAddressField::IpAddressField(IpAddressEdit& box, int index, QWidget* parent)
    : QLineEdit(parent), m_box(box), m_index(index)
{
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setMaxLength(kFieldDigits);
    // Whatever reaches the field past the key handling (input methods, drops) is digits only.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this));
    // The box is one stop of the Tab chain: only its first field takes the focus by Tab.
    setFocusPolicy(index == 0 ? Qt::StrongFocus : Qt::ClickFocus);
}

void IpAddressField::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        m_box.paste(m_index, QGuiApplication::clipboard()->text());
        return;
    }
    const QString typed = event->text();
    const bool caretOnly = !hasSelectedText();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;

    if (plain && (typed == QLatin1String(".") || typed == QLatin1String(" "))) {
        // The dot ends a field that has something in it; right after a field filled up and
        // moved on by itself (the next field's text selected), it has nothing left to do.
        if (caretOnly && !text().isEmpty() && cursorPosition() > 0 && m_index < 3)
            m_box.enterField(m_index + 1, IpAddressEdit::Caret::SelectAll);
        return;
    }
    if (plain && caretOnly) {
        switch (event->key()) {
        case Qt::Key_Backspace:
            if (cursorPosition() == 0 && m_index > 0) {
                // Back into the previous field, taking its last digit as Backspace does.
                IpAddressField* previous = m_box.m_fields[static_cast<size_t>(m_index - 1)];
                QString t = previous->text();
                t.chop(1);
                previous->setText(t);
                m_box.enterField(m_index - 1, IpAddressEdit::Caret::End);
                m_box.edited();
                return;
            }
            break;
        case Qt::Key_Left:
            if (cursorPosition() == 0 && m_index > 0) {
                m_box.enterField(m_index - 1, IpAddressEdit::Caret::End);
                return;
            }
            break;
        case Qt::Key_Right:
            if (cursorPosition() == text().size() && m_index < 3) {
                m_box.enterField(m_index + 1, IpAddressEdit::Caret::Start);
                return;
            }
            break;
        default:
            break;
        }
    }
    if (typed.size() == 1 && isAsciiDigit(typed[0]) && plain) {
        typeDigit(event);
        return;
    }
    // Any other character has no place in an address; editing keys and shortcuts work as usual.
    if (!typed.isEmpty() && typed[0].isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return;
    QLineEdit::keyPressEvent(event);
}

void IpAddressField::typeDigit(QKeyEvent* event)
{
    if (!hasSelectedText() && text().size() >= kFieldDigits) {
        // A full field with the caret at its end passes the digit on to the next field.
        if (cursorPosition() == text().size() && m_index < 3) {
            m_box.enterField(m_index + 1, IpAddressEdit::Caret::SelectAll);
            QCoreApplication::sendEvent(m_box.m_fields[static_cast<size_t>(m_index + 1)], event);
        }
        return;
    }
    const QString before = text();
    QLineEdit::keyPressEvent(event);
    if (text() == before) return;
    m_box.constrain(m_index);
    m_box.edited();
    if (text().size() == kFieldDigits && cursorPosition() == kFieldDigits && m_index < 3)
        m_box.enterField(m_index + 1, IpAddressEdit::Caret::SelectAll);
}

void IpAddressField::focusOutEvent(QFocusEvent* event)
{
    // A field left behind shows its value as a number: "007" becomes "7", "300" becomes 255.
    const QString before = text();
    if (!before.isEmpty()) setText(QString::number(qMin(before.toInt(), 255)));
    if (text() != before) m_box.edited();
    QLineEdit::focusOutEvent(event);
}

void IpAddressField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Paste from the menu is a paste into the box, as from the keyboard. Qt names the action
    // only from 6.5 on; before, its text ends with the paste keys.
    const QString pasteKeys = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* a : menu->actions()) {
        if (a->objectName() != QLatin1String("edit-paste") && !a->text().endsWith(pasteKeys)) continue;
        a->disconnect();
        connect(a, &QAction::triggered, this, [this] { m_box.paste(m_index, QGuiApplication::clipboard()->text()); });
    }
    menu->popup(event->globalPos());
}

void IpAddressField::mouseReleaseEvent(QMouseEvent* event)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        m_box.paste(m_index, clipboard->text(QClipboard::Selection));
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    for (size_t i = 0; i < 4; ++i) {
        auto* f = new IpAddressField(*this, static_cast<int>(i), this);
        m_fields[i] = f;
        layout->addWidget(f);
        if (i < 3) layout->addWidget(new QLabel(QStringLiteral("."), this));
    }
    setFocusProxy(m_fields[0]);
}

void IpAddressEdit::setAddress(const std::array<uint8_t, 4>& address)
{
    for (size_t i = 0; i < 4; ++i) m_fields[i]->setText(QString::number(address[i]));
}

std::array<uint8_t, 4> IpAddressEdit::address() const
{
    std::array<uint8_t, 4> out{};
    for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(qBound(0, m_fields[i]->text().toInt(), 255));
    return out;
}

std::optional<std::vector<int>> IpAddressEdit::parseParts(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > 4) return std::nullopt;
    std::vector<int> out;
    for (const QString& p : parts) {
        if (p.isEmpty() || p.size() > kFieldDigits) return std::nullopt;
        for (QChar c : p)
            if (!isAsciiDigit(c)) return std::nullopt;
        const int value = p.toInt();
        if (value > 255) return std::nullopt;
        out.push_back(value);
    }
    return out;
}

void IpAddressEdit::enterField(int i, Caret caret)
{
    IpAddressField* f = m_fields[static_cast<size_t>(i)];
    f->setFocus(Qt::OtherFocusReason);
    switch (caret) {
    case Caret::SelectAll: f->selectAll(); break;
    case Caret::Start: f->setCursorPosition(0); break;
    case Caret::End: f->setCursorPosition(static_cast<int>(f->text().size())); break;
    }
}

bool IpAddressEdit::paste(int i, const QString& text)
{
    const QString t = text.trimmed();
    const auto parts = parseParts(t);
    if (!parts) return false;
    if (!t.contains(QLatin1Char('.'))) {
        // A number goes into the field as if typed, replacing the selection.
        IpAddressField* f = m_fields[static_cast<size_t>(i)];
        const int start = f->hasSelectedText() ? f->selectionStart() : f->cursorPosition();
        const int length = f->hasSelectedText() ? static_cast<int>(f->selectedText().size()) : 0;
        QString next = f->text();
        next.replace(start, length, t);
        if (next.size() > kFieldDigits || next.toInt() > 255) return false;
        f->setText(next);
        f->setCursorPosition(start + static_cast<int>(t.size()));
        edited();
        return true;
    }
    // A whole address fills the box wherever it is pasted; part of one fills the fields from
    // this one on.
    const int count = static_cast<int>(parts->size());
    const int first = count == 4 ? 0 : i;
    if (first + count > 4) return false;
    for (int k = 0; k < count; ++k)
        m_fields[static_cast<size_t>(first + k)]->setText(QString::number((*parts)[static_cast<size_t>(k)]));
    enterField(first + count - 1, Caret::End);
    edited();
    return true;
}

void IpAddressEdit::constrain(int i)
{
    IpAddressField* f = m_fields[static_cast<size_t>(i)];
    if (f->text().toInt() > 255) {
        f->setText(QStringLiteral("255"));
        f->setCursorPosition(kFieldDigits);
    }
}

void IpAddressEdit::edited()
{
    if (m_onEdited) m_onEdited();
}

} // namespace mst::qt
