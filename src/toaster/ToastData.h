#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace tolvi {

enum class ToastStyle { success, info, error, loading };

// The symbol drawn beside a toast's message; a loading toast draws a spinner instead.
std::optional<QString> toastSystemImageName(ToastStyle style);

// One toast. Each record gets a new identifier when it is made.
struct ToastData
{
    QUuid id;
    QString message;
    ToastStyle style = ToastStyle::info;
    double duration = 0;
    bool isWarning = false;

    ToastData(QString message, ToastStyle style, double duration, bool isWarning)
        : id(QUuid::createUuid())
        , message(std::move(message))
        , style(style)
        , duration(duration)
        , isWarning(isWarning)
    {
    }
    bool operator==(const ToastData &other) const = default;
};

} // namespace tolvi
