#include "qt/qt_host.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include "core/clock.h"
#include "qt/qt_dialog_view.h"
#include "qt/sleep_pump.h"

namespace mst::qt {

namespace {

// A message names devices and options ("/dev/ttyUSB0", "--map COM3=/dev/ttyUSB0"): a line
// broken inside one could not be typed as read. Every word that holds a '/' is kept whole by
// word joiners (zero width) between its characters; the lines break at the blanks.
QString keepPathsWhole(const QString& text)
{
    static const QChar kWordJoiner(0x2060);
    QString out;
    out.reserve(text.size() * 2);
    qsizetype word = 0;
    while (word < text.size()) {
        qsizetype end = word;
        while (end < text.size() && !text[end].isSpace()) ++end;
        const QStringView piece = QStringView(text).mid(word, end - word);
        const bool path = piece.contains(QLatin1Char('/'));
        for (qsizetype i = 0; i < piece.size(); ++i) {
            if (path && i > 0 && !piece[i].isLowSurrogate()) out += kWordJoiner;
            out += piece[i];
        }
        while (end < text.size() && text[end].isSpace()) out += text[end++];
        word = end;
    }
    return out;
}

QString q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

QtHost::~QtHost()
{
    setWaitCursor(false);
    for (auto& n : m_notifiers) delete n.second;
}

QWidget* QtHost::ownerFor(ui::Dialog* parent) const
{
    if (parent)
        if (QtDialogView* v = viewOf(*parent)) return v;
    return QApplication::activeWindow();
}

QtDialogView* QtHost::viewOf(const ui::Dialog& dialog) const
{
    auto it = m_views.find(&dialog);
    return it == m_views.end() ? nullptr : it->second;
}

ui::Answer QtHost::messageBox(std::string_view text, std::string_view title, ui::MessageButtons buttons,
                              ui::MessageIcon icon, std::string_view detail)
{
    QMessageBox::StandardButtons b = QMessageBox::Ok;
    switch (buttons) {
    case ui::MessageButtons::Ok: b = QMessageBox::Ok; break;
    case ui::MessageButtons::OkCancel: b = QMessageBox::Ok | QMessageBox::Cancel; break;
    case ui::MessageButtons::YesNo: b = QMessageBox::Yes | QMessageBox::No; break;
    case ui::MessageButtons::YesNoCancel: b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case ui::MessageButtons::RetryCancel: b = QMessageBox::Retry | QMessageBox::Cancel; break;
    }
    QMessageBox::Icon i = QMessageBox::NoIcon;
    switch (icon) {
    case ui::MessageIcon::None: i = QMessageBox::NoIcon; break;
    case ui::MessageIcon::Information: i = QMessageBox::Information; break;
    case ui::MessageIcon::Warning: i = QMessageBox::Warning; break;
    case ui::MessageIcon::Error: i = QMessageBox::Critical; break;
    case ui::MessageIcon::Question: i = QMessageBox::Question; break;
    }
    QMessageBox box(i, q(title), keepPathsWhole(q(text)), b, QApplication::activeWindow());
    // Shown, not behind a "Show Details..." button: it is what the operator needs to act on.
    if (!detail.empty()) box.setInformativeText(keepPathsWhole(q(detail)));
    // A message must be answered even while the wait cursor is up.
    const bool wait = m_waitCursor;
    setWaitCursor(false);
    const int r = box.exec();
    setWaitCursor(wait);
    switch (r) {
    case QMessageBox::Ok: return ui::Answer::Ok;
    case QMessageBox::Yes: return ui::Answer::Yes;
    case QMessageBox::No: return ui::Answer::No;
    case QMessageBox::Retry: return ui::Answer::Retry;
    default: return ui::Answer::Cancel;
    }
}

int QtHost::runModal(ui::Dialog& child, ui::Dialog* parent)
{
    QtDialogView view(child, ownerFor(parent));
    m_views[&child] = &view;
    view.attachDialog();
    if (!child.hasEnded()) {
        // Not QDialog::exec: that returns as soon as the window is hidden, and a window may
        // hide itself and live on (while something else still holds it). Run until it ends.
        // The main window blocks nothing: it is the program, and the windows it runs are
        // modal above it.
        if (!child.dialogTemplate().mainWindow) view.setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        QObject::connect(&view, &QDialog::finished, &loop, &QEventLoop::quit);
        view.show();
        if (!child.hasEnded()) loop.exec(QEventLoop::DialogExec);
    }
    m_views.erase(&child);
    const int result = child.hasEnded() ? child.result() : ui::IDCANCEL;
    child.detach();
    return result;
}

ui::Dialog* QtHost::showModeless(std::unique_ptr<ui::Dialog> child, ui::Dialog* parent)
{
    ui::Dialog* raw = child.get();
    auto* view = new QtDialogView(*raw, ownerFor(parent));
    view->takeOwnership(std::move(child));
    view->setAttribute(Qt::WA_DeleteOnClose, false);
    m_views[raw] = view;
    QObject::connect(view, &QDialog::finished, view, [this, view, raw] {
        m_views.erase(raw);
        view->deleteLater();
    });
    view->attachDialog();
    if (!raw->hasEnded()) view->show();
    return raw->hasEnded() ? nullptr : raw;
}

void QtHost::startTimer(ui::Dialog& dialog, int timerId, uint32_t periodMs)
{
    if (QtDialogView* v = viewOf(dialog)) v->startWindowTimer(timerId, periodMs);
}

void QtHost::stopTimer(ui::Dialog& dialog, int timerId)
{
    if (QtDialogView* v = viewOf(dialog)) v->stopWindowTimer(timerId);
}

void QtHost::setWaitCursor(bool on)
{
    if (on == m_waitCursor) return;
    m_waitCursor = on;
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

std::optional<std::string> QtHost::openFileDialog(std::string_view title, std::string_view filter)
{
    const QString f = QFileDialog::getOpenFileName(QApplication::activeWindow(), q(title), {}, q(filter));
    if (f.isEmpty()) return std::nullopt;
    return f.toStdString();
}

std::optional<std::string> QtHost::saveFileDialog(std::string_view title, std::string_view defaultName,
                                                  std::string_view filter)
{
    const QString f = QFileDialog::getSaveFileName(QApplication::activeWindow(), q(title), q(defaultName), q(filter));
    if (f.isEmpty()) return std::nullopt;
    return f.toStdString();
}

std::optional<std::string> QtHost::folderDialog(std::string_view title)
{
    const QString d = QFileDialog::getExistingDirectory(QApplication::activeWindow(), q(title));
    if (d.isEmpty()) return std::nullopt;
    return d.toStdString();
}

bool QtHost::shellOpen(std::string_view target)
{
    return QDesktopServices::openUrl(QUrl::fromUserInput(q(target)));
}

Clock& QtHost::clock()
{
    return SystemClock::instance();
}

void QtHost::watchReadable(int fd, std::function<void()> onReadable)
{
    unwatchReadable(fd);
    auto* n = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read);
    m_notifiers[fd] = n;
    QObject::connect(n, &QSocketNotifier::activated, n, [this, fd, n, callback = std::move(onReadable)] {
        if (sleepPumpActive()) {
            // An operation of this program is waiting, and Qt's GLib event loop delivers socket
            // notifications even to a pass that excludes them: hear nothing until the wait is
            // over, then let the notifier report what is still waiting.
            n->setEnabled(false);
            resumeWatch(fd, n);
            return;
        }
        callback();
    });
}

void QtHost::resumeWatch(int fd, QSocketNotifier* n)
{
    QTimer::singleShot(0, n, [this, fd, n] {
        auto it = m_notifiers.find(fd);
        if (it == m_notifiers.end() || it->second != n) return; // unwatched meanwhile
        if (sleepPumpActive()) {
            resumeWatch(fd, n);
            return;
        }
        n->setEnabled(true);
    });
}

void QtHost::unwatchReadable(int fd)
{
    auto it = m_notifiers.find(fd);
    if (it == m_notifiers.end()) return;
    // The callback being run may be this notifier's own: delete it once control is back in
    // the event loop, and hear nothing more from it meanwhile.
    it->second->setEnabled(false);
    it->second->deleteLater();
    m_notifiers.erase(it);
}

void QtHost::dialogDestroyed(ui::Dialog& dialog)
{
    m_views.erase(&dialog);
}

} // namespace mst::qt
