#pragma once
// An IPv4 address box: four fields of 0..255 separated by dots, typed as in the address boxes
// users know. "." (or a blank) and a third digit move on to the next field and select its old
// text, so that typing replaces it; Backspace at the start of a field goes back into the
// previous one; the arrow keys cross the dots; a pasted address fills the fields. The box is
// one stop of the Tab chain, entered at its first field.
#include <QFrame>
#include <QLineEdit>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mst::qt {

class IpAddressEdit;

// One of the four fields.
class IpAddressField final : public QLineEdit {
public:
    IpAddressField(IpAddressEdit& box, int index, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void typeDigit(QKeyEvent* event);
    IpAddressEdit& m_box;
    int m_index;
};

class IpAddressEdit : public QFrame {
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);
    void setAddress(const std::array<uint8_t, 4>& address);
    std::array<uint8_t, 4> address() const;
    // Called when the operator changes a field.
    void setOnEdited(std::function<void()> fn) { m_onEdited = std::move(fn); }
    QLineEdit* field(int i) const { return m_fields[static_cast<size_t>(i)]; }

    // A dotted address of one to four parts, each 0..255 ("10.0.0.1", "172.16"); nothing for
    // any other text.
    static std::optional<std::vector<int>> parseParts(const QString& text);

private:
    friend class IpAddressField;
    // Focus on field `i` (0..3) with its text selected, or the caret at its start or end.
    enum class Caret { SelectAll, Start, End };
    void enterField(int i, Caret caret);
    // Inserts pasted text at field `i`: a dotted address fills the fields from there on; a
    // number goes into the field as typed. Returns false (nothing changed) for other text.
    bool paste(int i, const QString& text);
    // Clamps a field above 255 to 255, as the field holds one byte.
    void constrain(int i);
    void edited();

    std::array<IpAddressField*, 4> m_fields{};
    std::function<void()> m_onEdited;
};

} // namespace mst::qt
