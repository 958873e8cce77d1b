#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace tolvi {

class DefaultsStore;
class TolviThemeManager;

enum class TolviBannerStyle { info, tip, warning, error, success };

// Everything that differs between the banner styles.
struct TolviBannerLook
{
    QString symbol;
    QColor symbolColor;
    int symbolSize;
    int symbolTopPadding;
    QColor tint;
    double backgroundOpacity;
    double borderOpacity;
    int padding;
};
TolviBannerLook tolviBannerLook(TolviBannerStyle style, bool isDark);

// The small round close button of a dismissible banner.
class TolviBannerCloseButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TolviBannerCloseButton(TolviThemeManager &manager, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    bool isHovering() const { return m_hovering; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TolviThemeManager &m_manager;
    bool m_hovering = false;
};

// An inline notice: the style's symbol beside the caller's content on a faintly tinted,
// rounded, outlined box. Given a defaults key, the banner can be closed; the closing is
// stored under that key as true, and every banner made later with that key stays closed
// and takes no space.
class TolviBanner : public QWidget
{
    Q_OBJECT
public:
    // Uses the user's defaults and the shared theme manager.
    TolviBanner(TolviBannerStyle style, std::optional<QString> dismissKey, QWidget *content,
                QWidget *parent = nullptr);
    TolviBanner(TolviBannerStyle style, std::optional<QString> dismissKey, QWidget *content,
                DefaultsStore &defaults, TolviThemeManager &manager, QWidget *parent = nullptr);

    TolviBannerStyle style() const { return m_style; }
    const std::optional<QString> &dismissKey() const { return m_dismissKey; }
    bool isDismissed() const { return m_isDismissed; }
    QWidget *content() const { return m_content; }
    // Present only with a dismiss key.
    TolviBannerCloseButton *closeButton() const { return m_closeButton; }

    // What the close button does: stores the flag and collapses the banner with a spring.
    void dismiss();

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TolviBannerStyle m_style;
    std::optional<QString> m_dismissKey;
    DefaultsStore &m_defaults;
    TolviThemeManager &m_manager;
    QWidget *m_content;
    TolviBannerCloseButton *m_closeButton = nullptr;
    bool m_isDismissed = false;
};

} // namespace tolvi
