#include "FeatureHistoryUI/preview/PreviewWorkers.h"

namespace tolvi {

QThreadPool &previewThreadPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

} // namespace tolvi
