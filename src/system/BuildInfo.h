#pragma once

#include <QString>

// What the build fixes about this copy of the program: its version and build number, and the
// maker's services it may talk to. Each address is empty unless the build sets it, and an
// empty address means the service is not used at all.
namespace tolvi::BuildInfo {

// "1.0.0": the project version.
QString version();
// The build number shown beside the version; empty when the build has none.
QString buildNumber();

// The HTTPS address of the signed update feed.
QString updateFeedURL();
// The Ed25519 public key (64 hex digits) that signs the update feed.
QString updatePublicKeyHex();
// The HTTPS address that receives usage signals.
QString usageSignalURL();
// The identifier usage signals are sent under (a UUID in its text form).
QString analyticsIdentifier();

} // namespace tolvi::BuildInfo
