/*
 * Adds a theme manager, installed as the shared override, and a HistoryPanelView over the
 * fixture's model. The view's services record toasts into `toasts` and settings opens into
 * `settingsOpened`. Tests call makeModel, then makeView.
 */
#pragma once

#include "../DesignSystem/ThemedWidgetFixture.h"
#include "FeatureHistoryUI/HistoryPanelView.h"
#include "HistoryStoreFixture.h"

namespace tolvi::test {

// A history store and view model (HistoryStoreFixture) with a theme manager standing in for
// the shared one, and a panel view over them that records its toasts.
class PanelFixture : public HistoryStoreFixture
{
protected:
    PanelFixture()
    {
        manager = std::make_unique<TolviThemeManager>(defaults, appearance);
        shared = std::make_unique<TolviThemeManager::SharedOverride>(*manager);
    }
    // Destroys the view first and then the override, before the manager they were given and the
    // base class's model go.
    ~PanelFixture() override
    {
        view.reset();
        shared.reset();
    }

    void use(const ThemedLook &look)
    {
        appearance.setDark(look.dark);
        manager->select(look.theme());
        // Runs pending events so the change of look is delivered before the test continues.
        QCoreApplication::processEvents();
    }

    void makeView()
    {
        HistoryPanelView::Services services{
            *manager,
            time,
            [this] { return shortcutText; },
            [this](bool success, const QString &text, double) {
                toasts << (success ? QStringLiteral("success: ") : QStringLiteral("info: ")) + text;
            },
            base,
            [this] { return quickPasteText; },
            &time,
        };
        view = std::make_unique<HistoryPanelView>(
            *model, [this] { ++settingsOpened; }, services);
    }

    InMemoryDefaultsStore defaults;
    FakeAppearanceSource appearance;
    std::unique_ptr<TolviThemeManager> manager;
    std::unique_ptr<TolviThemeManager::SharedOverride> shared;
    std::optional<QString> shortcutText = QStringLiteral("Shift+Super+V");
    std::optional<QString> quickPasteText = QStringLiteral("Super+1–9");
    QStringList toasts;
    int settingsOpened = 0;
    std::unique_ptr<HistoryPanelView> view;
};

} // namespace tolvi::test
