#include "qt/icon_button.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QUrl>

#include "qt/icons.h"

namespace mst::qt {

CIconButton::CIconButton(QWidget* parent) : QPushButton(parent)
{
    const QPalette p = palette();
    m_hotBackground = m_normalBackground = m_focusBackground = p.color(QPalette::Button);
    m_hotText = m_normalText = m_focusText = p.color(QPalette::ButtonText);
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { onClicked(); });
}

void CIconButton::setIcon(int icon, int width, int height, int secondIcon, int secondWidth, int secondHeight,
                          int thirdIcon, int thirdWidth, int thirdHeight)
{
    const int numbers[3] = {icon, secondIcon, thirdIcon};
    const QSize sizes[3] = {{width, height}, {secondWidth, secondHeight}, {thirdWidth, thirdHeight}};
    const qreal dpr = devicePixelRatioF();
    for (int i = 0; i < 3; ++i) {
        m_iconNumbers[i] = numbers[i];
        m_iconSizes[i] = sizes[i];
        m_icons[i] = numbers[i] ? iconPixmap(numbers[i], qMax(sizes[i].width(), sizes[i].height()), dpr) : QPixmap();
    }
    update();
}

void CIconButton::setFlat(bool flat, bool redraw)
{
    m_flat = flat;
    if (!flat) endHover();
    if (redraw) update();
}

void CIconButton::setCheckMode(bool on)
{
    m_checkMode = on;
    setCheckable(on);
}

void CIconButton::setDefaultButton(bool on)
{
    setDefault(on);
    setAutoDefault(on);
}

void CIconButton::setColors(const QColor& hotBackground, const QColor& hotText, const QColor& normalBackground,
                            const QColor& normalText, const QColor& focusBackground, const QColor& focusText)
{
    m_hotBackground = hotBackground;
    m_hotText = hotText;
    m_normalBackground = normalBackground;
    m_normalText = normalText;
    m_focusBackground = focusBackground;
    m_focusText = focusText;
    update();
}

QSize CIconButton::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
    const QSize icon = m_icons[0].isNull() ? QSize() : m_iconSizes[0];
    return {icon.width() + text.width() + 16, qMax(icon.height(), text.height()) + 10};
}

void CIconButton::nextCheckState()
{
    // Check mode toggles on every click; otherwise the button never stays down.
    if (m_checkMode) setChecked(!isChecked());
}

void CIconButton::onClicked()
{
    if (m_checkMode) {
        update();
        return;
    }
    if (!m_link.isEmpty()) QDesktopServices::openUrl(QUrl::fromUserInput(m_link));
}

void CIconButton::enterEvent(QEnterEvent* event)
{
    // Qt reports the pointer leaving, so no tracking timer is needed to notice it.
    if (m_flat && !m_hover) {
        m_hover = true;
        update();
    }
    QPushButton::enterEvent(event);
}

void CIconButton::leaveEvent(QEvent* event)
{
    endHover();
    QPushButton::leaveEvent(event);
}

void CIconButton::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    updateEnterFrames();
}

void CIconButton::focusOutEvent(QFocusEvent* event)
{
    endHover();
    QPushButton::focusOutEvent(event);
    updateEnterFrames();
}

void CIconButton::updateEnterFrames()
{
    for (CIconButton* b : window()->findChildren<CIconButton*>())
        if (b != this && b->isDefault()) b->update();
}

bool CIconButton::showsEnterFrame() const
{
    if (m_flat) return false;
    // Enter goes to the focused push button when it takes Enter itself, else to the default.
    auto* focused = qobject_cast<QPushButton*>(window()->focusWidget());
    if (focused && focused->isVisible() && focused->isEnabled() && (focused->autoDefault() || focused->isDefault()))
        return focused == this;
    return isDefault() && isEnabled(); // a disabled default button takes no Enter
}

void CIconButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // A disabled button gives the focus to the next control of its window.
        if (hasFocus()) focusNextChild();
        endHover();
    }
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) endHover();
    QPushButton::changeEvent(event);
}

void CIconButton::endHover()
{
    if (!m_hover) return;
    m_hover = false;
    update();
}

void CIconButton::drawBackground(QPainter& painter, const QRect& rect, bool hot, bool focused)
{
    painter.fillRect(rect, hot ? m_hotBackground : focused ? m_focusBackground : m_normalBackground);
}

void CIconButton::drawBorder(QPainter& painter, const QRect& rect, bool pressed)
{
    const QPalette p = palette();
    const QColor light = p.color(QPalette::Light);
    const QColor shadow = p.color(QPalette::Dark);
    const QColor topLeft = pressed ? shadow : light;
    const QColor bottomRight = pressed ? light : shadow;
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

QRect CIconButton::iconRect(const QSize& size, bool withText) const
{
    // Inside the frame and the 3-D border: 3 pixels from the left edge, vertically centred;
    // centred when there is no text.
    const QRect item = rect().adjusted(1, 1, -1, -1);
    QRect r(QPoint(), size);
    if (withText) r.moveTopLeft(QPoint(item.left() + 3, item.top() + (item.height() - size.height()) / 2));
    else r.moveCenter(item.center());
    return r;
}

QRect CIconButton::textArea() const
{
    // Inside the dotted focus rectangle (3 pixels in), with a pixel to spare on every side.
    QRect area = rect().adjusted(5, 5, -5, -5);
    if (!m_icons[0].isNull()) area.setLeft(qMax(area.left(), iconRect(m_iconSizes[0], true).right() + 1 + 3));
    return area;
}

void CIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect item = rect();
    const bool pressed = isDown() || (m_checkMode && isChecked());
    const bool focused = hasFocus();
    const bool disabled = !isEnabled();

    if (showsEnterFrame()) {
        // A one-pixel pen along the middle of the outermost pixel row: at a fractional scale
        // (125 %) the line then still covers device pixels inside the button on every side,
        // where one drawn on the integer edge can fall just outside it and vanish.
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(item).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // The frame's pixel stays reserved whether or not it is drawn, so nothing moves with it.
    item.adjust(1, 1, -1, -1);
    drawBackground(painter, item, m_hover || pressed, focused);
    if (!m_flat || m_hover || pressed) drawBorder(painter, item.adjusted(0, 0, -1, -1), pressed);

    const int shift = (pressed && !m_checkMode) ? 1 : 0;
    const QString caption = text().left(255);

    int which = 0;
    if (disabled && !m_icons[2].isNull()) which = 2;
    else if (!m_icons[1].isNull() && !pressed && (m_checkMode || !m_hover)) which = 1;
    const QPixmap& icon = m_icons[which];
    if (!icon.isNull()) {
        const QRect r = iconRect(m_iconSizes[which], !caption.isEmpty()).translated(shift, shift);
        if (disabled && which != 2) painter.setOpacity(0.45); // no picture of its own for disabled
        painter.drawPixmap(r, icon);
        painter.setOpacity(1.0);
    }

    if (!caption.isEmpty()) {
        const QRect area = textArea().translated(shift, shift);
        painter.setFont(font());
        if (disabled) {
            painter.setPen(palette().color(QPalette::Light));
            painter.drawText(area.translated(1, 1), kTextFlags, caption);
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawText(area, kTextFlags, caption);
        } else {
            painter.setPen((m_hover || pressed) ? m_hotText : m_normalText);
            painter.drawText(area, kTextFlags, caption);
        }
    }

    if ((!m_flat || m_showFocus) && focused) {
        QPen pen(palette().color(QPalette::WindowText));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

} // namespace mst::qt
