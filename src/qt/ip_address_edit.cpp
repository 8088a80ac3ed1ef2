#include "qt/ip_address_edit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>

namespace mst::qt {

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    for (size_t i = 0; i < 4; ++i) {
        auto* f = new QLineEdit(this);
        f->setFrame(false);
        f->setAlignment(Qt::AlignCenter);
        f->setMaxLength(3);
        f->setValidator(new QIntValidator(0, 255, f));
        m_fields[i] = f;
        layout->addWidget(f);
        connect(f, &QLineEdit::textEdited, this, [this, i](const QString& t) {
            // Three digits move on to the next field, as an address box does.
            if (t.size() == 3 && i < 3) m_fields[i + 1]->setFocus();
            if (m_onEdited) m_onEdited();
        });
        if (i < 3) layout->addWidget(new QLabel(QStringLiteral("."), this));
    }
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

} // namespace mst::qt
