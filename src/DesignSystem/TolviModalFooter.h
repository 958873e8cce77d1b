#pragma once

#include <QPushButton>
#include <QWidget>

#include <functional>

namespace tolvi {

class TolviThemeManager;

// A push button drawn in the theme: the prominent one is filled with the theme's accent, its
// title in white or black, whichever reads on that accent; the destructive one is filled
// with the fixed red every theme keeps for destructive actions, its title white; the
// regular one is the card's colour with the theme's card border and primary text. All have
// one height and corner radius, and are recoloured whenever the theme or the appearance
// changes.
class TolviThemedButton : public QPushButton
{
    Q_OBJECT
public:
    enum class Style { prominent, destructive, regular };

    TolviThemedButton(Style style, const QString &title, TolviThemeManager &manager,
                      QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    Style style() const { return m_style; }
    QColor fillColor() const;
    QColor titleColor() const;
    // Transparent for the filled styles.
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
    TolviThemeManager &m_manager;
};

class TolviProminentButton : public TolviThemedButton
{
    Q_OBJECT
public:
    TolviProminentButton(const QString &title, TolviThemeManager &manager,
                         QWidget *parent = nullptr)
        : TolviThemedButton(Style::prominent, title, manager, parent)
    {
    }
};

// The bottom bar of a modal sheet: a separator over a 60-px row with "Cancel" and a
// prominent save button at the trailing end. Return presses save (unless it is disabled),
// Escape presses cancel; neither button takes the keyboard focus.
class TolviModalFooter : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 60;

    TolviModalFooter(const QString &saveTitle, bool saveDisabled, std::function<void()> onCancel,
                     std::function<void()> onSave, QWidget *parent = nullptr);
    TolviModalFooter(const QString &saveTitle, bool saveDisabled, std::function<void()> onCancel,
                     std::function<void()> onSave, TolviThemeManager &manager,
                     QWidget *parent = nullptr);

    // The sheet changes these as its state changes (the pasted text, edit or import mode).
    void setSaveDisabled(bool disabled);
    bool isSaveDisabled() const;
    void setSaveTitle(const QString &title);

    TolviThemedButton *cancelButton() const { return m_cancel; }
    TolviProminentButton *saveButton() const { return m_save; }

private:
    void save();
    void cancel();

    std::function<void()> m_onCancel;
    std::function<void()> m_onSave;
    TolviThemedButton *m_cancel;
    TolviProminentButton *m_save;
};

} // namespace tolvi
