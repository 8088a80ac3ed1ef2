/*
 * Renders numbered SVG resources into pixmaps at device resolution, drawing a numbered tile when
 * the renderer finds no valid picture.
 */
#include "qt/icons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

static void initIconResources()
{
    // Q_INIT_RESOURCE does not work inside a namespace, hence this function outside mst::qt.
    Q_INIT_RESOURCE(mst_icons);
}

namespace mst::qt {

namespace {
QString resourcePath(int number)
{
    // A static local, so the resources are initialised once, before the first path is handed out.
    static const bool kResourcesLoaded = (initIconResources(), true);
    (void)kResourcesLoaded;
    return QStringLiteral(":/icons/%1.svg").arg(number);
}
} // namespace

bool hasIcon(int number)
{
    return QFile::exists(resourcePath(number));
}

QPixmap iconPixmap(int number, int size, qreal devicePixelRatio)
{
    // Size 32 at ratio 1.25 gives 40 device pixels; the minimum of 1 keeps the pixmap from being
    // null.
    const int px = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(px, px);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer renderer(resourcePath(number));
    if (renderer.isValid()) {
        renderer.render(&painter, QRectF(0, 0, px, px));
    } else {
        painter.setPen(QPen(QColor(0x6b, 0x72, 0x80), qMax(1, px / 16)));
        painter.setBrush(QColor(0xe5, 0xe7, 0xeb));
        painter.drawRoundedRect(QRectF(1, 1, px - 2, px - 2), px / 5.0, px / 5.0);
        QFont f = painter.font();
        f.setPixelSize(qMax(6, px / 3));
        painter.setFont(f);
        painter.drawText(QRect(0, 0, px, px), Qt::AlignCenter, QString::number(number));
    }
    painter.end();
    // Set only after painting, so the drawing above works in device pixels; the 40-pixel picture
    // then lays out as 32.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon iconFor(int number)
{
    QIcon icon;
    for (int size : {16, 32, 48, 64}) icon.addPixmap(iconPixmap(number, size));
    return icon;
}

} // namespace mst::qt
