#include "rowkit/FtsPattern.h"

namespace tolvi::FtsPattern {
namespace {

bool isTokenByte(unsigned char byte)
{
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
           (byte >= 'A' && byte <= 'Z');
}

// A token is read by FTS5 as a plain word (a "bareword") only when it holds nothing but
// letters, digits, '_', byte 0x1A and non-ASCII bytes, and as an operator when it is an
// upper-case AND, OR, NOT or NEAR. Tokens from asciiTokens always pass; the check stands
// between any token and the MATCH argument all the same.
bool isPlainWord(std::string_view token)
{
    if (token.empty())
        return false;
    for (unsigned char byte : token) {
        if (!(isTokenByte(byte) || byte == '_' || byte == 0x1a))
            return false;
    }
    return token != "AND" && token != "OR" && token != "NOT" && token != "NEAR";
}

} // namespace

std::vector<std::string> asciiTokens(std::string_view utf8)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < utf8.size()) {
        while (i < utf8.size() && !isTokenByte(static_cast<unsigned char>(utf8[i])))
            ++i;
        const std::size_t start = i;
        while (i < utf8.size() && isTokenByte(static_cast<unsigned char>(utf8[i])))
            ++i;
        if (i > start) {
            std::string token(utf8.substr(start, i - start));
            for (char &c : token) {
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
            }
            tokens.push_back(std::move(token));
        }
    }
    return tokens;
}

std::optional<std::string> matchingAllTokens(const QString &query)
{
    const QByteArray utf8 = query.toUtf8();
    const std::vector<std::string> tokens =
        asciiTokens(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (tokens.empty())
        return std::nullopt;
    std::string pattern;
    for (const std::string &token : tokens) {
        if (!isPlainWord(token))
            return std::nullopt;
        if (!pattern.empty())
            pattern += ' ';
        pattern += token;
    }
    return pattern;
}

} // namespace tolvi::FtsPattern
