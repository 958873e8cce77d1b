#include "DesignSystem/Rgba.h"

#include <gtest/gtest.h>

using tolvi::Rgba;

TEST(ColourCode, Placeholder)
{
    EXPECT_TRUE(Rgba::fromTolviColorCode(QStringLiteral("#FFF")).has_value());
}
