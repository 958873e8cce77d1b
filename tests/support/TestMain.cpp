// Entry point of the unit and widget tests: a QApplication (offscreen, from the test's
// environment) over private XDG folders, so no test reads or writes the user's own files.

#include "support/TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    tolvi::test::PrivateHome home;
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
