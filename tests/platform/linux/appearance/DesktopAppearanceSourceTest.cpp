/*
 * Tests how the light or dark appearance is decided. DesktopThemeName::isDark judges theme names,
 * XSettingsTheme::stringSetting reads a raw _XSETTINGS_SETTINGS value, and KdeColorScheme reads
 * and watches a kdeglobals file. DesktopAppearanceSource combines the desktop portal's colour
 * scheme, read over D-Bus, with an ordered list of theme settings and the palette. FakePortal
 * answers the portal's Read call on a private session bus, announce sends its change signal, and
 * FakeThemeSetting lets a test set a preference. The source's changed signal is counted to check
 * that it fires once per flip.
 */
#include "platform/linux/appearance/DesktopAppearanceSource.h"

#include "platform/linux/appearance/DesktopThemeName.h"
#include "platform/linux/appearance/KdeColorScheme.h"
#include "platform/x11/XSettingsTheme.h"
#include "support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace tolvi;

namespace {

// Stands in for the desktop portal's settings interface on a private bus. The colour
// scheme is answered inside two variants, as the portal of Debian 12 does.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Returned for every Read call, whatever the group and key; the tests below use 1 for dark, 2
    // for light and 0 for no preference.
    uint scheme = 0;

public slots:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        Q_UNUSED(group);
        Q_UNUSED(key);
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
    }
};

void announce(QDBusConnection &bus, uint scheme)
{
    // The change signal carries the namespace, the key and the new value, with the value wrapped
    // in a single variant, unlike the Read answer.
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
    bus.send(signal);
}

// A desktop theme setting the test sets.
class FakeThemeSetting : public DesktopThemeSetting
{
    Q_OBJECT
public:
    std::optional<bool> prefersDark() const override { return m_dark; }
    // Stores the preference and emits changed on every call, even when the value is the same.
    void set(std::optional<bool> dark)
    {
        m_dark = dark;
        emit changed();
    }

private:
    std::optional<bool> m_dark;
};

// An _XSETTINGS_SETTINGS value in the given byte order: an integer, a colour and then the
// strings, each as (name, value).
QByteArray xsettings(bool bigEndian, const QList<std::pair<QByteArray, QByteArray>> &strings)
{
    // The layout: a byte-order byte (1 big, 0 little) and three padding bytes, serial 42, and a
    // setting count. Then each setting has a type byte, a padding byte, the name length, the name
    // padded to four bytes, a last-change serial and the value. Here type 0 carries a 32-bit
    // integer, 1 a length-prefixed string and 2 four 16-bit colour channels.
    QByteArray data;
    auto card16 = [&](quint16 v) {
        char b[2];
        bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        data.append(b, 2);
    };
    auto card32 = [&](quint32 v) {
        char b[4];
        bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        data.append(b, 4);
    };
    auto padded = [&](const QByteArray &bytes) {
        data.append(bytes);
        // Pads to a multiple of four: the 13-byte "Net/ThemeName" gets (4 - 1) % 4 = 3 zero bytes,
        // while a 12-byte value gets (4 - 0) % 4 = 0.
        data.append(QByteArray((4 - bytes.size() % 4) % 4, '\0'));
    };
    auto header = [&](quint8 type, const QByteArray &name) {
        data.append(char(type));
        data.append('\0');
        card16(quint16(name.size()));
        padded(name);
        card32(7); // serial of the last change
    };
    data.append(char(bigEndian ? 1 : 0));
    data.append(QByteArray(3, '\0'));
    card32(42);
    // The two fixed settings plus one for each string.
    card32(quint32(2 + strings.size()));
    header(0, "Xft/DPI");
    card32(98304);
    header(2, "Gtk/Colour");
    for (int i = 0; i < 4; ++i)
        card16(0xffff);
    for (const auto &[name, value] : strings) {
        header(1, name);
        card32(quint32(value.size()));
        padded(value);
    }
    return data;
}

} // namespace

// In this table, case and surrounding spaces do not matter. "dark" or "darker" as a
// hyphen-separated part counts, and so does Dark ending a joined name as in BreezeDark. A name
// that only begins with Dark, as Darkwaita does, does not count.
TEST(DesktopThemeName, TellsDarkVariantsByTheirNames)
{
    const struct
    {
        const char *name;
        bool dark;
    } cases[] = {
        {"Adwaita-dark", true},
        {"Adwaita", false},
        {"Arc-Dark", true},
        {"Mint-Y-Dark-Aqua", true},
        {"Materia-dark-compact", true},
        {"Nordic-darker", true},
        {"BreezeDark", true},
        {"Breeze", false},
        {"Yaru-dark", true},
        {"Greybird-dark", true},
        {"Greybird", false},
        {"HighContrast", false},
        {"Darkwaita", false},
        {"Numix", false},
        {" adwaita-DARK ", true},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DesktopThemeName::isDark(QString::fromLatin1(c.name)), c.dark) << c.name;
}

TEST(XSettingsTheme, ReadsTheThemeNameInEitherByteOrder)
{
    for (bool bigEndian : {false, true}) {
        const QByteArray data = xsettings(
            bigEndian, {{"Net/IconThemeName", "elementary"}, {"Net/ThemeName", "Adwaita-dark"}});
        EXPECT_EQ(XSettingsTheme::stringSetting(data, "Net/ThemeName"),
                  QStringLiteral("Adwaita-dark"));
        EXPECT_EQ(XSettingsTheme::stringSetting(data, "Net/IconThemeName"),
                  QStringLiteral("elementary"));
        EXPECT_EQ(XSettingsTheme::stringSetting(data, "Gtk/CursorThemeName"), std::nullopt);
        // Xft/DPI is present but holds an integer, so asking for it as a string gives nothing.
        EXPECT_EQ(XSettingsTheme::stringSetting(data, "Xft/DPI"), std::nullopt); // not a string
        // A value cut anywhere never reads past its end.
        for (qsizetype length = 0; length < data.size(); ++length)
            EXPECT_EQ(XSettingsTheme::stringSetting(data.left(length), "Net/ThemeName"),
                      std::nullopt)
                << length;
    }
}

