// Entry point of the tests that need a real X server. scripts/test starts one and sets
// DISPLAY. Without a display the tests are skipped on a developer's machine, and fail in
// CI, where a missing X server means the set-up is broken.

#include "support/TestEnvironment.h"

#include <QApplication>

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class NoDisplay : public ::testing::Environment
{
public:
    void SetUp() override { GTEST_SKIP() << "no X display (DISPLAY is not set)"; }
};

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) {
        const char *ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") {
            std::fprintf(stderr, "X11 tests need an X server and CI=true: failing\n");
            return 1;
        }
        ::testing::AddGlobalTestEnvironment(new NoDisplay);
        return RUN_ALL_TESTS();
    }
    tolvi::test::PrivateHome home;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
