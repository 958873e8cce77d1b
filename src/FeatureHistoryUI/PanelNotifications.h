#pragma once

#include "platform/NotificationBus.h"

#include <QString>
#include <QVariantMap>

namespace tolvi {

// The commands and events between the panel window and the panel view, which hold no
// reference to each other. All are posted on the default notification bus on the GUI
// thread, with no sender object, and delivered synchronously inside the post.
namespace PanelNotification {
// Window -> view: keys pressed while the panel is the active window.
inline const QString navigateDown = QStringLiteral("tolviPanelNavigateDown");
inline const QString navigateUp = QStringLiteral("tolviPanelNavigateUp");
inline const QString filterNext = QStringLiteral("tolviPanelFilterNext");
inline const QString filterPrevious = QStringLiteral("tolviPanelFilterPrevious");
inline const QString confirm = QStringLiteral("tolviPanelConfirm");
// Window -> window: Escape hides the panel.
inline const QString escape = QStringLiteral("tolviPanelEscape");
// Window -> view: the panel was shown, or ordered out.
inline const QString didShow = QStringLiteral("tolviPanelDidShow");
inline const QString didHide = QStringLiteral("tolviPanelDidHide");
// View -> window: an item is being pasted; the window hides on the next turn of the loop.
inline const QString didPasteBack = QStringLiteral("tolviPanelDidPasteBack");

// The user-info key of didHide: a bool, true when search, filter and selection are reset.
inline const QString didHideShouldResetStateKey = QStringLiteral("shouldResetState");

// The reading of didHide's user info: only a bool false keeps the state; no user info,
// no entry, or an entry of another type resets it.
inline bool shouldResetState(const QVariantMap &userInfo)
{
    const auto entry = userInfo.constFind(didHideShouldResetStateKey);
    if (entry == userInfo.constEnd() || entry->typeId() != QMetaType::Bool)
        return true;
    return entry->toBool();
}

inline void post(const QString &name, const QVariantMap &userInfo = {})
{
    NotificationBus::defaultCenter().post(name, nullptr, userInfo);
}
} // namespace PanelNotification

} // namespace tolvi