// A BackgroundNormal in [Colors:Window] decides before the ColorScheme name; 32,35,38 reads as
// dark and 239,240,241 as light. Other colour groups do not count, and text with no answer gives
// nullopt.
TEST(KdeColorScheme, ReadsTheWindowColourThenTheSchemeName)
{
    const struct
    {
        const char *text;
        std::optional<bool> dark;
    } cases[] = {
        {"[General]\nColorScheme=BreezeDark\n", true},
        {"[General]\nColorScheme=BreezeLight\n", false},
        // The colours decide over the name: a custom scheme is named anything.
        {"[General]\nColorScheme=MyScheme\n\n[Colors:Window]\nBackgroundNormal=32,35,38\n", true},
        {"[Colors:Window]\nBackgroundAlternate=1,1,1\nBackgroundNormal=239,240,241\n", false},
        {"[Colors:View]\nBackgroundNormal=20,20,20\n", std::nullopt},
        {"[KDE]\nwidgetStyle=Breeze\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KdeColorScheme::preferenceOf(c.text), c.dark) << c.text;
}

TEST(KdeColorScheme, FollowsTheFileAsKdeRewritesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kdeglobals"));
    // The file does not exist yet, so there is no preference.
    KdeColorScheme scheme(path);
    EXPECT_EQ(scheme.prefersDark(), std::nullopt);
    QSignalSpy changed(&scheme, &DesktopThemeSetting::changed);
    auto write = [&](const QByteArray &text) {
        QSaveFile file(path); // a new file renamed over the old one, as KDE writes it
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // commit renames a new file over the path, so the file is replaced rather than modified,
        // and the second write is seen only if the watching survives that replacement.
        ASSERT_TRUE(file.commit());
    };
    write("[General]\nColorScheme=BreezeDark\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return scheme.prefersDark() == true; }, 5000));
    write("[General]\nColorScheme=BreezeLight\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return scheme.prefersDark() == false; }, 5000));
    // One changed signal for each write that changed the answer.
    EXPECT_EQ(changed.count(), 2);
}

TEST(DesktopAppearance, FollowsTheDesktopThemeWhereThePortalIsSilent)
{
    // ThemeSettings owns its entries, so raw pointers are kept before ownership moves into the
    // source; kde is first in the list, gtk second.
    DesktopAppearanceSource::ThemeSettings settings;
    auto first = std::make_unique<FakeThemeSetting>();
    auto second = std::make_unique<FakeThemeSetting>();
    FakeThemeSetting *kde = first.get();
    FakeThemeSetting *gtk = second.get();
    settings.push_back(std::move(first));
    settings.push_back(std::move(second));
    // With no bus connection there is no portal, so only the theme settings and the palette
    // decide.
    DesktopAppearanceSource source(std::nullopt, std::move(settings));
    QSignalSpy changed(&source, &AppearanceSource::changed);
    EXPECT_FALSE(source.isDark());

    gtk->set(true); // Xfce switched to Adwaita-dark
    EXPECT_TRUE(source.isDark());
    kde->set(false); // the first setting with an answer decides
    EXPECT_FALSE(source.isDark());
    kde->set(std::nullopt);
    EXPECT_TRUE(source.isDark());
    gtk->set(std::nullopt); // back to the (light) palette
    EXPECT_FALSE(source.isDark());
    // Each of the four set calls above flipped the answer, giving one signal each.
    EXPECT_EQ(changed.count(), 4);
}

TEST(DesktopAppearance, FollowsThePortalColourScheme)
{
    PrivateSessionBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    // Two connections to the same private bus: one for the portal side, one for the source.
    QDBusConnection portalBus = bus.connect(QStringLiteral("fake-portal"));
    FakePortal portal;
    portal.scheme = 1;
    ASSERT_TRUE(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                         QDBusConnection::ExportAllSlots));
    // The portal's well-known name is claimed so that the source's calls reach FakePortal.
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    DesktopAppearanceSource source(bus.connect(QStringLiteral("appearance-source")));
    QSignalSpy changed(&source, &AppearanceSource::changed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.isDark(); }, 5000));
    // The first Read answers 1, so the source turns dark with a single signal.
    EXPECT_EQ(changed.count(), 1);

    announce(portalBus, 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !source.isDark(); }, 5000));
    announce(portalBus, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return source.isDark(); }, 5000));
    // "No preference" hands the decision back to the palette, which is light here.
    announce(portalBus, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !source.isDark(); }, 5000));
    // One signal each for the first dark, light, dark again, and light.
    EXPECT_EQ(changed.count(), 4);
}

TEST(DesktopAppearance, APaletteTheApplicationSetsNeverFlipsIt)
{
    // No portal and no theme settings, so the answer comes from the starting palette, which is
    // light here.
    DesktopAppearanceSource source(std::nullopt);
    ASSERT_FALSE(source.isDark());
    const QColor accent = source.accentColor();

    const QPalette before = QGuiApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Highlight, Qt::red);
    // A black window with a red highlight would read as dark if the source followed the
    // application's own palette.
    QGuiApplication::setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_FALSE(source.isDark());
    EXPECT_EQ(source.accentColor(), accent);
    // Restored so that later tests in this process start from the original palette.
    QGuiApplication::setPalette(before);
}

#include "DesktopAppearanceSourceTest.moc"
