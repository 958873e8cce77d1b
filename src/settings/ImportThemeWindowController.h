#pragma once

#include "DesignSystem/TolviThemeDefinition.h"
#include "settings/ImportThemeSheet.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tolvi {

class DefaultsStore;

class Pasteboard;
class TolviThemeManager;

// Owns the window in which a theme is imported from JSON or an imported theme's JSON is
// edited. The window is made at the first show and kept (closing only hides it); every show
// starts a fresh sheet in it, while the window stays where the user left it.
//
// One controller serves the settings window for as long as it lives, so that switching
// the settings tabs never takes the window, or the JSON being typed in it, away. The
// clipboard it copies the generation prompt to is the program's pasteboard.
class ImportThemeWindowController : public QObject
{
    Q_OBJECT
public:
    // Over the shared theme manager and the user's defaults.
    explicit ImportThemeWindowController(Pasteboard &pasteboard, QObject *parent = nullptr);
    ImportThemeWindowController(Pasteboard &pasteboard, TolviThemeManager &manager,
                                DefaultsStore &defaults, QObject *parent = nullptr);
    ~ImportThemeWindowController() override;

    // Shows the window for an import (no theme) or for editing the given imported theme,
    // brings it to the front and makes it the active window.
    void show(const std::optional<TolviThemeDefinition> &editingTheme = std::nullopt);

    // Absent until the first show.
    QWidget *window() const { return m_window; }
    ImportThemeSheet *sheet() const { return m_sheet; }

private:
    void createWindow();
    void close();

    Pasteboard &m_pasteboard;
    TolviThemeManager &m_manager;
    DefaultsStore &m_defaults;
    QPointer<QWidget> m_window;
    QPointer<ImportThemeSheet> m_sheet;
};

} // namespace tolvi
