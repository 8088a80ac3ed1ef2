#pragma once
// The automation hold on the main window, offered on the D-Bus session bus under the name
// R27SerialSet.Application (object /Application, interface R27SerialSet.Application). A client
// calls Hold to keep the window alive and Release to let go; a client that leaves the bus lets
// go as well. While any client holds it, ending the window only hides it.
//
// The object offers no other method: scripting the printer is mst's job. Without a session
// bus (a console, a test run) nothing is registered and the program works as usual.
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <functional>
#include <set>

class QDBusServiceWatcher;

namespace mst::qt {

class AutomationProxy final : public QDBusVirtualObject {
public:
    static constexpr const char* kServiceName = "R27SerialSet.Application";
    static constexpr const char* kObjectPath = "/Application";
    static constexpr const char* kInterface = "R27SerialSet.Application";

    // `attach` runs when the first client holds the window, `detach` when the last lets go.
    AutomationProxy(std::function<void()> attach, std::function<void()> detach);
    ~AutomationProxy() override;

    // Registers the object and the name on `bus`; false (and nothing registered) when the
    // bus is not there or another instance owns the name.
    bool registerOn(QDBusConnection bus);
    int holders() const { return static_cast<int>(m_holders.size()); }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void release(const QString& client);

    std::function<void()> m_attach;
    std::function<void()> m_detach;
    std::set<QString> m_holders; // unique bus names of the clients holding the window
    QDBusServiceWatcher* m_watcher = nullptr;
    QString m_connectionName;
    bool m_registered = false;
};

} // namespace mst::qt
