#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>

namespace tolvi {

struct Notification
{
    QString name;
    QObject *object = nullptr;
    QVariantMap userInfo;
};

// The in-process notification centre: observers register for a name and are called,
// in registration order and on the posting thread, with every notification of that name.
class NotificationBus
{
public:
    using Handler = std::function<void(const Notification &)>;

    // Removes its observer when destroyed.
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept;
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription();
        void reset();

    private:
        friend class NotificationBus;
        Subscription(std::weak_ptr<NotificationBus *> bus, quint64 token);
        std::weak_ptr<NotificationBus *> m_bus;
        quint64 m_token = 0;
    };

    NotificationBus();
    ~NotificationBus();
    NotificationBus(const NotificationBus &) = delete;
    NotificationBus &operator=(const NotificationBus &) = delete;

    // A handler with a context is dropped once the context object is destroyed.
    [[nodiscard]] Subscription observe(const QString &name, Handler handler,
                                       QObject *context = nullptr);
    void post(const QString &name, QObject *object = nullptr, const QVariantMap &userInfo = {});

    // The default centre of the process.
    static NotificationBus &defaultCenter();

private:
    struct Observer
    {
        QString name;
        Handler handler;
        QPointer<QObject> context;
        bool hasContext = false;
    };
    void remove(quint64 token);

    std::map<quint64, Observer> m_observers;
    quint64 m_nextToken = 1;
    std::shared_ptr<NotificationBus *> m_self;
};

} // namespace tolvi
