#pragma once

#include "clipboard/ClassifiedContent.h"
#include "platform/CopySource.h"

namespace tolvi::test {

// The copying application as the test sets it (`app`, read at each look-up), and how often
// it was looked up.
class FakeCopySource final : public CopySource
{
public:
    FakeCopySource(const FrontmostApp &app, int &lookups) : m_app(app), m_lookups(lookups) {}

    std::optional<RunningApp> copyingApplication() const override
    {
        ++m_lookups;
        if (!m_app.bundleID && !m_app.name)
            return std::nullopt;
        return RunningApp{.bundleId = m_app.bundleID.value_or(QString()),
                          .localizedName = m_app.name.value_or(QString())};
    }

private:
    const FrontmostApp &m_app;
    int &m_lookups;
};

} // namespace tolvi::test
