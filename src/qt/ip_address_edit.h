#pragma once
// An IPv4 address box: four fields of 0..255 separated by dots.
#include <QFrame>
#include <QLineEdit>
#include <array>
#include <cstdint>
#include <functional>

namespace mst::qt {

class IpAddressEdit : public QFrame {
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);
    void setAddress(const std::array<uint8_t, 4>& address);
    std::array<uint8_t, 4> address() const;
    // Called when the operator changes a field.
    void setOnEdited(std::function<void()> fn) { m_onEdited = std::move(fn); }
    QLineEdit* field(int i) const { return m_fields[static_cast<size_t>(i)]; }

private:
    std::array<QLineEdit*, 4> m_fields{};
    std::function<void()> m_onEdited;
};

} // namespace mst::qt
