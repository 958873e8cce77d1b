#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace tolvi {

// The threads that decode preview images and count large texts: two, so that arrowing
// through a long history never fills the machine with decodes. Both are named
// "tolvi-preview".
QThreadPool &previewThreadPool();

// Runs `work` on the preview threads, then `deliver(result)` on the GUI thread unless
// `receiver` is gone by then.
template <typename Receiver, typename Work, typename Deliver>
void runPreviewJob(Receiver *receiver, Work work, Deliver deliver)
{
    QPointer<Receiver> target(receiver);
    previewThreadPool().start(
        [target, work = std::move(work), deliver = std::move(deliver)]() mutable {
            auto result = work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [target, deliver = std::move(deliver), result = std::move(result)]() mutable {
                    if (target)
                        deliver(*target, std::move(result));
                },
                Qt::QueuedConnection);
        });
}

} // namespace tolvi
