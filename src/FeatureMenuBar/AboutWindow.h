#pragma once

#include "FeatureMenuBar/ShellWindow.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace tolvi {

// The content of the About window: the program's icon, its name, the version and build, and
// links to the terms and privacy pages, on the theme's window background.
class AboutView : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize size{280, 400};

    // Over the build's version and build number.
    explicit AboutView(QWidget *parent = nullptr);
    AboutView(QString version, std::optional<QString> build, QWidget *parent = nullptr);

    // "2.1 · Build 57", or the version alone without a build.
    static QString versionLine(const QString &version, const std::optional<QString> &build);

    QLabel *versionLabel() const { return m_version; }
    QPushButton *termsButton() const { return m_terms; }
    QPushButton *privacyButton() const { return m_privacy; }

private:
    void applyTheme();

    QLabel *m_name;
    QLabel *m_version;
    QPushButton *m_terms;
    QPushButton *m_privacy;
};

// The About window, built on the first "About Tolvi" and shown again after that.
class AboutWindow : public ShellWindow
{
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);
    AboutView *view() const { return m_view; }

private:
    AboutView *m_view;
};

} // namespace tolvi
