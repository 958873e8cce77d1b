#pragma once

namespace tolvi {

// What start-up shows once everything runs: the onboarding window until onboarding was
// completed (whether or not pasting is permitted); after that, the permission alert while
// pasting is not permitted; else nothing.
enum class FirstRunSurface { onboarding, accessibilityAlert, none };

constexpr FirstRunSurface decideFirstRunSurface(bool hasCompletedOnboarding, bool isTrusted)
{
    if (!hasCompletedOnboarding)
        return FirstRunSurface::onboarding;
    return isTrusted ? FirstRunSurface::none : FirstRunSurface::accessibilityAlert;
}

} // namespace tolvi
