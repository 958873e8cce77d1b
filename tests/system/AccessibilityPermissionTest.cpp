/*
 * Checks the access-permission helpers against hand-made fakes. Trust is read from the synthetic
 * input. The denied-access alert is built with fixed texts and buttons and opens help only on the
 * first button. Website pages open only for well-formed absolute addresses, through the injected
 * opener, whose answer is passed back. Each fake records what it was given, so a test can assert
 * both the call and its arguments.
 */
#include "system/AccessibilityPermission.h"

#include "platform/AlertPresenter.h"
#include "platform/SyntheticInput.h"
#include "platform/UrlOpener.h"
#include "system/TolviWebsiteConfiguration.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvi {
namespace {

// Records every alert it is asked to show and answers each one with the same button index, fixed
// at construction.
class ScriptedAlertPresenter final : public AlertPresenter
{
public:
    explicit ScriptedAlertPresenter(int answer) : m_answer(answer) {}
    int runModal(const Alert &alert) override
    {
        shown.push_back(alert);
        return m_answer;
    }
    void beep() override {}

    std::vector<Alert> shown;

private:
    int m_answer;
};

// Records each address and answers with `answer`, so a test can make the desktop refuse.
class RecordingUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl &url) override
    {
        opened.push_back(url);
        return answer;
    }
    std::vector<QUrl> opened;
    bool answer = true;
};

// Both members answer the same flag, so the trust test holds whichever of them isTrusted consults.
class FixedSyntheticInput final : public SyntheticInput
{
public:
    explicit FixedSyntheticInput(bool available) : m_available(available) {}
    bool isAvailable() const override { return m_available; }
    bool postPasteChord(PasteChord) override { return m_available; }

private:
    bool m_available;
};

TEST(AccessibilityPermission, TrustFollowsWhetherSyntheticInputCanBePosted)
{
    EXPECT_TRUE(AccessibilityPermission::isTrusted(FixedSyntheticInput(true)));
    EXPECT_FALSE(AccessibilityPermission::isTrusted(FixedSyntheticInput(false)));
}

TEST(AccessibilityPermission, AlertOffersHelpFirstAndOpensItOnlyOnThatButton)
{
    struct Case
    {
        int chosenButton;
        bool opensHelp;
    };
    // Button 0 is the help button. Button 1 (Not Now) and -1, an index matching no button, must
    // open nothing.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.chosenButton);
        ScriptedAlertPresenter presenter(c.chosenButton);
        RecordingUrlOpener opener;
        AccessibilityPermission::presentAccessDeniedAlert(QStringLiteral("Why it matters."),
                                                          presenter, opener);
        ASSERT_EQ(presenter.shown.size(), 1u);
        const AlertPresenter::Alert &alert = presenter.shown.front();
        EXPECT_EQ(alert.title, QStringLiteral("Automatic Pasting Is Not Available"));
        EXPECT_EQ(alert.informativeText, QStringLiteral("Why it matters."));
        EXPECT_EQ(alert.buttons,
                  QStringList({QStringLiteral("Open Help"), QStringLiteral("Not Now")}));
        EXPECT_EQ(alert.defaultButton, 0);
        if (c.opensHelp) {
            ASSERT_EQ(opener.opened.size(), 1u);
            // The help address is opened exactly as configured.
            EXPECT_EQ(opener.opened.front(), QUrl(TolviWebsiteConfiguration::helpURL));
        } else {
            EXPECT_TRUE(opener.opened.empty());
        }
    }
}

TEST(TolviWebsiteConfiguration, BuildAddressesAreAbsoluteAndOpenedAsGiven)
{
    for (const QString &address :
         {TolviWebsiteConfiguration::helpURL, TolviWebsiteConfiguration::privacyPolicyURL,
          TolviWebsiteConfiguration::termsURL}) {
        SCOPED_TRACE(address.toStdString());
        RecordingUrlOpener opener;
        EXPECT_TRUE(TolviWebsiteConfiguration::openPage(address, opener));
        ASSERT_EQ(opener.opened.size(), 1u);
        EXPECT_EQ(opener.opened.front().toString(), address);
    }
    EXPECT_FALSE(TolviWebsiteConfiguration::supportEmail.isEmpty());
    EXPECT_FALSE(TolviWebsiteConfiguration::supportEmail.contains(u':'));
}

TEST(TolviWebsiteConfiguration, AddressThatIsNoUrlOpensNothing)
{
    // Empty text, a plain phrase, an address without a scheme and one with a space in the host are
    // each refused before the opener is called.
    for (const char *address : {"", "help page", "tolvi.app/help", "https://exa mple.com/"}) {
        SCOPED_TRACE(address);
        RecordingUrlOpener opener;
        EXPECT_FALSE(TolviWebsiteConfiguration::openPage(QString::fromUtf8(address), opener));
        EXPECT_TRUE(opener.opened.empty());
    }
    // The desktop's own refusal is the answer.
    RecordingUrlOpener refusing;
    refusing.answer = false;
    EXPECT_FALSE(
        TolviWebsiteConfiguration::openPage(TolviWebsiteConfiguration::termsURL, refusing));
}

} // namespace
} // namespace tolvi
