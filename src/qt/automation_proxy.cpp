/*
 * Keeps a set of the bus names of clients holding the window, and turns its changes between empty
 * and non-empty into the attach and detach callbacks. Calls arrive once registerOn has put the
 * object on the bus; handleMessage then adds the sender to the set or passes it to release. A
 * client that drops off the bus reaches the same release through the service watcher.
 */
#include "qt/automation_proxy.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

#include "core/trace.h"

namespace mst::qt {

AutomationProxy::AutomationProxy(std::function<void()> attach, std::function<void()> detach)
    : m_attach(std::move(attach)), m_detach(std::move(detach))
{
}

AutomationProxy::~AutomationProxy()
{
    if (!m_registered) return;
    QDBusConnection bus(m_connectionName);
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    bus.unregisterService(QString::fromLatin1(kServiceName));
}

bool AutomationProxy::registerOn(QDBusConnection bus)
{
    if (!bus.isConnected()) {
        trace::line("automation: no session bus, the hold is not offered");
        return false;
    }
    // The object goes up before the name, so a client that sees the name finds the object behind
    // it.
    if (!bus.registerVirtualObject(QString::fromLatin1(kObjectPath), this)) return false;
    if (!bus.registerService(QString::fromLatin1(kServiceName))) {
        trace::line("automation: " + std::string(kServiceName) + " is owned by another instance");
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return false;
    }
    m_connectionName = bus.name();
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
                     [this](const QString& client) { release(client); });
    m_registered = true;
    return true;
}

QString AutomationProxy::introspect(const QString&) const
{
    return QStringLiteral("<interface name=\"%1\"><method name=\"Hold\"/><method name=\"Release\"/></interface>")
        .arg(QString::fromLatin1(kInterface));
}

bool AutomationProxy::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    // D-Bus lets a method call leave out its interface, so an empty one is accepted.
    if (!message.interface().isEmpty() && message.interface() != QString::fromLatin1(kInterface)) return false;
    const QString client = message.service();
    if (message.member() == QLatin1String("Hold")) {
        const bool first = m_holders.empty();
        // A client counts once however often it calls Hold: after Hold from A, A and B, one
        // Release from A leaves B, and detach waits for B.
        if (m_holders.insert(client).second && m_watcher) m_watcher->addWatchedService(client);
        if (first && m_attach) m_attach();
    } else if (message.member() == QLatin1String("Release")) {
        release(client);
    } else {
        return false;
    }
    connection.send(message.createReply());
    return true;
}

void AutomationProxy::release(const QString& client)
{
    // A Release from a client without a hold stops here, so it cannot run detach.
    if (m_holders.erase(client) == 0) return;
    if (m_watcher) m_watcher->removeWatchedService(client);
    if (m_holders.empty() && m_detach) m_detach();
}

} // namespace mst::qt
