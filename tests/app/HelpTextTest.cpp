// The help names the default shortcuts as the rest of the program shows them.

#include "app/ProgramLaunch.h"

#include <gtest/gtest.h>

namespace tolvi {
namespace {

TEST(HelpTextTest, NamesTheDefaultShortcutsWithLinuxKeyNames)
{
    const QString help = ProgramLaunch::helpText();
    EXPECT_TRUE(help.contains(
        QStringLiteral("Shift+Super+V opens the history and Super+1 to Super+9 paste")))
        << help.toStdString();
}

} // namespace
} // namespace tolvi
