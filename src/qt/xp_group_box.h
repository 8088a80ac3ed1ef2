#pragma once
// A group box with a rounded frame and a coloured, optionally bold caption drawn over a gap
// in the top line. It is a frame only: the controls it groups are siblings in the window.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace mst::qt {

// A 0xBBGGRR colour value, blue in the high byte (0xE78C10 is red 0x10, green 0x8C, blue 0xE7).
QColor fromColorRef(uint32_t colorRef);

class CXPGroupBox : public QWidget {
public:
    enum Style { Rounded = 0, Framed = 1 };
    enum Alignment { Left = 0, Centre = 1, Right = 2 };

    explicit CXPGroupBox(const QString& text, QWidget* parent = nullptr);

    // Each stores its value, rebuilds the font where it changed, repaints, and returns the
    // box so that calls can be chained.
    CXPGroupBox& setBorderColor(const QColor& color);
    CXPGroupBox& setTextColor(const QColor& color);
    CXPGroupBox& setBackgroundColors(const QColor& caption, const QColor& client);
    CXPGroupBox& setBackgroundColor(const QColor& color);
    CXPGroupBox& setStyle(int style);
    CXPGroupBox& setCaption(const QString& text);
    CXPGroupBox& setBold(bool bold);
    CXPGroupBox& setFontName(const QString& family);
    CXPGroupBox& setUnderline(bool on);
    CXPGroupBox& setItalic(bool on);
    CXPGroupBox& setPointSize(int points);
    CXPGroupBox& setCaptionFont(const QFont& font);
    // 1 centre, 2 right, anything else left.
    CXPGroupBox& setAlignment(int alignment);

    QString text() const { return m_text; }
    // The text as drawn: one blank before and after.
    QString caption() const { return m_text.isEmpty() ? QString() : QLatin1Char(' ') + m_text + QLatin1Char(' '); }
    QColor textColor() const { return m_textColor; }
    bool isBold() const { return m_font.bold(); }
    int alignment() const { return m_alignment; }
    // Where the caption is drawn, in the box's coordinates (empty without a caption).
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_borderColor;
    QColor m_captionBackground;
    QColor m_clientBackground;
    QColor m_textColor;
    int m_style = Rounded;
    int m_alignment = Left;
    QFont m_font;
};

} // namespace mst::qt
