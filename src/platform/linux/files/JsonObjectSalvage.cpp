#include "platform/linux/files/JsonObjectSalvage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <optional>

namespace tolvi::JsonObjectSalvage {

namespace {

// The text as UTF-8: UTF-16 with a byte order mark converted, invalid sequences replaced.
// `changed` tells whether anything had to be converted.
QByteArray asUtf8(const QByteArray &bytes, bool &changed)
{
    changed = false;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                            : QStringDecoder::Utf16BE);
        changed = true;
        return QString(decoder(bytes.mid(2))).toUtf8();
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (!decoder.hasError())
        return bytes;
    changed = true;
    return text.toUtf8();
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class Scanner
{
public:
    explicit Scanner(const QByteArray &text) : m_text(text) {}

    qsizetype skipSpace(qsizetype pos) const
    {
        while (pos < m_text.size() && isSpace(m_text.at(pos)))
            ++pos;
        return pos;
    }
    bool atEnd(qsizetype pos) const { return pos >= m_text.size(); }
    char at(qsizetype pos) const { return m_text.at(pos); }

    // The end (one past the closing quote) of the string starting at `pos`; none when cut.
    std::optional<qsizetype> stringEnd(qsizetype pos) const
    {
        for (qsizetype i = pos + 1; i < m_text.size(); ++i) {
            const char c = m_text.at(i);
            if (c == '\\')
                ++i;
            else if (c == '"')
                return i + 1;
        }
        return std::nullopt;
    }

    // The end of the value starting at `pos`; none when it runs into the end of the text.
    std::optional<qsizetype> valueEnd(qsizetype pos) const
    {
        const char first = m_text.at(pos);
        if (first == '"')
            return stringEnd(pos);
        if (first == '{' || first == '[') {
            int depth = 0;
            for (qsizetype i = pos; i < m_text.size(); ++i) {
                const char c = m_text.at(i);
                if (c == '"') {
                    const auto end = stringEnd(i);
                    if (!end)
                        return std::nullopt;
                    i = *end - 1;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0)
                        return i + 1;
                }
            }
            return std::nullopt;
        }
        // A number or a literal: up to the next delimiter, which must be there.
        for (qsizetype i = pos; i < m_text.size(); ++i) {
            const char c = m_text.at(i);
            if (isSpace(c) || c == ',' || c == '}' || c == ']' || c == '"')
                return i;
        }
        return std::nullopt;
    }

    std::optional<QJsonValue> parse(qsizetype begin, qsizetype end) const
    {
        QByteArray wrapped;
        wrapped.reserve(end - begin + 2);
        wrapped.append('[').append(m_text.constData() + begin, end - begin).append(']');
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
        if (error.error != QJsonParseError::NoError || !document.isArray() ||
            document.array().size() != 1)
            return std::nullopt;
        return document.array().at(0);
    }

private:
    const QByteArray &m_text;
};

} // namespace

Result salvage(const QByteArray &bytes)
{
    bool converted = false;
    const QByteArray text = asUtf8(bytes, converted);
    if (converted) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            return {document.object(), true};
    }

    Result result;
    const Scanner scan(text);
    qsizetype pos = scan.skipSpace(0);
    if (text.startsWith("\xEF\xBB\xBF"))
        pos = scan.skipSpace(3);
    if (scan.atEnd(pos) || scan.at(pos) != '{')
        return result;
    ++pos;
    bool lostAPair = false;
    for (;;) {
        pos = scan.skipSpace(pos);
        if (scan.atEnd(pos))
            return result; // cut short
        const char c = scan.at(pos);
        if (c == '}') {
            result.complete = !lostAPair;
            return result;
        }
        if (c == ',') { // between pairs, or one too many
            ++pos;
            continue;
        }
        if (c != '"')
            return result; // no key here: what follows cannot be told apart
        const auto keyEnd = scan.stringEnd(pos);
        if (!keyEnd)
            return result;
        const auto key = scan.parse(pos, *keyEnd);
        pos = scan.skipSpace(*keyEnd);
        if (scan.atEnd(pos) || scan.at(pos) != ':')
            return result;
        pos = scan.skipSpace(pos + 1);
        if (scan.atEnd(pos))
            return result;
        const auto end = scan.valueEnd(pos);
        if (!end)
            return result; // the value runs into the end of the text: it may have been cut
        const auto value = scan.parse(pos, *end);
        if (key && key->isString() && value)
            result.values.insert(key->toString(), *value);
        else
            lostAPair = true;
        pos = *end;
    }
}

} // namespace tolvi::JsonObjectSalvage
