#pragma once
// A push button that paints itself: an icon left of its text, a 3-D border, the disabled text
// drawn twice (highlight offset, then shadow) and a dotted focus rectangle.
#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <array>

namespace mst::qt {

class CIconButton : public QPushButton {
public:
    explicit CIconButton(QWidget* parent = nullptr);

    // Loads up to three pictures: the main one, one shown while the pointer is away and the
    // button is not pressed, one shown while disabled (0 = none). Each keeps the given width
    // and height for the layout.
    void setIcon(int icon, int width, int height, int secondIcon = 0, int secondWidth = 32, int secondHeight = 32,
                 int thirdIcon = 0, int thirdWidth = 32, int thirdHeight = 32);
    int iconNumber() const { return m_iconNumbers[0]; }
    // Flat buttons show their border only while the pointer is over them or pressed.
    void setFlat(bool flat, bool redraw);
    bool isFlatLook() const { return m_flat; }
    // Every click toggles the button (a check-box style resource).
    void setCheckMode(bool on);
    bool checkMode() const { return m_checkMode; }
    // The default push button of its window.
    void setDefaultButton(bool on);
    // Opened with the desktop's default program on click.
    void setLink(const QString& link) { m_link = link.left(260); }
    void setShowFocus(bool on) { m_showFocus = on; }
    void setColors(const QColor& hotBackground, const QColor& hotText, const QColor& normalBackground,
                   const QColor& normalText, const QColor& focusBackground, const QColor& focusText);
    bool isHovering() const { return m_hover; }

    QSize sizeHint() const override;

    // Where the caption is laid out (word-wrapped, centred): inside the focus rectangle and,
    // with an icon, right of it. A caption must fit here to be read whole.
    QRect textArea() const;
    static constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    // The black frame of the button that the Enter key presses: the focused button when Enter
    // presses it, otherwise the window's default button while it is enabled. Only one button
    // shows it.
    bool showsEnterFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void nextCheckState() override;

    virtual void drawBorder(QPainter& painter, const QRect& rect, bool pressed);
    virtual void drawBackground(QPainter& painter, const QRect& rect, bool hot, bool focused);

private:
    void onClicked();
    void endHover();
    // The Enter frame may move when the focus does.
    void updateEnterFrames();
    QRect iconRect(const QSize& size, bool withText) const;

    std::array<QPixmap, 3> m_icons;
    std::array<int, 3> m_iconNumbers{};
    std::array<QSize, 3> m_iconSizes;
    bool m_flat = true;
    bool m_hover = false;
    bool m_checkMode = false;
    bool m_showFocus = false;
    QString m_link;
    QColor m_hotBackground, m_hotText, m_normalBackground, m_normalText, m_focusBackground, m_focusText;
};

} // namespace mst::qt
