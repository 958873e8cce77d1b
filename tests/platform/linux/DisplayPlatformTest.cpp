/*
 * Tests how DisplayPlatform reads a described environment of session type, display variables,
 * qpaPlatform and program arguments. It decides whether this is a Wayland session, whether to
 * force the xcb platform, and what error to report. A Wayland session is recognised from the
 * session type or from a Wayland display alone. It then forces xcb unless the user chose a
 * platform, either through qpaPlatform or through a -platform argument. An error is expected when
 * xcb would be used without an X display, or, in the Wayland case, when there is no XWayland
 * display.
 */
#include "platform/linux/DisplayPlatform.h"

#include <gtest/gtest.h>

namespace tolvi {
namespace {

TEST(DisplayPlatformTest, AWaylandSessionRunsThroughXWaylandUnlessTheUserChose)
{
    using Env = DisplayPlatform::Environment;
    const QString program = QStringLiteral("tolvi");
    struct Case
    {
        const char *name;
        Env environment;
        bool wayland;
        bool forcesXcb;
        const char *error; // a part of the error, or "" for none
    };
    // Further rules shown by these cases: offscreen needs no display, a "-platform=xcb" argument
    // overrides qpaPlatform, and a "--display" argument stands in for DISPLAY.
    const Case cases[] = {
        {"X11 session",
         Env{.sessionType = QStringLiteral("x11"),
             .x11Display = QStringLiteral(":0"),
             .arguments = {program}},
         false, false, ""},
        {"Wayland session",
         Env{.sessionType = QStringLiteral("wayland"),
             .waylandDisplay = QStringLiteral("wayland-0"),
             .x11Display = QStringLiteral(":0"),
             .arguments = {program}},
         true, true, ""},
        {"Wayland display alone",
         Env{.waylandDisplay = QStringLiteral("wayland-1"),
             .x11Display = QStringLiteral(":1"),
             .arguments = {program}},
         true, true, ""},
        {"user set the platform",
         Env{.sessionType = QStringLiteral("wayland"),
             .x11Display = QStringLiteral(":0"),
             .qpaPlatform = QStringLiteral("wayland"),
             .arguments = {program}},
         true, false, ""},
        {"user passed -platform",
         Env{.sessionType = QStringLiteral("wayland"),
             .x11Display = QStringLiteral(":0"),
             .arguments = {program, QStringLiteral("-platform"), QStringLiteral("wayland")}},
         true, false, ""},
        {"Wayland without XWayland",
         Env{.sessionType = QStringLiteral("wayland"),
             .waylandDisplay = QStringLiteral("wayland-0"),
             .arguments = {program}},
         true, true, "XWayland"},
        {"no display at all", Env{.arguments = {program}}, false, false, "DISPLAY is not set"},
        {"offscreen without a display",
         Env{.qpaPlatform = QStringLiteral("offscreen"), .arguments = {program}}, false, false, ""},
        {"xcb chosen without a display",
         Env{.qpaPlatform = QStringLiteral("xcb"), .arguments = {program}}, false, false,
         "DISPLAY is not set"},
        {"-platform xcb over the variable, without a display",
         Env{.qpaPlatform = QStringLiteral("offscreen"),
             .arguments = {program, QStringLiteral("-platform=xcb")}},
         false, false, "DISPLAY is not set"},
        {"-display without DISPLAY",
         Env{.arguments = {program, QStringLiteral("--display"), QStringLiteral(":0")}}, false,
         false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DisplayPlatform platform(c.environment);
        EXPECT_EQ(platform.isWaylandSession(), c.wayland);
        EXPECT_EQ(platform.forcesXcb(), c.forcesXcb);
        // An empty error string has a null first character, so this branch runs only when an error
        // fragment is expected.
        if (*c.error) {
            EXPECT_TRUE(platform.error().contains(QLatin1String(c.error)))
                << platform.error().toStdString();
        } else {
            EXPECT_EQ(platform.error(), QString());
        }
    }
}

} // namespace
} // namespace tolvi
