// Pictures of the notices the program shows about its history, in the program's light and
// dark look, and the layout facts they must keep: the whole message readable, one button.

#include "ThemedWidgetFixture.h"
#include "app/UserNotice.h"
#include "database/AppDatabase.h"
#include "database/HistoryGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <algorithm>

#include <gtest/gtest.h>

namespace tolvi {
namespace {

// Uses the themed-widget fixture as it is, to reach its theme switching and look helpers.
class UserNoticeGallery : public test::ThemedWidgetTest
{
};

TEST_F(UserNoticeGallery, TheNoticesReadWholeInLightAndDark)
{
    // A recovery record built from a path, an error text and a number, from which the first
    // notice's message is made.
    const HistoryRecovery recovery{
        QStringLiteral("/home/ann/.local/share/Tolvi/tolvi.sqlite.damaged-20261216-193101"),
        QStringLiteral("database disk image is malformed"), 2937};
    // Each entry pairs a file-name part with the exact text the notice box must show.
    const struct
    {
        const char *name;
        QString message;
    } notices[] = {
        {"damaged", HistoryGuard::recoveryMessage(recovery)},
        {"removed",
         QStringLiteral("The history file /home/ann/.local/share/Tolvi/tolvi.sqlite was removed "
                        "while Tolvi was running. Tolvi wrote the history it still had open back "
                        "to that place.")},
        {"blocked",
         QStringLiteral("The history file /home/ann/.local/share/Tolvi/tolvi.sqlite was removed "
                        "while Tolvi was running, and a folder at "
                        "/home/ann/.local/share/Tolvi/tolvi.sqlite stands in its place. Tolvi "
                        "keeps the history open, with every copy, and a copy of it as "
                        "/home/ann/.local/share/Tolvi/tolvi.sqlite.restoring, and writes it back "
                        "once the place is free.")},
        {"put-back", HistoryGuard::recoveryMessage(
                         {QStringLiteral("/home/ann/.local/share/Tolvi/tolvi.sqlite.restoring"),
                          {},
                          2937,
                          HistoryRecovery::Kind::keptCopyRestored})},
        {"failing",
         QStringLiteral("Tolvi could not store the last 3 copies in its history (saving a copied "
                        "text in the history: SQLite error 13: database or disk is full). It "
                        "keeps trying with every new copy.")},
    };
    // The output folder comes from a build-time macro and is created if missing, so that saving
    // the pictures can succeed.
    const QString gallery = QStringLiteral(TOLVI_GALLERY_DIR);
    QDir().mkpath(gallery);
    for (const auto &notice : notices) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(notice.name) + (dark ? " dark" : " light"));
            // Each notice is shown once per look: first in the default theme's light look, then in
            // its dark one.
            use({&TolviPresetThemes::defaultTheme, dark});
            test::ProgramLook look(*manager);
            // A guarded pointer, so that the deletion after closing can be checked at the end of
            // the iteration.
            QPointer<QMessageBox> box = makeUserNoticeBox(notice.message);
            box->show();
            QApplication::processEvents();
            // Only in the dark look must nothing have been drawn in light colours.
            if (dark)
                test::expectNothingDrawnLight(QStringLiteral("the notice"));
            EXPECT_FALSE(box->isModal());
            EXPECT_EQ(box->buttons().size(), 1);
            // The message is shown whole, wrapped rather than cut.
            const QList<QLabel *> labels = box->findChildren<QLabel *>();
            // The message label is found by exact text, so a shortened or altered text fails the
            // assertion below.
            const auto text = std::find_if(labels.begin(), labels.end(), [&](QLabel *label) {
                return label->text() == notice.message;
            });
            ASSERT_NE(text, labels.end());
            EXPECT_TRUE((*text)->wordWrap());
            // The height the label needs at its current width must not exceed the height it has,
            // so the wrapped text fits without being cut.
            EXPECT_LE((*text)->heightForWidth((*text)->width()), (*text)->height());
            // Saves one picture per notice and look, named user-notice-<name>-light.png or
            // user-notice-<name>-dark.png.
            EXPECT_TRUE(box->grab().save(
                gallery + QStringLiteral("/user-notice-%1-%2.png")
                              .arg(QLatin1String(notice.name),
                                   dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            box->close(); // deletes itself
            QApplication::processEvents();
            // Deferred deletions are flushed explicitly so that the closed box is destroyed before
            // the null check.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(box.isNull());
        }
    }
}

} // namespace
} // namespace tolvi
