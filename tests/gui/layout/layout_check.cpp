/*
 * Measures a laid out window and turns each fault into one line of text. layoutProblems walks the
 * controls of the dialog's template, asks fitProblem whether the content of each widget fits, and
 * then compares the visible widgets in pairs. textProblem does the measuring for buttons and
 * labels with the font and wrapping of the control, and groupInside gives the room a frame leaves
 * to its controls. The sizes are read from the live widgets, so the window must be shown and its
 * pending events processed before the call.
 */
#include "layout_check.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextLayout>
#include <QtMath>

#include "qt/icon_button.h"
#include "qt/ip_address_edit.h"
#include "qt/qt_dialog_view.h"
#include "qt/xp_group_box.h"

namespace mst::qt {

namespace {

using ui::ControlKind;

// The caption as shown: "&&" is one ampersand, a single one marks the next letter.
QString shown(const QString& caption)
{
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // The ++i steps over the second ampersand, so it is not taken for a mark of its own:
            // "Save && E&xit" becomes "Save & Exit". A lone ampersand at the end is dropped.
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) out += caption[++i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

// What keeps `text` from fitting `area` when laid out in `font`, word-wrapped or not; empty
// when it fits. A wrapped line may only end at a blank or a line break, never inside a word.
std::string textProblem(const QFont& font, QString text, const QRect& area, bool wrap)
{
    // QTextLayout does not break lines at '\n'; without the replacement, a text of two lines would
    // be measured as one long line.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    std::string problem;
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        height += line.height();
        const int end = line.textStart() + line.textLength();
        const QString part = text.mid(line.textStart(), line.textLength()).trimmed();
        // Word wrap does not split a word that is too long, so such a word shows up here as a line
        // wider than the area. Only the first problem is kept, but the loop goes on to add up the
        // height.
        if (line.naturalTextWidth() > area.width() && problem.empty())
            problem = "\"" + part.toStdString() + "\" is " + std::to_string(qCeil(line.naturalTextWidth())) +
                      " pixels wide, the room " + std::to_string(area.width());
        // Qt may also break after characters such as a slash, which leaves a line ending in a
        // non-blank. The last line is exempt because nothing follows it, and a line separator
        // counts as a space, so intended breaks pass.
        if (wrap && end < text.size() && !text[end - 1].isSpace() && problem.empty())
            problem = "wrapped inside a word after \"" + part.toStdString() + "\"";
    }
    layout.endLayout();
    // Line heights can be fractions while the area is in whole pixels; the half pixel keeps
    // rounding from being reported as a fault.
    if (problem.empty() && height > area.height() + 0.5)
        problem = std::to_string(qCeil(height)) + " pixels of lines in " + std::to_string(area.height());
    return problem;
}

// Returns the first thing that does not fit, or an empty string. Empty also covers a widget whose
// class does not match its kind, so a mismatch is not reported here.
std::string fitProblem(ControlKind kind, QWidget* w)
{
    const QFontMetrics fm(w->font());
    switch (kind) {
    case ControlKind::Button: {
        auto* b = dynamic_cast<CIconButton*>(w);
        if (!b || b->text().isEmpty()) return {};
        // The ampersand marks are taken out first, since they would be measured as characters the
        // user does not see. Button captions are always measured as wrapping.
        return textProblem(b->font(), shown(b->text()), b->textArea(), true);
    }
    case ControlKind::Label: {
        auto* l = qobject_cast<QLabel*>(w);
        if (!l || l->text().isEmpty()) return {};
        return textProblem(l->font(), l->text(), l->contentsRect(), l->wordWrap());
    }
    case ControlKind::GroupBox: {
        auto* g = dynamic_cast<CXPGroupBox*>(w);
        if (!g || g->text().isEmpty()) return {};
        // QRect::right() is the last pixel inside, so both limits leave five pixels: in a frame 90
        // wide the caption may run from 5 to 84.
        const QRect caption = g->captionRect();
        // A few pixels of the frame's top line stay visible beside the caption on both sides.
        if (caption.left() < 5 || caption.right() > g->width() - 6)
            return "caption " + std::to_string(caption.width()) + " pixels wide in a frame of " +
                   std::to_string(g->width());
        if (caption.height() > g->height() / 2) return "caption taller than half the frame";
        return {};
    }
    case ControlKind::Edit: {
        auto* e = qobject_cast<QLineEdit*>(w);
        if (!e) return {};
        if (e->minimumSizeHint().height() > e->height())
            return "needs " + std::to_string(e->minimumSizeHint().height()) + " pixels of height";
        // Inside the frame, with the edit's own two pixels of margin on each side.
        const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
        const QMargins m = e->textMargins();
        // An edit 100 wide with a frame of 1 and no text margins has 100 - 2 - 4 = 94 pixels for
        // its text.
        const int room = e->width() - 2 * frame - 4 - m.left() - m.right();
        if (!e->text().isEmpty() && fm.horizontalAdvance(e->text()) > room)
            return "\"" + e->text().toStdString() + "\" does not fit " + std::to_string(room) + " pixels";
        return {};
    }
    case ControlKind::ComboBox: {
        auto* c = qobject_cast<QComboBox*>(w);
        if (!c) return {};
        if (c->minimumSizeHint().height() > c->height())
            return "needs " + std::to_string(c->minimumSizeHint().height()) + " pixels of height";
        QStyleOptionComboBox option;
        option.initFrom(c);
        option.frame = c->hasFrame();
        option.editable = c->isEditable();
        for (int i = 0; i < c->count(); ++i) {
            // The style adds its own frame and arrow to the bare text size, so the result can be
            // compared with the whole width of the control.
            const QSize need = c->style()->sizeFromContents(
                QStyle::CT_ComboBox, &option, QSize(fm.horizontalAdvance(c->itemText(i)), fm.height()), c);
            if (need.width() > c->width())
                return "item \"" + c->itemText(i).toStdString() + "\" needs " + std::to_string(need.width()) +
                       " pixels, the list is " + std::to_string(c->width());
        }
        return {};
    }
    case ControlKind::Radio:
    case ControlKind::CheckBox: {
        const QSize need = w->sizeHint();
        if (need.width() > w->width() || need.height() > w->height())
            return "needs " + std::to_string(need.width()) + " x " + std::to_string(need.height());
        return {};
    }
    case ControlKind::IpAddress: {
        auto* ip = dynamic_cast<IpAddressEdit*>(w);
        if (!ip) return {};
        // A layout otherwise places its children when events are processed; activating it now
        // makes the field widths below current.
        if (ip->layout()) ip->layout()->activate();
        for (int i = 0; i < 4; ++i) {
            QLineEdit* f = ip->field(i);
            if (f->fontMetrics().horizontalAdvance(QStringLiteral("255")) + 4 > f->width())
                return "field " + std::to_string(i) + " is too narrow for 255";
        }
        if (ip->minimumSizeHint().height() > ip->height()) return "too low for its fields";
        return {};
    }
    case ControlKind::ListBox:
    case ControlKind::Progress:
    case ControlKind::Picture:
        return {};
    }
    // The switch has no default, so a kind without a case of its own would end here unchecked.
    return {};
}

// The part of a group box that controls may occupy: inside its frame, below its caption.
QRect groupInside(const CXPGroupBox& g)
{
    const QRect caption = g.captionRect();
    const int top = caption.isNull() ? QFontMetrics(g.font()).height() / 2 + 1 : caption.bottom() + 1;
    // The result is in the coordinates of the frame's parent, to match geometry() of the controls.
    // For a frame at (300, 100) of 200 x 100 whose caption ends at row 15, top is 16 and the room
    // is (301, 116) with 198 x 83.
    return QRect(g.x() + 1, g.y() + top, g.width() - 2, g.height() - top - 1);
}

} // namespace

std::vector<std::string> layoutProblems(const QtDialogView& view)
{
    // The const_cast is needed to reach the dialog from a const view; the template is only read.
    const auto& t = const_cast<QtDialogView&>(view).dialog().dialogTemplate();
    const QRect page(QPoint(), view.page()->size());
    std::vector<std::string> out;
    auto report = [&](int id, QWidget* w, const std::string& what) {
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        else if (auto* g = dynamic_cast<CXPGroupBox*>(w)) text = g->text();
        // Yields, for example, window 990, control 30 "A": overlaps control 31. The layout test
        // searches for "control" and the number, so keep that wording.
        out.push_back("window " + std::to_string(t.id) + ", control " + std::to_string(id) +
                      (text.isEmpty() ? "" : " \"" + text.toStdString() + "\"") + ": " + what);
    };

    struct Placed {
        int id;
        ControlKind kind;
        QWidget* w;
    };
    std::vector<Placed> shown;
    for (const auto& c : t.controls) {
        QWidget* w = view.widget(c.id);
        if (!w) continue;
        if (!page.contains(w->geometry())) report(c.id, w, "outside its window");
        if (const std::string p = fitProblem(c.kind, w); !p.empty()) report(c.id, w, p);
        // Hidden controls are still checked for their size and place, but they may share a spot
        // with others, so they stay out of the pair check.
        if (!w->isHidden()) shown.push_back({c.id, c.kind, w});
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Placed& a = shown[i];
            const Placed& b = shown[j];
            const QRect ra = a.w->geometry();
            const QRect rb = b.w->geometry();
            if (!ra.intersects(rb)) continue;
            const bool aGroup = a.kind == ControlKind::GroupBox;
            const bool bGroup = b.kind == ControlKind::GroupBox;
            if (!aGroup && !bGroup) {
                report(a.id, a.w, "overlaps control " + std::to_string(b.id));
                continue;
            }
            // A frame holds a control (or a smaller frame) wholly inside it, or none of it.
            const Placed& frame = aGroup && (!bGroup || ra.contains(rb)) ? a : b;
            // Of two frames, the one containing the other is the outer one. If neither does, b is
            // taken as the frame, the containment test below fails, and the crossing is reported
            // for a.
            const Placed& inner = &frame == &a ? b : a;
            if (!groupInside(*dynamic_cast<CXPGroupBox*>(frame.w)).contains(inner.w->geometry()))
                report(inner.id, inner.w, "crosses the frame or caption of group " + std::to_string(frame.id));
        }
    }
    return out;
}

} // namespace mst::qt
