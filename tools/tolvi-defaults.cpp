// Reads and edits Tolvi's preferences from the command line, the way a user switches on
// the logbook: tolvi-defaults write Logbook.isEnabled -bool true
// A write changes one key and keeps every other, also in a file that could not be read in
// full (the store keeps the file aside and writes what it could read, plus the change).

#include "app/PreferenceKeys.h"
#include "platform/linux/files/JsonFileDefaultsStore.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdio>
#include <optional>

using tolvi::JsonFileDefaultsStore;
namespace PreferenceKeys = tolvi::PreferenceKeys;

namespace {

// The exit status of a command line that is not understood.
constexpr int usageErrorStatus = 2;

int usage()
{
    std::fputs("usage: tolvi-defaults read [KEY]\n"
               "       tolvi-defaults write KEY -bool|-int|-float|-string VALUE\n"
               "       tolvi-defaults write KEY -array VALUE...\n"
               "       tolvi-defaults delete KEY\n",
               stderr);
    return usageErrorStatus;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "tolvi-defaults: %s\n", qPrintable(message));
    return 1;
}

void print(const QJsonValue &value)
{
    QByteArray text;
    if (value.isString())
        text = value.toString().toUtf8();
    else if (value.isArray())
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else if (value.isObject())
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented).trimmed();
    else
        // A scalar: wrap it so QJsonDocument writes it with JSON's spelling.
        text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    std::printf("%s\n", text.constData());
}

// A value read from the command line, or what is wrong with it.
struct Parsed
{
    std::optional<QJsonValue> value;
    QString problem;
};

Parsed refused(const QString &problem)
{
    return {std::nullopt, problem};
}

Parsed parseValue(const QString &type, const QStringList &words)
{
    if (type == QLatin1String("-array"))
        return {QJsonArray::fromStringList(words), {}};
    const bool known = type == QLatin1String("-string") || type == QLatin1String("-bool") ||
                       type == QLatin1String("-int") || type == QLatin1String("-float");
    if (!known)
        return refused(
            QStringLiteral("unknown type %1 (use -bool, -int, -float, -string or -array)")
                .arg(type));
    if (words.size() != 1)
        return refused(QStringLiteral("%1 takes one value").arg(type));
    const QString &word = words.first();
    if (type == QLatin1String("-string"))
        return {QJsonValue(word), {}};
    if (type == QLatin1String("-bool")) {
        const QString lower = word.toLower();
        if (lower == QLatin1String("true") || lower == QLatin1String("yes") || lower == "1")
            return {QJsonValue(true), {}};
        if (lower == QLatin1String("false") || lower == QLatin1String("no") || lower == "0")
            return {QJsonValue(false), {}};
        return refused(
            QStringLiteral("%1 is not a boolean (true, false, yes, no, 1 or 0)").arg(word));
    }
    bool ok = false;
    if (type == QLatin1String("-int")) {
        const qint64 number = word.toLongLong(&ok);
        if (!ok)
            return refused(QStringLiteral("%1 is not a whole number").arg(word));
        return {QJsonValue(number), {}};
    }
    // JSON has no spelling for infinity or "not a number": the file would hold null.
    const double number = word.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return refused(QStringLiteral("%1 is not a number").arg(word));
    return {QJsonValue(number), {}};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return usage();

    JsonFileDefaultsStore store(JsonFileDefaultsStore::standardPath());
    const QString &command = arguments.first();
    // What could be read is shown and kept; the user learns that it is not everything.
    if (const QString problem = store.readProblem(); !problem.isEmpty())
        std::fprintf(stderr,
                     "tolvi-defaults: warning: %s Showing and keeping what could be "
                     "read; the file is kept as %s.unreadable before it is written.\n",
                     qPrintable(problem), qPrintable(store.path()));

    if (command == QLatin1String("read")) {
        if (arguments.size() == 1) {
            print(store.snapshot());
            return 0;
        }
        if (arguments.size() != 2)
            return usage();
        const auto value = store.object(arguments.at(1));
        if (!value)
            return fail(QStringLiteral("%1 is not set").arg(arguments.at(1)));
        print(*value);
        return 0;
    }
    if (command == QLatin1String("write")) {
        if (arguments.size() < 3)
            return usage();
        const Parsed parsed = parseValue(arguments.at(2), arguments.mid(3));
        if (!parsed.value) {
            std::fprintf(stderr, "tolvi-defaults: %s\n", qPrintable(parsed.problem));
            return usageErrorStatus;
        }
        // Written all the same (the tool edits the file, whatever it holds), but a misspelt
        // key would otherwise change nothing without a word.
        if (!PreferenceKeys::isKnown(arguments.at(1)))
            std::fprintf(stderr, "tolvi-defaults: warning: %s is not a key Tolvi reads\n",
                         qPrintable(arguments.at(1)));
        store.setObject(arguments.at(1), *parsed.value);
        return store.flush(300000) ? 0
                                   : fail(QStringLiteral("could not write %1").arg(store.path()));
    }
    if (command == QLatin1String("delete")) {
        if (arguments.size() != 2)
            return usage();
        store.removeObject(arguments.at(1));
        return store.flush(300000) ? 0
                                   : fail(QStringLiteral("could not write %1").arg(store.path()));
    }
    return usage();
}
