#include "FeatureHistoryUI/preview/PreviewWorkers.h"

namespace tolvi {

QThreadPool &previewThreadPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // Qt names the pool's threads after it.
        p->setObjectName(QStringLiteral("tolvi-preview"));
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

} // namespace tolvi
