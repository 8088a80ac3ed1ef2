/*
 * Paints a group box in one of two styles: Rounded runs the frame line through the middle of the
 * caption, Framed puts a filled rectangle below it. The setters change a field and ask for a
 * repaint, so chained calls are normally drawn in one paint event. paintEvent() and captionRect()
 * work from the same font, style and one-pixel inset, so a change to the geometry in one has to be
 * matched in the other. Colours and font are copied from the widget at construction and change
 * afterwards only through the setters.
 */
#include "qt/xp_group_box.h"

#include <QPainter>

namespace mst::qt {

QColor fromColorRef(uint32_t c)
{
    // Bits 24 to 31 are dropped, so the colour comes out opaque whatever they hold.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

CXPGroupBox::CXPGroupBox(const QString& text, QWidget* parent) : QWidget(parent), m_text(text), m_font(font())
{
    const QPalette p = palette();
    m_borderColor = p.color(QPalette::Dark);
    m_captionBackground = p.color(QPalette::Window);
    m_clientBackground = p.color(QPalette::Window);
    m_textColor = p.color(QPalette::WindowText);
    // A frame: clicks reach the controls drawn inside it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

CXPGroupBox& CXPGroupBox::setBorderColor(const QColor& color)
{
    m_borderColor = color;
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::setTextColor(const QColor& color)
{
    m_textColor = color;
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::setBackgroundColors(const QColor& caption, const QColor& client)
{
    m_captionBackground = caption;
    m_clientBackground = client;
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::setBackgroundColor(const QColor& color)
{
    return setBackgroundColors(color, color);
}

CXPGroupBox& CXPGroupBox::setStyle(int style)
{
    m_style = style == Framed ? Framed : Rounded;
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::setCaption(const QString& text)
{
    m_text = text;
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::setBold(bool bold)
{
    m_font.setBold(bold);
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::setFontName(const QString& family)
{
    m_font.setFamily(family);
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::setUnderline(bool on)
{
    m_font.setUnderline(on);
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::setItalic(bool on)
{
    m_font.setItalic(on);
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::setPointSize(int points)
{
    // QFont takes only sizes above zero; zero or a negative value keeps the current size.
    if (points > 0) m_font.setPointSize(points);
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::setCaptionFont(const QFont& font)
{
    m_font = font;
    update();
    return *this;
}

CXPGroupBox& CXPGroupBox::setAlignment(int alignment)
{
    m_alignment = (alignment == Centre || alignment == Right) ? alignment : Left;
    update();
    return *this;
}

QRect CXPGroupBox::captionRect() const
{
    const QString cap = caption();
    if (cap.isEmpty()) return {};
    const QRect r = rect().adjusted(1, 1, -1, -1);
    const QFontMetrics fm(m_font);
    const int cx = fm.horizontalAdvance(cap);
    const int cy = fm.height();
    const int margin = m_style == Rounded ? 10 : 2;
    const int top = m_style == Rounded ? r.top() : r.top() + 2;
    int left = r.left() + margin;
    // In a box 100 wide, r starts at 1 and is 98 wide, so a caption 40 wide starts at 1 + 29 = 30.
    if (m_alignment == Centre) left = r.left() + (r.width() - cx) / 2;
    else if (m_alignment == Right) left = r.right() - margin - cx;
    return QRect(left, top, cx, cy);
}

void CXPGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect().adjusted(1, 1, -1, -1);
    const QString cap = caption();
    // The frame line sits half a text height down whether or not there is a caption, so that
    // boxes with and without one line up.
    const int cy = QFontMetrics(m_font).height();
    const int halfCy = cy / 2; // whole pixels: the frame line stays on the pixel grid
    const QRect capRect = captionRect();

    if (m_style == Rounded) {
        painter.setPen(QPen(m_borderColor, 1));
        // The inside stays unpainted in this style; m_clientBackground shows only in Framed.
        painter.setBrush(Qt::NoBrush);
        // The half-pixel offsets centre the one-pixel pen on a pixel row, which keeps the
        // antialiased straight edges sharp. With a text height of 16 the line lies 8 pixels down,
        // level with the caption's middle.
        painter.drawRoundedRect(QRectF(r.left() + 0.5, r.top() + halfCy + 0.5, r.width() - 1, r.height() - halfCy - 1),
                                5, 5);
    } else {
        painter.setPen(QPen(m_borderColor, 1));
        painter.setBrush(m_clientBackground);
        painter.drawRect(QRect(r.left(), r.top() + cy + 4, r.width() - 1, r.height() - cy - 5));
    }
    if (cap.isEmpty()) return; // no caption: the frame has no gap
    // Has to come after the frame: in the Rounded style this fill erases the piece of line behind
    // the text.
    painter.fillRect(capRect, m_captionBackground);
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    painter.drawText(capRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextDontClip, cap);
}

} // namespace mst::qt
