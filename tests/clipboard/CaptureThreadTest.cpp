#include "clipboard/CaptureThread.h"
#include "support/ThreadNames.h"

#include <gtest/gtest.h>

#include <map>

namespace tolvi {
namespace {

using test::threadNames;

// The thread is named by the code that starts it, so the name is there as soon as the
// thread is, before it has run anything.
TEST(CaptureThreadTest, IsNamedAsSoonAsItIsMade)
{
    const std::map<QString, QString> before = threadNames();
    const CaptureThread capture;
    QStringList started;
    for (const auto &[id, name] : threadNames())
        if (!before.count(id))
            started << name;
    EXPECT_EQ(started, QStringList{QStringLiteral("tolvi-capture")});
}

} // namespace
} // namespace tolvi
