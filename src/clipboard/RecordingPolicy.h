#pragma once

#include "clipboard/ClassifiedContent.h"
#include "clipboard/PrivacyPolicy.h"
#include "platform/CopySource.h"

#include <memory>

namespace tolvi {

class PasteboardReading;
class SettingsStore;

// Whether a copy goes into the history: every rule that keeps a copy out, in one place. The
// monitor asks once for each change of the pasteboard that is not the history's own write,
// before any of its content is read. The rules are asked in the order of `Verdict`, the
// cheap ones first, and the first that refuses the copy decides. Made once by the program's
// wiring; GUI thread only.
//
// A rule is asked when the monitor reaches the change. While the monitor's poll is held
// (PasteboardMonitor::holdPolling) the copies wait on the pasteboard and are judged here
// when it resumes, each with its own content and application: holding the poll records
// them late, and only a rule here keeps a copy out.
class RecordingPolicy
{
public:
    enum class Verdict {
        record,
        // The copy carries a "do not record" marker (PrivacyPolicy::markerTypes).
        concealed,
        // The copying application is in the user's excluded list.
        excludedApplication,
    };
    struct Decision
    {
        Verdict verdict = Verdict::record;
        // The application that made the copy, when a rule had to look it up: always for a
        // copy that is recorded, whose source it is.
        FrontmostApp source;
        bool records() const { return verdict == Verdict::record; }
    };

    // `settings` must outlive the policy. Without a copy source no copy's application is
    // known: none is excluded, and none is named as a copy's source.
    RecordingPolicy(const SettingsStore &settings, std::unique_ptr<CopySource> copySource);
    ~RecordingPolicy();
    RecordingPolicy(RecordingPolicy &&) noexcept;
    RecordingPolicy &operator=(RecordingPolicy &&) = delete;

    Decision judge(const PasteboardReading &pasteboard) const;

private:
    FrontmostApp copyingApplication() const;

    const SettingsStore &m_settings;
    std::unique_ptr<CopySource> m_copySource;
    PrivacyPolicy m_privacy;
};

} // namespace tolvi
