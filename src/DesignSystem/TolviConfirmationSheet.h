#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace tolvi {

class TolviThemedButton;
class TolviThemeManager;

// The confirmation of a destructive action, drawn in the theme inside the window it
// belongs to: the window is dimmed and a card in its middle asks the question (the title),
// says what follows (the message) and offers "Cancel" and the action's red button. It is
// part of that window, so the window stays active and nothing takes its place in front.
// The keyboard stays on its two buttons while it is shown: Cancel has the focus first, Tab and
// the arrow keys move it to the red button and back, with a ring in the theme's accent around
// the focused one; Return and Space press the focused button, Escape cancels. Hiding its
// window cancels it. It sends finished() once, and then deletes itself.
class TolviConfirmationSheet : public QWidget
{
    Q_OBJECT
public:
    struct Content
    {
        QString title;
        QString message;
        // The red button's title ("Delete", "Clear History").
        QString action;
    };

    // Covers the window of `host` at once. `cornerRadius` rounds the dim layer as the
    // window's own corners are rounded.
    TolviConfirmationSheet(QWidget *host, const Content &content, TolviThemeManager &manager,
                           qreal cornerRadius = 0);
    // With the program's theme manager.
    TolviConfirmationSheet(QWidget *host, const Content &content, qreal cornerRadius = 0);

    QString title() const;
    void setTitle(const QString &title);
    QString message() const;
    TolviThemedButton *actionButton() const { return m_action; }
    TolviThemedButton *cancelButton() const { return m_cancel; }
    // The card that holds the question, for pictures and tests.
    QWidget *card() const { return m_card; }
    bool isAnswered() const { return m_answered; }

public slots:
    void confirm();
    void cancel();

signals:
    void finished(bool confirmed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish(bool confirmed);
    void moveFocusToOtherButton();
    bool handleButtonKey(QPushButton *button, QKeyEvent *event);
    void placeCard();
    void applyTheme();

    TolviThemeManager &m_manager;
    qreal m_cornerRadius;
    QWidget *m_card;
    QLabel *m_title;
    QLabel *m_message;
    TolviThemedButton *m_cancel;
    TolviThemedButton *m_action;
    QPointer<QWidget> m_previousFocus;
    bool m_answered = false;
};

} // namespace tolvi
