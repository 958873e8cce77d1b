#pragma once

#include "DesignSystem/TolviTheme.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPainter;
class QVBoxLayout;

namespace tolvi {

class TolviThemeManager;

// Keeps a label's text in a themed colour, following theme and appearance changes.
void setThemedTextColor(QLabel *label, const TolviThemedColor &color, TolviThemeManager &manager);

// The palette of the settings window's own controls (pickers, buttons, scroll bars) for the
// theme and the appearance, so that they read in dark as well as light; kept up to date.
void applySettingsPalette(QWidget *root, TolviThemeManager &manager);

// A caption that wraps within a fixed width and is always as tall as its lines need: a
// word-wrapped label in nested layouts is otherwise given the height of too few lines.
class WrappingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit WrappingLabel(int width, QWidget *parent = nullptr);
    void setWrappedText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitHeight();
};

// Draws the switch below within `bounds` (36 x 20 at rest): for widgets and for list rows
// that show a switch without being one.
void paintTolviSwitch(QPainter &painter, const QRectF &bounds, bool isOn, bool isEnabled,
                      bool hasFocus, TolviThemeManager &manager);

// An on/off switch: a rounded track that fills with the theme's accent when on, and a round
// knob. Disabled, it is drawn faded and takes no clicks.
class TolviSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TolviSwitch(TolviThemeManager &manager, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TolviThemeManager &m_manager;
};

// The row every settings option is drawn in: the title on the left, the pane's control on
// the right and, when given, a caption under the title that wraps within 350 px.
class TolviSettingsRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int captionMaxWidth = 350;

    TolviSettingsRow(const QString &title, const std::optional<QString> &caption, QWidget *trailing,
                     QWidget *parent = nullptr);
    TolviSettingsRow(const QString &title, const std::optional<QString> &caption, QWidget *trailing,
                     TolviThemeManager &manager, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    // Null for a row without a caption.
    WrappingLabel *captionLabel() const { return m_caption; }
    QWidget *trailing() const { return m_trailing; }
    void setCaption(const QString &caption);

private:
    QLabel *m_title;
    WrappingLabel *m_caption = nullptr;
    QWidget *m_trailing;
    QVBoxLayout *m_layout;
    TolviThemeManager &m_manager;
};

// A settings row whose control is a switch. The switch shows `isOn()` and hands every flip to
// `setOn` at once; the row keeps no copy of the value. Call refresh() when the value changes
// elsewhere. A disabled row shows its switch faded and writes nothing.
class TolviToggleRow : public TolviSettingsRow
{
    Q_OBJECT
public:
    TolviToggleRow(const QString &title, const std::optional<QString> &caption,
                   std::function<bool()> isOn, std::function<void(bool)> setOn, bool disabled,
                   TolviThemeManager &manager, QWidget *parent = nullptr);

    TolviSwitch *toggle() const { return m_switch; }
    // Shows the bound value again, without writing it.
    void refresh();

private:
    TolviSwitch *m_switch;
    std::function<bool()> m_isOn;
};

// The box of one settings group: a rounded card that stacks its rows with a divider line
// between consecutive ones.
class SettingsGroupBox : public QFrame
{
    Q_OBJECT
public:
    explicit SettingsGroupBox(TolviThemeManager &manager, QWidget *parent = nullptr);
    // Adds a row at the end, after a divider when the box has rows already.
    void addRow(QWidget *row);
    QVBoxLayout *rowLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TolviThemeManager &m_manager;
    QVBoxLayout *m_layout;
};

// A section title ("General", "Privacy"...) in the settings' heading style.
QLabel *makeSectionTitle(const QString &text, TolviThemeManager &manager,
                         QWidget *parent = nullptr);

} // namespace tolvi
