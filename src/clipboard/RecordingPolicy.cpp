#include "clipboard/RecordingPolicy.h"

#include "system/SettingsStore.h"

namespace tolvi {

RecordingPolicy::RecordingPolicy(const SettingsStore &settings,
                                 std::unique_ptr<CopySource> copySource)
    : m_settings(settings), m_copySource(std::move(copySource))
{
}

RecordingPolicy::~RecordingPolicy() = default;
RecordingPolicy::RecordingPolicy(RecordingPolicy &&) noexcept = default;

RecordingPolicy::Decision RecordingPolicy::judge(const PasteboardReading &pasteboard) const
{
    // The copy's own markers first: they need no look-up of the application.
    if (m_privacy.isConcealed(pasteboard))
        return {Verdict::concealed, {}};
    const FrontmostApp source = copyingApplication();
    // The list is read at every copy, so that a change of it counts from the next one.
    if (m_privacy.isExcluded(source.bundleID, m_settings.excludedAppBundleIDs()))
        return {Verdict::excludedApplication, source};
    return {Verdict::record, source};
}

FrontmostApp RecordingPolicy::copyingApplication() const
{
    const std::optional<RunningApp> app =
        m_copySource ? m_copySource->copyingApplication() : std::nullopt;
    if (!app)
        return {};
    auto nonEmpty = [](const QString &text) {
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    return {nonEmpty(app->bundleId), nonEmpty(app->localizedName)};
}

} // namespace tolvi
