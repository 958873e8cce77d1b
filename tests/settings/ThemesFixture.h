#pragma once

#include "ThemedWidgetFixture.h"
#include "settings/ImportThemeWindowController.h"
#include "support/FakePasteboard.h"

#include <QEnterEvent>
#include <QTest>
#include <QWindow>

#include <memory>

namespace tolvi::test {

// A themed-widget test with the program's pasteboard faked and one import window controller,
// as the settings window holds it.
class ThemesTest : public ThemedWidgetTest
{
protected:
    void SetUp() override
    {
        ThemedWidgetTest::SetUp();
        importWindow =
            std::make_unique<ImportThemeWindowController>(pasteboard, *manager, defaults);
    }
    void TearDown() override
    {
        importWindow.reset();
        ThemedWidgetTest::TearDown();
    }

    TolviThemeDefinition importTheme(const char *json)
    {
        return manager->importCustomTheme(QByteArray(json));
    }

    FakePasteboard pasteboard;
    std::unique_ptr<ImportThemeWindowController> importWindow;
};

// What the pointer does: enter or leave a widget.
inline void pointerEnters(QWidget *widget)
{
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(widget, &enter);
}
inline void pointerLeaves(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

// A click delivered through the widget's window, so it reaches whichever child takes clicks
// at that point, as a real click would.
inline void clickAt(QWidget *widget, QPoint pos)
{
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, pos));
}

// Lets the hover spring settle.
inline void settle(int ms = 400)
{
    QTest::qWait(ms);
}

} // namespace tolvi::test
